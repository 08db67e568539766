/*
 * Places a copy of test bytes at the end of its own page mapping, directly or a chosen distance
 * before an inaccessible page. The Windows and POSIX helpers share one interface, so the
 * constructor is written once: map everything inaccessible, open the data pages, copy, then reseal
 * them read-only. The functions at the end differ in how many bytes of their records they make
 * readable.
 */
#include "guarded_memory.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/mman.h>
#include <unistd.h>
#endif

#include <cerrno>
#include <cstddef>
#include <cstring>
#include <system_error>

namespace brimvale_test {
namespace {

constexpr std::size_t kPositionBytes = 3 * sizeof(float);

enum class Access { kReadOnly, kReadWrite };

#ifdef _WIN32
std::size_t PageSize() {
    SYSTEM_INFO info;
    GetSystemInfo(&info);
    return info.dwPageSize;
}

[[noreturn]] void ThrowLastError(const char* what) {
    throw std::system_error(static_cast<int>(GetLastError()), std::system_category(), what);
}

void* MapInaccessible(std::size_t length) {
    void* start = VirtualAlloc(nullptr, length, MEM_RESERVE | MEM_COMMIT, PAGE_NOACCESS);
    if (start == nullptr) {
        ThrowLastError("VirtualAlloc");
    }
    return start;
}

// MEM_RELEASE requires a size of 0 and the base address of the reservation, so the length goes
// unused.
void Unmap(void* start, std::size_t) { VirtualFree(start, 0, MEM_RELEASE); }

void Protect(void* start, std::size_t length, Access access) {
    DWORD previous;
    const DWORD protection = access == Access::kReadWrite ? PAGE_READWRITE : PAGE_READONLY;
    // An empty input has no data pages, so its start already is the guard page and must stay
    // inaccessible.
    if (length != 0 && !VirtualProtect(start, length, protection, &previous)) {
        ThrowLastError("VirtualProtect");
    }
}
#else
std::size_t PageSize() { return static_cast<std::size_t>(sysconf(_SC_PAGESIZE)); }

void* MapInaccessible(std::size_t length) {
    void* start = mmap(nullptr, length, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (start == MAP_FAILED) {
        throw std::system_error(errno, std::generic_category(), "mmap");
    }
    return start;
}

void Unmap(void* start, std::size_t length) { munmap(start, length); }

void Protect(void* start, std::size_t length, Access access) {
    const int protection = access == Access::kReadWrite ? PROT_READ | PROT_WRITE : PROT_READ;
    if (length != 0 && mprotect(start, length, protection) != 0) {
        throw std::system_error(errno, std::generic_category(), "mprotect");
    }
}
#endif

}  // namespace

GuardedBytes::GuardedBytes(const void* source, std::size_t size, Guard guard, std::size_t readable_after)
    : size_(size) {
    const std::size_t page = PageSize();
    // Rounds up to whole pages: with 4096-byte pages, 4096 bytes take one and 4097 take two.
    const std::size_t data_pages = (size + readable_after + page - 1) / page;
    // The front guard borders the first data page, not the copy: readable slack lies between them
    // unless size plus readable_after fills whole pages.
    const std::size_t leading_guard = guard == Guard::kBeforeAndAfter ? page : 0;
    mapping_size_ = leading_guard + data_pages * page + page;

    // Everything starts inaccessible; only the data pages are opened up.
    mapping_ = MapInaccessible(mapping_size_);
    unsigned char* const data_start = static_cast<unsigned char*>(mapping_) + leading_guard;
    unsigned char* const data_end = data_start + data_pages * page;
    Protect(data_start, data_pages * page, Access::kReadWrite);
    // Counted back from the end: one 4096-byte page, size 36 and readable_after 4 put the copy at
    // offset 4056.
    unsigned char* const copy = data_end - readable_after - size;
    // An empty vector's data() may be null, which memcpy does not allow even for zero bytes.
    if (size != 0) {
        std::memcpy(copy, source, size);
    }
    Protect(data_start, data_pages * page, Access::kReadOnly);
    data_ = copy;
}

GuardedBytes::~GuardedBytes() {
    if (mapping_ != nullptr) {
        Unmap(mapping_, mapping_size_);
    }
}

GuardedBytes::GuardedBytes(GuardedBytes&& other) noexcept
    : mapping_(other.mapping_), mapping_size_(other.mapping_size_), data_(other.data_), size_(other.size_) {
    // The null tells the destructor that the pages now belong to the new object, so they are
    // unmapped once.
    other.mapping_ = nullptr;
}

GuardedBytes GuardPoints(const std::vector<Vec3>& points, std::size_t readable_after) {
    return GuardedBytes(points.data(), points.size() * sizeof(Vec3), GuardedBytes::Guard::kAfter, readable_after);
}

GuardedBytes GuardVertexPositions(const std::vector<TriVertex>& vertices, std::size_t readable_after) {
    // Three 24-byte vertices give 2 * 24 + 12 = 60 bytes; without the empty case, size() - 1 would
    // wrap around.
    const std::size_t size = vertices.empty() ? 0 : (vertices.size() - 1) * sizeof(TriVertex) + kPositionBytes;
    return GuardedBytes(vertices.data(), size, GuardedBytes::Guard::kAfter, readable_after);
}

GuardedBytes GuardTriPositions(const Tri& tri) { return GuardedBytes(&tri, offsetof(Tri, v2) + kPositionBytes); }

}  // namespace brimvale_test
