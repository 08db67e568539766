/*
 * Answers the point-array query one point at a time with Eigen's single-precision plane.
 */
#include "eigen_peer.h"

#include <Eigen/Geometry>

namespace brimvale_bench {
namespace {

using Point = Eigen::Vector3f;

Point PositionOf(const float* xyz) { return Point(xyz[0], xyz[1], xyz[2]); }

}  // namespace

bool EigenPointArrayQuery(const Tri* reference, const Vec3* points, int32_t count) {
    const auto plane = Eigen::Hyperplane<float, 3>::Through(PositionOf(&reference->v0.x), PositionOf(&reference->v1.x),
                                                            PositionOf(&reference->v2.x));
    for (int32_t i = 0; i < count; ++i) {
        // A NaN distance is unequal to zero and so is no hit here, while PlainPointArrayQuery
        // counts it as one.
        if (plane.signedDistance(PositionOf(&points[i].x)) == 0.0f) {
            return true;
        }
    }
    return false;
}

}  // namespace brimvale_bench
