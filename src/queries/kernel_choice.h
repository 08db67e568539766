// Which kernel serves the array queries, all in one place: the checks of
// the CPU and the OS, the choice they make from the list of kernels
// (kernels/kernel_list.h), and how each platform applies it, with no state
// of ours anywhere:
// - ELF platforms: the loader binds each array query once, through a GNU
//   indirect function whose resolver makes the choice (kernel_choice.cpp),
//   and keeps the answer in its own slot, read-only once filled. No entry
//   point asks the CPU again (CPUID traps to the hypervisor on virtual
//   machines).
// - Windows: the DLL has no such step, so each array query long enough to
//   leave every kernel's plain loop asks the OS, which answers from a page
//   it maps into every process (IsProcessorFeaturePresent).
// - Elsewhere: the baseline, the last kernel every CPU of the processor runs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "brimvale.h"
#include "queries/kernels/kernel_list.h"

#if defined(_WIN32)
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include "queries/kernels/block_scans.h"
#define BRIMVALE_WINDOWS_FEATURE(feature) feature
#else
#define BRIMVALE_WINDOWS_FEATURE(feature) kNoWindowsFeature
#endif

// Code the loader runs while it relocates the module (the resolvers and
// what they call), before any sanitizer runtime is ready: no
// instrumentation at all, function entry hooks included.
#if defined(__clang__)
#define BRIMVALE_LOADER_TIME_CODE __attribute__((disable_sanitizer_instrumentation))
#else
#define BRIMVALE_LOADER_TIME_CODE __attribute__((no_sanitize("address", "undefined", "thread")))
#endif

