/*
 * Maps a Windows DLL into this Linux process and hands out pointers to two of its functions.
 * WindowsDll reads the whole file, Map lays it out in memory and patches it, and Export then looks
 * the functions up in the mapped image, not in the file. A check that fails on the way ends the
 * process through Fail, so callers never handle a half-loaded image. The state that can change
 * afterwards is `reported`: ReportWindowsFeatures sets it, and the DLL's calls to
 * IsProcessorFeaturePresent read it.
 */
#include "windows_dll.h"

#if defined(__x86_64__) || defined(__i386__)

#include <sys/mman.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace brimvale_bench {
namespace {

WindowsFeatures reported = WindowsFeatures::kAsWine;

// PF_AVX_INSTRUCTIONS_AVAILABLE and the two after it.
constexpr uint32_t kPfAvx = 39;
constexpr uint32_t kPfAvx2 = 40;
constexpr uint32_t kPfAvx512F = 41;

// The native PE format: PE32+ for x86-64, PE32 for 32-bit x86, whose
// addresses, import slots and relocated words are as wide as this process's
// pointers.
struct PeFormat {
    uint16_t machine, magic;
    // Both differ by format because PE32 has one more 4-byte field before the image base, while
    // PE32+ has wider fields ahead of the directories.
    std::size_t image_base_at, directories_at;  // from the optional header
    uint16_t relocation;  // the base relocation of a whole address
};
#if defined(__x86_64__)
constexpr PeFormat kNative{0x8664, 0x20b, 24, 112, 10};  // IMAGE_REL_BASED_DIR64
#define BRIMVALE_BENCH_WINAPI __attribute__((ms_abi))
#else
constexpr PeFormat kNative{0x14c, 0x10b, 28, 96, 3};  // IMAGE_REL_BASED_HIGHLOW
#define BRIMVALE_BENCH_WINAPI __attribute__((stdcall))
#endif
// The top bit of an import entry, bit 63 or bit 31 by pointer width; when set, the entry holds an
// ordinal instead of the offset of a name.
constexpr uintptr_t kByOrdinal = uintptr_t{1} << (8 * sizeof(uintptr_t) - 1);

// Reads `reported` on each call, so a change applies from the DLL's next call. Feature numbers
// other than these three are answered as absent.
BRIMVALE_BENCH_WINAPI int IsProcessorFeaturePresent(uint32_t feature) {
    switch (feature) {
        case kPfAvx:
            return __builtin_cpu_supports("avx");
        case kPfAvx2:
            return __builtin_cpu_supports("avx2");
        case kPfAvx512F:
            return reported == WindowsFeatures::kAsWindows && __builtin_cpu_supports("avx512f");
        default:
            return 0;
    }
}

// Stands in for functions of many signatures; that works because it takes no arguments and never
// returns to its caller.
BRIMVALE_BENCH_WINAPI void UnexpectedImport() {
    std::fputs("the Windows DLL called an import this loader does not provide\n", stderr);
    std::abort();
}

[[noreturn]] void Fail(const std::string& why) {
    std::fprintf(stderr, "cannot load the Windows DLL: %s\n", why.c_str());
    std::exit(EXIT_FAILURE);
}

// For the file's bytes, bounds-checked. The copy allows any alignment, which file offsets don't
// promise.
template <typename T>
T Read(const std::vector<unsigned char>& bytes, std::size_t at) {
    if (at + sizeof(T) > bytes.size()) {
        Fail("truncated file");
    }
    T value;
    std::memcpy(&value, bytes.data() + at, sizeof value);
    return value;
}

// For the mapped image, where offsets count from its base. Nothing is checked here, so `rva` must
// lie inside the image.
template <typename T>
T At(const unsigned char* image, uint32_t rva) {
    T value;
    std::memcpy(&value, image + rva, sizeof value);
    return value;
}

// The PE layout, by offset: the parts this loader needs.
struct Image {
    unsigned char* base;
    uint32_t export_rva, import_rva, reloc_rva, reloc_size;
};

// The order matters: sections are copied before relocations and imports patch them, and all
// writing ends before the pages turn read-only and executable.
Image Map(const std::vector<unsigned char>& file) {
    const auto pe = Read<uint32_t>(file, 0x3c);
    if (Read<uint32_t>(file, pe) != 0x4550 || Read<uint16_t>(file, pe + 4) != kNative.machine) {
        Fail("not a PE file for this process's machine");
    }
    const auto sections = Read<uint16_t>(file, pe + 6);
    // Past the 4-byte signature and the 20-byte file header.
    const std::size_t optional = pe + 24;
    if (Read<uint16_t>(file, optional) != kNative.magic) {
        Fail("not a PE image of this process's width");
    }
    const auto image_base = Read<uintptr_t>(file, optional + kNative.image_base_at);
    const auto image_size = Read<uint32_t>(file, optional + 56);
    const auto headers_size = Read<uint32_t>(file, optional + 60);
    // Entries are 8 bytes, an offset and then a size: exports are entry 0, imports entry 1 (+8),
    // relocations entry 5 (+40).
    const std::size_t directories = optional + kNative.directories_at;
    void* mapped = mmap(nullptr, image_size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED) {
        Fail("no memory for the image");
    }
    auto* base = static_cast<unsigned char*>(mapped);
    std::memcpy(base, file.data(), headers_size);
    const std::size_t section_table = optional + Read<uint16_t>(file, pe + 20);
    for (uint16_t s = 0; s < sections; ++s) {
        const std::size_t header = section_table + 40U * s;
        const auto virtual_size = Read<uint32_t>(file, header + 8);
        const auto rva = Read<uint32_t>(file, header + 12);
        const auto raw_size = Read<uint32_t>(file, header + 16);
        const auto raw_at = Read<uint32_t>(file, header + 20);
        // The file pads sections, and memory may extend past the file's data. With 0x400 raw and
        // 0x312 virtual bytes, 0x312 are copied; with 0x200 raw and 0x1000 virtual, 0x200 are
        // copied and the rest stays zero from the anonymous mapping.
        const uint32_t copied = raw_size < virtual_size ? raw_size : virtual_size;
        if (rva + std::size_t{virtual_size} > image_size || raw_at + std::size_t{copied} > file.size()) {
            Fail("a section lies outside the image");
        }
        std::memcpy(base + rva, file.data() + raw_at, copied);
    }
    // Base relocations: every address moves with the image.
    const Image image{base, Read<uint32_t>(file, directories), Read<uint32_t>(file, directories + 8),
                      Read<uint32_t>(file, directories + 40), Read<uint32_t>(file, directories + 44)};
    // Unsigned, so an image placed below its preferred base works by wrapping. In 32 bits, from
    // 0x10000000 to 0x0f000000 the delta is 0xff000000, and 0x10001234 becomes 0x0f001234.
    const uintptr_t delta = reinterpret_cast<uintptr_t>(base) - image_base;
    for (uint32_t block = image.reloc_rva; block < image.reloc_rva + image.reloc_size;) {
        const auto page = At<uint32_t>(base, block);
        const auto size = At<uint32_t>(base, block + 4);
        // A block includes its own 8-byte header; a size of zero would never advance the loop.
        if (size < 8) {
            break;
        }
        for (uint32_t entry = block + 8; entry < block + size; entry += 2) {
            const auto item = At<uint16_t>(base, entry);
            // The top four bits are the kind, the low twelve the offset in the page: on x86-64,
            // 0xa010 in page 0x3000 patches the address at 0x3010. Kind 0 is padding and is
            // skipped.
            if (item >> 12 == kNative.relocation) {
                const uint32_t where = page + (item & 0xfffU);
                const uintptr_t address = At<uintptr_t>(base, where) + delta;
                std::memcpy(base + where, &address, sizeof address);
            } else if (item >> 12 != 0) {
                Fail("a relocation of a kind this loader does not apply");
            }
        }
        block += size;
    }
    // Imports: the one the entry points call, and a stop for the others.
    for (uint32_t descriptor = image.import_rva; At<uint32_t>(base, descriptor + 12) != 0; descriptor += 20) {
        // When the separate name table is absent, the slots themselves hold the names, so each
        // entry is read before its slot is overwritten.
        const auto names = At<uint32_t>(base, descriptor);
        const auto slots = At<uint32_t>(base, descriptor + 16);
        for (uint32_t k = 0;; ++k) {
            const auto name = At<uintptr_t>(base, (names != 0 ? names : slots) + sizeof(uintptr_t) * k);
            if (name == 0) {
                break;
            }
            const bool by_name = (name & kByOrdinal) == 0;
            // The 2 skips the 16-bit hint stored before the name. An import by ordinal has no name
            // to match and gets the stop.
            const char* symbol = by_name ? reinterpret_cast<const char*>(base + static_cast<uint32_t>(name) + 2) : "";
            const uintptr_t target = std::strcmp(symbol, "IsProcessorFeaturePresent") == 0
                                         ? reinterpret_cast<uintptr_t>(&IsProcessorFeaturePresent)
                                         : reinterpret_cast<uintptr_t>(&UnexpectedImport);
            std::memcpy(base + slots + sizeof(uintptr_t) * k, &target, sizeof target);
        }
    }
    // From here the DLL's own data is read-only too, so the functions called must not write to its
    // globals.
    if (mprotect(base, image_size, PROT_READ | PROT_EXEC) != 0) {
        Fail("cannot make the image executable");
    }
    return image;
}

// A name's position leads to its function through the ordinal table: if name 1 has ordinal entry
// 3, the address is the fourth in `functions`.
void* Export(const Image& image, const char* wanted) {
    const unsigned char* base = image.base;
    const auto count = At<uint32_t>(base, image.export_rva + 24);
    const auto functions = At<uint32_t>(base, image.export_rva + 28);
    const auto names = At<uint32_t>(base, image.export_rva + 32);
    const auto ordinals = At<uint32_t>(base, image.export_rva + 36);
    for (uint32_t k = 0; k < count; ++k) {
        const char* name = reinterpret_cast<const char*>(base + At<uint32_t>(base, names + 4 * k));
        if (std::strcmp(name, wanted) == 0) {
            const auto index = At<uint16_t>(base, ordinals + 2 * k);
            return image.base + At<uint32_t>(base, functions + 4U * index);
        }
    }
    Fail(std::string("no export named ") + wanted);
}

}  // namespace

