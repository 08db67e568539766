// The AVX-512 kernel, built twice: with Foundation alone, and with DQ, whose
// VRANGEPS and VFPCLASSPS save a few operations a step. The point scan is in
// avx512/point_scan.h, the strip scan in avx512/strip_scan.h; each binary64
// lane does exactly the plain scan's operations in its order, and nothing
// here may use FMA.

// GCC 12 warns about the undefined vectors inside its own AVX-512 intrinsics.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#pragma GCC diagnostic ignored "-Wuninitialized"
#endif
#include <cstdint>

#include "brimvale.h"
#include "queries/kernels/block_scans.h"
#include "queries/kernels/kernel_list.h"
#include "queries/kernels/x86/avx512/point_scan.h"
#include "queries/kernels/x86/avx512/strip_scan.h"

namespace brimvale::kernels::BRIMVALE_KERNEL_NAME {

bool ScanPoints(const ScanPlane& plane, const Vec3* points, int32_t count) {
    return ScanPointsAvx512(plane, points, count);
}

bool QueryPoints(const Tri* reference, const Vec3* points, int32_t count) {
    return QueryPointsThrough<ScanPointsAvx512>(reference, points, count);
}

bool ScanStrip(const ScanPlane& plane, const TriVertex* strip, int32_t count) {
    return ScanStripAvx512(plane, strip, count);
}

bool QueryStrip(const Tri* reference, const TriVertex* strip, int32_t count) {
    return QueryStripThrough<ScanStripAvx512>(reference, strip, count);
}

}  // namespace brimvale::kernels::BRIMVALE_KERNEL_NAME
