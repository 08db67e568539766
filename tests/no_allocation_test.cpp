// The queries never allocate and never do input or output.
//
// This program replaces the allocation functions and interposes the usual
// I/O entry points; the library's objects are linked in, so every call they
// make to those names lands here. Each replacement counts the calls made
// while a query runs and then does the real work.
#include <dlfcn.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <malloc.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cfenv>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <limits>
#include <new>
#include <vector>

#include "brimvale.h"
#include "support/records.h"

// glibc's own allocator, under the names it keeps for replacements.
extern "C" {
void* __libc_malloc(size_t size);
void* __libc_calloc(size_t count, size_t size);
void* __libc_realloc(void* block, size_t size);
void __libc_free(void* block);
void* __libc_memalign(size_t alignment, size_t size);
}

namespace {

using brimvale_test::MakeTri;
using brimvale_test::Vertex;

std::atomic<bool> g_watching{false};
std::atomic<int> g_allocations{0};
std::atomic<int> g_io_calls{0};

void NoteAllocation() {
    if (g_watching.load(std::memory_order_relaxed)) {
        g_allocations.fetch_add(1, std::memory_order_relaxed);
    }
}

void NoteIo() {
    if (g_watching.load(std::memory_order_relaxed)) {
        g_io_calls.fetch_add(1, std::memory_order_relaxed);
    }
}

// The next definition of an interposed name: libc's.
template <typename Function>
Function Next(const char* name) {
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

}  // namespace

// --- Allocation -----------------------------------------------------------

extern "C" {

void* malloc(size_t size) {
    NoteAllocation();
    return __libc_malloc(size);
}

void* calloc(size_t count, size_t size) {
    NoteAllocation();
    return __libc_calloc(count, size);
}

void* realloc(void* block, size_t size) {
    NoteAllocation();
    return __libc_realloc(block, size);
}

void free(void* block) {
    NoteAllocation();
    __libc_free(block);
}

void* aligned_alloc(size_t alignment, size_t size) {
    NoteAllocation();
    return __libc_memalign(alignment, size);
}

void* memalign(size_t alignment, size_t size) {
    NoteAllocation();
    return __libc_memalign(alignment, size);
}

int posix_memalign(void** block, size_t alignment, size_t size) {
    NoteAllocation();
    *block = __libc_memalign(alignment, size);
    return *block != nullptr ? 0 : ENOMEM;
}

}  // extern "C"

// Every other form of new and delete forwards to these.
void* operator new(size_t size) {
    NoteAllocation();
    if (void* block = __libc_malloc(size != 0 ? size : 1)) {
        return block;
    }
    throw std::bad_alloc();
}

void* operator new(size_t size, std::align_val_t alignment) {
    NoteAllocation();
    if (void* block = __libc_memalign(static_cast<size_t>(alignment), size != 0 ? size : 1)) {
        return block;
    }
    throw std::bad_alloc();
}

void* operator new[](size_t size) { return operator new(size); }
void* operator new[](size_t size, std::align_val_t alignment) { return operator new(size, alignment); }

void operator delete(void* block) noexcept {
    NoteAllocation();
    __libc_free(block);
}

void operator delete(void* block, std::align_val_t) noexcept { operator delete(block); }
void operator delete(void* block, size_t) noexcept { operator delete(block); }
void operator delete(void* block, size_t, std::align_val_t) noexcept { operator delete(block); }
void operator delete[](void* block) noexcept { operator delete(block); }
void operator delete[](void* block, std::align_val_t) noexcept { operator delete(block); }
void operator delete[](void* block, size_t) noexcept { operator delete(block); }
void operator delete[](void* block, size_t, std::align_val_t) noexcept { operator delete(block); }

// --- Input and output -----------------------------------------------------

extern "C" {

ssize_t write(int fd, const void* bytes, size_t size) {
    NoteIo();
    return Next<ssize_t (*)(int, const void*, size_t)>("write")(fd, bytes, size);
}

ssize_t read(int fd, void* bytes, size_t size) {
    NoteIo();
    return Next<ssize_t (*)(int, void*, size_t)>("read")(fd, bytes, size);
}

int open(const char* path, int flags, ...) {
    NoteIo();
    va_list args;
    va_start(args, flags);
    const mode_t mode = (flags & O_CREAT) != 0 ? static_cast<mode_t>(va_arg(args, int)) : 0;
    va_end(args);
    return Next<int (*)(const char*, int, ...)>("open")(path, flags, mode);
}

FILE* fopen(const char* path, const char* mode) {
    NoteIo();
    return Next<FILE* (*)(const char*, const char*)>("fopen")(path, mode);
}

size_t fwrite(const void* bytes, size_t size, size_t count, FILE* stream) {
    NoteIo();
    return Next<size_t (*)(const void*, size_t, size_t, FILE*)>("fwrite")(bytes, size, count, stream);
}

int fputs(const char* text, FILE* stream) {
    NoteIo();
    return Next<int (*)(const char*, FILE*)>("fputs")(text, stream);
}

int fputc(int c, FILE* stream) {
    NoteIo();
    return Next<int (*)(int, FILE*)>("fputc")(c, stream);
}

int puts(const char* text) {
    NoteIo();
    return Next<int (*)(const char*)>("puts")(text);
}

int vfprintf(FILE* stream, const char* format, va_list args) {
    NoteIo();
    return Next<int (*)(FILE*, const char*, va_list)>("vfprintf")(stream, format, args);
}

int fprintf(FILE* stream, const char* format, ...) {
    va_list args;
    va_start(args, format);
    const int written = vfprintf(stream, format, args);
    va_end(args);
    return written;
}

int printf(const char* format, ...) {
    va_list args;
    va_start(args, format);
    const int written = vfprintf(stdout, format, args);
    va_end(args);
    return written;
}

}  // extern "C"

namespace {

// Keeps the optimiser from proving an allocation unused and removing it.
void Escape(void* pointer) { __asm__ volatile("" : : "g"(pointer) : "memory"); }

struct Counts {
    int allocations;
    int io_calls;
};

// The calls `body` makes to the replaced functions.
Counts CountDuring(const std::function<void()>& body) {
    g_allocations = 0;
    g_io_calls = 0;
    g_watching = true;
    body();
    g_watching = false;
    return Counts{g_allocations.load(), g_io_calls.load()};
}

constexpr int32_t kLong = 5000;

// Inputs that take every path: exact hits and misses on long arrays (the
// vector kernels and their tails), a sloped plane, a degenerate reference,
// NaN and infinite coordinates, and negative and zero counts.
struct Inputs {
    std::vector<Tri> references = {
        MakeTri(Vertex(0, 2, 0), Vertex(1, 2, 0), Vertex(0, 2, 1)),
        MakeTri(Vertex(1, 2, 3), Vertex(4, 6, 5), Vertex(2, 7, 1)),
        MakeTri(Vertex(0, 0, 0), Vertex(1, 1, 1), Vertex(2, 2, 2)),
        MakeTri(Vertex(std::numeric_limits<float>::quiet_NaN(), 0, 0), Vertex(1, 0, 0), Vertex(0, 1, 1)),
    };
    std::vector<Vec3> points;
    std::vector<TriVertex> strip;