namespace brimvale {

// The checks the list's runs_if and preferred_if columns name. Each asks the
// CPU and the OS afresh; nothing is cached.
//
// That of the kernels every CPU of their processor runs has a type of its
// own, so that the build tells those kernels from the rest at compile time.
struct RunsEverywhereCheck {
    [[gnu::always_inline]] BRIMVALE_LOADER_TIME_CODE constexpr bool operator()() const { return true; }
};
inline constexpr RunsEverywhereCheck RunsEverywhere{};

#if defined(__x86_64__) || defined(_M_X64) || defined(__i386__) || defined(_M_IX86)
// AVX is usable only when the CPU has it and the OS saves the AVX register
// state.
bool CpuSupportsAvx();
bool CpuSupportsAvx2();
// AVX-512 Foundation, with the opmask and full ZMM state saved by the OS;
// and with the DQ instructions too (all AVX-512 CPUs but the Xeon Phi).
bool CpuSupportsAvx512F();
bool CpuSupportsAvx512Dq();
// False on first-generation Zen cores (AMD family 17h, models below 30h),
// which execute each 256-bit operation as two 128-bit halves: there the
// 128-bit kernels outrun the 256-bit ones, whose extra shuffles then cost
// more than the wider lanes save.
bool CpuRuns256BitWhole();
#endif

// The feature of a kernel the Windows DLL does not choose by the OS's word.
constexpr unsigned long kNoWindowsFeature = ~0UL;

struct KernelChoice {
    const char* name;
    PointQuery query_points;
    StripQuery query_strip;
};

// The strips a kernel may hand to the kernel its strips_to names: those
// with fewer vertices than two blocks of 16, and those of 32 MiB and more,
// which stream from DRAM.
constexpr int32_t kShortStripTriangles = 2 * 16 - 3;
constexpr int32_t kLongStripTriangles = (int32_t{32} << 20) / int32_t{sizeof(TriVertex)} - 3;

// A kernel's strip query, with those strips handed to another kernel,
// which no kernel does itself.
template <StripQuery kQuery, StripQuery kOtherStrips>
bool QueryStripHandingOn(const Tri* reference, const TriVertex* strip, int32_t count) {
    return count >= kShortStripTriangles && count < kLongStripTriangles ? kQuery(reference, strip, count)
                                                                        : kOtherStrips(reference, strip, count);
}

// Kernels are told apart by their names in the list: not every build takes
// a comparison of two functions' addresses as a constant.
constexpr bool SameName(const char* a, const char* b) {
    while (*a != '\0' && *a == *b) {
        ++a;
        ++b;
    }
    return *a == *b;
}

template <StripQuery kQuery, StripQuery kOtherStrips, bool kSameKernel>
constexpr StripQuery kStripQueryOf = kSameKernel ? kQuery : QueryStripHandingOn<kQuery, kOtherStrips>;

// The list as this build has it.
struct ListedKernel {
    KernelChoice choice;
    bool needs_cpu_check;
    unsigned long windows_feature;
};

inline constexpr ListedKernel kListedKernels[] = {
#define BRIMVALE_KERNEL(name, processor, source, flags, runs_if, preferred_if, windows_feature, strips_to)           \
    BRIMVALE_IF_BUILT_FOR(                                                                                           \
        processor,                                                                                                   \
        ListedKernel{                                                                                                \
            {#name, kernels::name::QueryPoints,                                                                      \
             kStripQueryOf<kernels::name::QueryStrip, kernels::strips_to::QueryStrip, SameName(#name, #strips_to)>}, \
            !std::is_same_v<decltype(runs_if), const RunsEverywhereCheck>,                                           \
            BRIMVALE_WINDOWS_FEATURE(windows_feature)}, )
    BRIMVALE_KERNELS
#undef BRIMVALE_KERNEL
};

// The baseline: the last kernel that needs nothing of the CPU.
constexpr KernelChoice Baseline() {
    KernelChoice baseline = kListedKernels[0].choice;
    for (const ListedKernel& kernel : kListedKernels) {
        if (!kernel.needs_cpu_check) {
            baseline = kernel.choice;
        }
    }
    return baseline;
}
inline constexpr KernelChoice kBaseline = Baseline();

// The last kernel of the list that this CPU runs and prefers. Expanded in
// place, reading no table: the resolvers run it before the loader has
// relocated any. Inlined into each resolver, so that it runs as
// uninstrumented as they do.
[[gnu::always_inline]] BRIMVALE_LOADER_TIME_CODE inline KernelChoice ChooseKernel() {
    KernelChoice chosen{nullptr, nullptr, nullptr};
#define BRIMVALE_KERNEL(name, processor, source, flags, runs_if, preferred_if, windows_feature, strips_to) \
    BRIMVALE_IF_BUILT_FOR(                                                                                 \
        processor, if (runs_if() && preferred_if()) {                                                      \
            chosen = KernelChoice{#name, kernels::name::QueryPoints,                                       \
                                  kStripQueryOf<kernels::name::QueryStrip, kernels::strips_to::QueryStrip, \
                                                SameName(#name, #strips_to)>};                             \
        })
    BRIMVALE_KERNELS
#undef BRIMVALE_KERNEL
    return chosen;
}

#if defined(_WIN32)
// The Windows choice: the most preferred kernel whose feature the OS
// reports, else the baseline.
inline KernelChoice ChooseKernelByOsFeatures() {
    for (std::size_t i = sizeof kListedKernels / sizeof kListedKernels[0]; i-- > 0;) {
        const ListedKernel& kernel = kListedKernels[i];
        if (kernel.windows_feature != kNoWindowsFeature && IsProcessorFeaturePresent(kernel.windows_feature)) {
            return kernel.choice;
        }
    }
    return kBaseline;
}
#endif

// The array queries the entry points run.
#if defined(__ELF__)
bool QueryPoints(const Tri* reference, const Vec3* points, int32_t count);
bool QueryStrip(const Tri* reference, const TriVertex* strip, int32_t count);
#elif defined(_WIN32)
// Arrays too short to leave every kernel's plain loop take the baseline
// without asking.
inline bool QueryPoints(const Tri* reference, const Vec3* points, int32_t count) {
    if (count < kShortestVectorPointScan) {
        return kBaseline.query_points(reference, points, count);
    }
    return ChooseKernelByOsFeatures().query_points(reference, points, count);
}
inline bool QueryStrip(const Tri* reference, const TriVertex* strip, int32_t count) {
    if (count < kShortestVectorStrip) {
        return kBaseline.query_strip(reference, strip, count);
    }
    return ChooseKernelByOsFeatures().query_strip(reference, strip, count);
}
#else
inline bool QueryPoints(const Tri* reference, const Vec3* points, int32_t count) {
    return kBaseline.query_points(reference, points, count);
}
inline bool QueryStrip(const Tri* reference, const TriVertex* strip, int32_t count) {
    return kBaseline.query_strip(reference, strip, count);
}
#endif

}  // namespace brimvale
