#include "queries/point_scan.h"

namespace brimvale {

bool ScanPointsScalar(const ScanPlane& plane, const Vec3* points, int32_t count) {
    return ScanPointsPlain(plane, points, count);
}

}  // namespace brimvale
