/*
 * Gives the inline plain loop external linkage, once for a ready plane and once deriving it.
 */
#include "queries/point_scan.h"

namespace brimvale {

bool ScanPointsScalar(const ScanPlane& plane, const Vec3* points, int32_t count) {
    return ScanPointsPlain(plane, points, count);
}

bool QueryPointsScalar(const Tri* reference, const Vec3* points, int32_t count) {
    // Both sides of the length test reach the same loop here.
    return QueryPointsWith<ScanPointsScalar>(reference, points, count);
}

}  // namespace brimvale
