// The array queries the entry points run. On ELF platforms, where the list
// holds kernels that only some CPUs run, the loader binds each to the query
// of the kernel chosen for this CPU (dispatch.cpp); on Windows each long
// array query asks the OS which to run (kernel_choice.h); elsewhere the
// baseline kernel, the last one every CPU of this architecture runs, serves
// directly.
#pragma once

#include <cstdint>

#include "brimvale.h"
#include "queries/kernels/kernels.h"

#if BRIMVALE_KERNELS_NEED_CPU_CHECK && defined(__ELF__)
#define BRIMVALE_LOADER_BINDS_KERNELS 1
#elif BRIMVALE_KERNELS_NEED_CPU_CHECK && defined(_WIN32)
#define BRIMVALE_OS_CHOOSES_KERNELS 1
#include "queries/kernels/block_scans.h"
#include "queries/kernels/kernel_choice.h"
#endif

namespace brimvale {

#if defined(BRIMVALE_LOADER_BINDS_KERNELS)
bool QueryPoints(const Tri* reference, const Vec3* points, int32_t count);
bool QueryStrip(const Tri* reference, const TriVertex* strip, int32_t count);
#elif defined(BRIMVALE_OS_CHOOSES_KERNELS)
// Arrays too short to leave every kernel's plain loop take the baseline
// without asking.
inline bool QueryPoints(const Tri* reference, const Vec3* points, int32_t count) {
    if (count < kShortestVectorPointScan) {
        return kernels::BRIMVALE_BASELINE_KERNEL::QueryPoints(reference, points, count);
    }
    return ChooseKernelByOsFeatures().query_points(reference, points, count);
}
inline bool QueryStrip(const Tri* reference, const TriVertex* strip, int32_t count) {
    if (count < kShortestVectorStrip) {
        return kernels::BRIMVALE_BASELINE_KERNEL::QueryStrip(reference, strip, count);
    }
    return ChooseKernelByOsFeatures().query_strip(reference, strip, count);
}
#else
inline bool QueryPoints(const Tri* reference, const Vec3* points, int32_t count) {
    return kernels::BRIMVALE_BASELINE_KERNEL::QueryPoints(reference, points, count);
}
inline bool QueryStrip(const Tri* reference, const TriVertex* strip, int32_t count) {
    return kernels::BRIMVALE_BASELINE_KERNEL::QueryStrip(reference, strip, count);
}
#endif

}  // namespace brimvale
