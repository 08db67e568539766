#include "geometry/tri_plane.h"

#include "geometry/vec3.h"

namespace brimvale {
namespace {

// Only the first 12 bytes of a vertex record are the library's to read.
Vec3 PositionOf(const TriVertex* vertex) { return Vec3{vertex->x, vertex->y, vertex->z}; }

}  // namespace

Plane ComputeTriPlane(const Tri* tri) {
    const Vec3 v0 = PositionOf(&tri->v0);
    const Vec3 e1 = Subtract(v0, PositionOf(&tri->v1));
    const Vec3 e2 = Subtract(v0, PositionOf(&tri->v2));
    Vec3 normal = CrossProduct(e1, e2);
    Normalize(normal);
    return Plane{normal, -DotProduct(v0, normal)};
}

}  // namespace brimvale
