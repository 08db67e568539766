// The reference plane of a triangle, the one thing every query tests against.
#pragma once

#include "brimvale.h"
#include "geometry/positions.h"
#include "geometry/vec3.h"

namespace brimvale {

// A point p lies on the plane when normal . p + offset is zero.
struct Plane {
    Vec3 normal;    // unit normal, each component rounded to binary32
    double offset;  // -(normal . v0), binary64; most queries round it to binary32
};

// Internal linkage: every query inlines the derivation (it is most of a
// single query's cost), and no copy may be shared with code built for
// another instruction set.
namespace {

// Reads only the three position triples of `tri`. A pointer, not a
// reference: a reference would promise the compiler all 72 bytes, and it may
// then widen loads into the host's bytes of v2, which may not be readable.
inline Plane ComputeTriPlane(const Tri* tri) {
    const TriVertex* corners = CornersOf(tri);
    const Vec3 v0 = PositionAt(corners);
    const Vec3 e1 = Subtract(v0, PositionAt(corners + 1));
    const Vec3 e2 = Subtract(v0, PositionAt(corners + 2));
    Vec3 normal = CrossProduct(e1, e2);
    Normalize(normal);
    return Plane{normal, -DotProduct(v0, normal)};
}

}  // namespace

}  // namespace brimvale