// The variable is read once, at the first call, and the result, null included, is kept. Neither
// the image nor the structure is freed, so the pointers hold for the life of the process.
const WindowsDllEntryPoints* WindowsDll() {
    static const WindowsDllEntryPoints* entry_points = []() -> const WindowsDllEntryPoints* {
        const char* path = std::getenv("BRIMVALE_BENCH_DLL");
        if (path == nullptr || *path == '\0') {
            return nullptr;
        }
        std::ifstream in(path, std::ios::binary);
        const std::vector<unsigned char> file(std::istreambuf_iterator<char>(in), {});
        if (file.empty()) {
            Fail(std::string("cannot read ") + path);
        }
        const Image image = Map(file);
        return new WindowsDllEntryPoints{
            reinterpret_cast<WindowsDllEntryPoints::PointArray>(Export(image, "CheckTriPointArrayCollision")),
            reinterpret_cast<WindowsDllEntryPoints::StripArray>(Export(image, "CheckTriTriArrayCollision"))};
    }();
    return entry_points;
}

void ReportWindowsFeatures(WindowsFeatures features) { reported = features; }

}  // namespace brimvale_bench

#else

namespace brimvale_bench {

// Only an x86 host runs the DLL's code.
const WindowsDllEntryPoints* WindowsDll() { return nullptr; }

void ReportWindowsFeatures(WindowsFeatures) {}

}  // namespace brimvale_bench

#endif
