#pragma once

#include <cmath>
#include <cstdint>

#include "brimvale.h"
#include "geometry/tri_plane.h"
#include "queries/scan_plane.h"

namespace brimvale {

// Every point-scan kernel answers: is the distance
// normal.z*z + normal.y*y + normal.x*x + offset zero or NaN for one of
// points[0 .. count)? A count of zero or less reads nothing. All kernels give
// the same answer on every input; they differ only in speed.
using PointScanKernel = bool (*)(const ScanPlane& plane, const Vec3* points, int32_t count);

// The whole array query: the reference's plane, then the scan.
using PointQuery = bool (*)(const Tri* reference, const Vec3* points, int32_t count);

// Below this many points, setting up vector lanes costs more than they save.
constexpr int32_t kShortestVectorPointScan = 16;

// The plain scan: stops at the first hit, reads nothing after it.
bool ScanPointsScalar(const ScanPlane& plane, const Vec3* points, int32_t count);

// Internal linkage, for the same reason as in scan_plane.h.
namespace {

// The plain scan's loop, inline where a call would cost more than a short
// array's scan: the plane stays in registers.
inline bool ScanPointsPlain(const ScanPlane& plane, const Vec3* points, int32_t count) {
    for (int32_t i = 0; i < count; ++i) {
        const Vec3& p = points[i];
        const double distance = ProjectZYX(plane, p.x, p.y, p.z) + plane.offset;
        // Zero of either sign, or NaN, tested quietly (a NaN raises no flag) and
        // without a branch on the sign of the data.
        if (!std::islessgreater(distance, 0.0)) {
            return true;
        }
    }
    return false;
}

// The whole query, built into each kernel's file: deriving the plane is most
// of a short array's cost, and it runs faster in that file's instruction
// set. A short array takes the plain loop; a longer one, `scan`.
template <PointScanKernel scan>
inline bool QueryPointsWith(const Tri* reference, const Vec3* points, int32_t count) {
    const ScanPlane plane = MakeScanPlane(ComputeTriPlane(reference));
    return count < kShortestVectorPointScan ? ScanPointsPlain(plane, points, count) : scan(plane, points, count);
}

}  // namespace

// The plain query: the plain scan, nothing read ahead.
bool QueryPointsScalar(const Tri* reference, const Vec3* points, int32_t count);

#if defined(BRIMVALE_X86_KERNELS)
// Vector kernels, and the whole queries built with them. They may read
// records after a hit, but only on pages the plain scan reads by then, and
// never past points[count - 1].
bool ScanPointsSse2(const ScanPlane& plane, const Vec3* points, int32_t count);
bool ScanPointsAvx128(const ScanPlane& plane, const Vec3* points, int32_t count);
bool ScanPointsAvx2(const ScanPlane& plane, const Vec3* points, int32_t count);
bool QueryPointsSse2(const Tri* reference, const Vec3* points, int32_t count);
bool QueryPointsAvx128(const Tri* reference, const Vec3* points, int32_t count);
bool QueryPointsAvx2(const Tri* reference, const Vec3* points, int32_t count);
#endif

}  // namespace brimvale
