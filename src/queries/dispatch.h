// The array queries the entry points run. On ELF platforms, where the list
// holds kernels that only some CPUs run, the loader binds each to the query
// of the kernel chosen for this CPU (dispatch.cpp); elsewhere the baseline
// kernel, the last one every CPU of this architecture runs, serves directly.
#pragma once

#include <cstdint>

#include "brimvale.h"
#include "queries/kernels/kernels.h"

#if BRIMVALE_KERNELS_NEED_CPU_CHECK && defined(__ELF__)
#define BRIMVALE_LOADER_BINDS_KERNELS 1
#endif

namespace brimvale {

#if defined(BRIMVALE_LOADER_BINDS_KERNELS)
bool QueryPoints(const Tri* reference, const Vec3* points, int32_t count);
bool QueryStrip(const Tri* reference, const TriVertex* strip, int32_t count);
#else
inline bool QueryPoints(const Tri* reference, const Vec3* points, int32_t count) {
    return kernels::BRIMVALE_BASELINE_KERNEL::QueryPoints(reference, points, count);
}
inline bool QueryStrip(const Tri* reference, const TriVertex* strip, int32_t count) {
    return kernels::BRIMVALE_BASELINE_KERNEL::QueryStrip(reference, strip, count);
}
#endif

}  // namespace brimvale
