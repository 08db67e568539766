// Every scan kernel built into this library, for tests, fuzzers and
// benchmarks that run them side by side.
#pragma once

#include <vector>

#include "queries/point_scan.h"
#include "queries/strip_scan.h"
#if defined(BRIMVALE_X86_KERNELS)
#include "queries/cpu_features.h"
#endif

namespace brimvale::testing {

template <typename Kernel, typename Query>
struct NamedKernel {
    const char* name;
    Kernel scan;
    Query query;     // the whole array query built with this kernel
    bool runs_here;  // false when this CPU lacks the instructions
};

using PointKernel = NamedKernel<PointScanKernel, PointQuery>;
using StripKernel = NamedKernel<StripScanKernel, StripQuery>;

inline std::vector<PointKernel> PointKernels() {
    return {
        {"scalar", ScanPointsScalar, QueryPointsScalar, true},
#if defined(BRIMVALE_X86_KERNELS)
        {"sse2", ScanPointsSse2, QueryPointsSse2, true},
        {"avx128", ScanPointsAvx128, QueryPointsAvx128, CpuSupportsAvx()},
        {"avx2", ScanPointsAvx2, QueryPointsAvx2, CpuSupportsAvx2()},
#endif
    };
}

inline std::vector<StripKernel> StripKernels() {
    return {
        {"scalar", ScanStripScalar, QueryStripScalar, true},
#if defined(BRIMVALE_X86_KERNELS)
        {"sse2", ScanStripSse2, QueryStripSse2, true},
        {"avx128", ScanStripAvx128, QueryStripAvx128, CpuSupportsAvx()},
        {"avx2", ScanStripAvx2, QueryStripAvx2, CpuSupportsAvx2()},
#endif
    };
}

}  // namespace brimvale::testing
