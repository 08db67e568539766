#include <cmath>

#include "queries/point_scan.h"

namespace brimvale {

bool ScanPointsScalar(const ScanPlane& plane, const Vec3* points, int32_t count) {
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

}  // namespace brimvale
