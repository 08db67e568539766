// Binds each scan to one kernel without any state of ours. On ELF platforms
// the loader calls a resolver once, when it binds the internal symbol, and
// keeps the answer in its own relocation slot; no entry point asks the CPU
// again (CPUID traps to the hypervisor on virtual machines). Elsewhere the
// baseline kernel serves.
#include "queries/scan_dispatch.h"

#include "queries/point_scan.h"
#include "queries/strip_scan.h"

#if defined(BRIMVALE_X86_KERNELS)
#include "queries/cpu_features.h"
#endif

namespace brimvale {

#if defined(BRIMVALE_X86_KERNELS) && defined(__ELF__)

// Resolvers run while the loader relocates the module: before constructors,
// and before any sanitizer runtime is ready. Unmangled names, so the ifunc
// attributes below can name them; hidden, so they are not exported.
extern "C" {
__attribute__((visibility("hidden"))) BRIMVALE_LOADER_TIME_CODE
PointScanKernel brimvale_resolve_scan_points() {
    switch (PreferredKernelIsa()) {
        case KernelIsa::kAvx2:
            return ScanPointsAvx2;
        case KernelIsa::kAvx128:
            return ScanPointsAvx128;
        case KernelIsa::kSse2:
            break;
    }
    return ScanPointsSse2;
}

__attribute__((visibility("hidden"))) BRIMVALE_LOADER_TIME_CODE
StripScanKernel brimvale_resolve_scan_strip() {
    switch (PreferredKernelIsa()) {
        case KernelIsa::kAvx2:
            return ScanStripAvx2;
        case KernelIsa::kAvx128:
            return ScanStripAvx128;
        case KernelIsa::kSse2:
            break;
    }
    return ScanStripSse2;
}
}

bool ScanPoints(const ScanPlane& plane, const Vec3* points, int32_t count)
    __attribute__((ifunc("brimvale_resolve_scan_points")));
bool ScanStrip(const ScanPlane& plane, const TriVertex* strip, int32_t count)
    __attribute__((ifunc("brimvale_resolve_scan_strip")));

#else

#if defined(BRIMVALE_X86_KERNELS)
constexpr PointScanKernel kPointScan = ScanPointsSse2;
constexpr StripScanKernel kStripScan = ScanStripSse2;
#else
constexpr PointScanKernel kPointScan = ScanPointsScalar;
constexpr StripScanKernel kStripScan = ScanStripScalar;
#endif

bool ScanPoints(const ScanPlane& plane, const Vec3* points, int32_t count) {
    return kPointScan(plane, points, count);
}

bool ScanStrip(const ScanPlane& plane, const TriVertex* strip, int32_t count) {
    return kStripScan(plane, strip, count);
}

#endif

}  // namespace brimvale