    Inputs() {
        for (int32_t i = 0; i < kLong; ++i) {
            const float f = static_cast<float>(i);
            points.push_back(Vec3{f, 3.0f + static_cast<float>(i % 3), -f});
            strip.push_back(Vertex(static_cast<float>(i % 2), 3.0f + static_cast<float>(i % 4), f));
        }
        points[kLong / 2] = Vec3{std::numeric_limits<float>::infinity(), 2, 0};
        points.back() = Vec3{5, 2, -7};
        strip.back() = Vertex(0, 1, 0);
    }
};

void RunEveryQuery(const Inputs& in) {
    int hits = 0;
    for (const Tri& reference : in.references) {
        for (const int32_t count : {-5, 0, 1, 7, kLong / 2, kLong}) {
            hits += CheckTriPointArrayCollision(&reference, in.points.data(), count);
        }
        for (const int32_t count : {-5, -1, 0, 1, 6, kLong / 2, kLong - 3}) {
            hits += CheckTriTriArrayCollision(&reference, in.strip.data(), count);
        }
        for (const Tri& second : in.references) {
            hits += CheckTriTriCollision(&reference, &second);
        }
        hits += CheckTriPointCollision(&reference, 5, 2, -7);
        hits += CheckTriPointCollision(&reference, in.points[1].x, in.points[1].y, in.points[1].z);
    }
    Escape(&hits);
}

// Without this, a zero below could mean the replacements are never reached.
TEST(NoAllocation, TheReplacementsSeeEveryKindOfCall) {
    const Counts counts = CountDuring([] {
        void* block = std::malloc(16);
        Escape(block);
        std::free(block);
        int* object = new int(7);
        Escape(object);
        delete object;
        std::vector<double> vector(3);
        Escape(vector.data());
        if (FILE* file = std::fopen("/nonexistent/brimvale", "r")) {
            std::fclose(file);
        }
        Escape(reinterpret_cast<void*>(write(-1, "", 0)));
    });
    EXPECT_GE(counts.allocations, 6);
    EXPECT_GE(counts.io_calls, 2);
}

TEST(NoAllocation, NoQueryAllocatesOrDoesIo) {
    const Inputs inputs;
    const Counts counts = CountDuring([&] { RunEveryQuery(inputs); });
    EXPECT_EQ(counts.allocations, 0);
    EXPECT_EQ(counts.io_calls, 0);
}

// The array queries' other path: with a trap unmasked they mask, scan and
// restore, and must not allocate or print on the way either. (The single
// queries would trap here on the degenerate references.)
TEST(NoAllocation, ArrayQueriesWithTrapsUnmaskedNeitherAllocateNorDoIo) {
    const Inputs inputs;
    const Counts counts = CountDuring([&] {
        feenableexcept(FE_INVALID | FE_OVERFLOW | FE_DIVBYZERO);
        int hits = 0;
        for (const Tri& reference : inputs.references) {
            hits += CheckTriPointArrayCollision(&reference, inputs.points.data(), kLong);
            hits += CheckTriTriArrayCollision(&reference, inputs.strip.data(), kLong - 3);
        }
        fedisableexcept(FE_ALL_EXCEPT);
        Escape(&hits);
    });
    EXPECT_EQ(counts.allocations, 0);
    EXPECT_EQ(counts.io_calls, 0);
}

}  // namespace
