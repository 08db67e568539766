// Which kernel this CPU should run: the last one in the list of kernels that
// it runs and that is preferred on it. The ifunc resolvers ask this while
// the loader relocates the module; tests ask it to check the loader's choice.
#pragma once

#include "queries/kernels/kernels.h"
#include "queries/kernels/loader_time_code.h"
#if defined(__x86_64__) || defined(_M_X64)
#include "queries/kernels/x86/cpu_features.h"
#endif
#if defined(_WIN32)
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#endif

#define BRIMVALE_STRINGIFY_NOW(x) #x
#define BRIMVALE_STRINGIFY(x) BRIMVALE_STRINGIFY_NOW(x)

namespace brimvale {

struct KernelChoice {
    const char* name;
    PointQuery query_points;
    StripQuery query_strip;
};

// Inlined into each resolver, so it runs as uninstrumented as they do; it
// asks the CPU afresh on every call and keeps nothing.
[[gnu::always_inline]] BRIMVALE_LOADER_TIME_CODE inline KernelChoice ChooseKernel() {
    KernelChoice chosen{nullptr, nullptr, nullptr};
#define BRIMVALE_KERNEL(kernel, runs_here, preferred)                                          \
    if ((runs_here) && (preferred)) {                                                          \
        chosen = KernelChoice{#kernel, kernels::kernel::QueryPoints, kernels::kernel::QueryStrip}; \
    }
    BRIMVALE_KERNELS
#undef BRIMVALE_KERNEL
    return chosen;
}

#if defined(_WIN32)
// The Windows choice, made afresh on each call from the operating system's
// own record of the CPU (a read of a page it maps into every process: no
// CPUID, no state of ours): the first kernel of BRIMVALE_WINDOWS_KERNELS
// whose feature the OS reports, else the baseline.
inline KernelChoice ChooseKernelByOsFeatures() {
#define BRIMVALE_WINDOWS_KERNEL(kernel, feature)                                                  \
    if (IsProcessorFeaturePresent(feature)) {                                                     \
        return KernelChoice{#kernel, kernels::kernel::QueryPoints, kernels::kernel::QueryStrip}; \
    }
    BRIMVALE_WINDOWS_KERNELS
#undef BRIMVALE_WINDOWS_KERNEL
    return KernelChoice{BRIMVALE_STRINGIFY(BRIMVALE_BASELINE_KERNEL), kernels::BRIMVALE_BASELINE_KERNEL::QueryPoints,
                        kernels::BRIMVALE_BASELINE_KERNEL::QueryStrip};
}
#endif

}  // namespace brimvale
