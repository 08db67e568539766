/*
 * Each query derives the plane from the reference triangle, then tests signed distances from it. A
 * point hits when its distance is zero or NaN; a triangle hits when one of its edges meets the
 * plane between its ends. The order of each sum and the width of each stored value affect
 * rounding, so rearranging an expression can change an answer close to the plane.
 */
#include "plain_queries.h"

#include <cmath>

namespace brimvale_bench {
namespace {

struct PlainPlane {
    double nx, ny, nz;  // the binary32 normal, widened
    double offset;      // binary64, as derived
};

// Edge vectors, cross product and normal stored as binary32; the rest binary64.
PlainPlane DerivePlane(const Tri& tri) {
    // For the vertices (4,0,0), (0,2,0), (0,0,1) the edges are (4,-2,0) and (4,0,-1), the cross
    // product is (2,4,8), its length about 9.165 and the offset about -0.873. A triangle with no
    // area gives length 0 and a NaN normal: every point then hits and no edge does.
    const TriVertex& v0 = tri.v0;
    const float e1x = v0.x - tri.v1.x, e1y = v0.y - tri.v1.y, e1z = v0.z - tri.v1.z;
    const float e2x = v0.x - tri.v2.x, e2y = v0.y - tri.v2.y, e2z = v0.z - tri.v2.z;
    // Widening first makes each product exact, as two 24-bit significands fit in binary64's 53
    // bits.
    const float cx = static_cast<float>(double{e1y} * e2z - double{e1z} * e2y);
    const float cy = static_cast<float>(double{e1z} * e2x - double{e1x} * e2z);
    const float cz = static_cast<float>(double{e1x} * e2y - double{e1y} * e2x);
    const double length = std::sqrt((double{cx} * cx + double{cy} * cy) + double{cz} * cz);
    // The cast rounds to binary32 before the value is widened again; without it the normal would
    // keep extra bits.
    const double nx = static_cast<float>(cx / length);
    const double ny = static_cast<float>(cy / length);
    const double nz = static_cast<float>(cz / length);
    return PlainPlane{nx, ny, nz, -((v0.x * nx + v0.y * ny) + v0.z * nz)};
}

// The offset goes through binary32 for the array and triangle queries; PlainPointQuery uses the
// unrounded one.
double RoundedOffset(const PlainPlane& plane) { return static_cast<float>(plane.offset); }

// Bitwise & and |, not && and ||: a branch on the sign of the data
// mispredicts on every other record once the array outgrows the predictor.
bool EdgeCrosses(double sP, double sQ, double offset) {
    // False for equal projections and for NaN, so an edge parallel to the plane, even one lying in
    // it, never crosses, and the division below never has a zero divisor.
    if (!std::islessgreater(sP, sQ)) {
        return false;
    }
    // t runs from Q at 0 to P at 1. With sP = 3, sQ = 1 and offset = -2, t is 0.5 and the edge
    // crosses; with offset = -0.5, t is -0.25 and it does not.
    const double t = -(sQ + offset) / (sP - sQ);
    return (t >= 0.0) & (t <= 1.0);
}

double ProjectZYX(const PlainPlane& plane, const TriVertex& v) {
    return plane.nz * v.z + plane.ny * v.y + plane.nx * v.x;
}

double ProjectZXY(const PlainPlane& plane, const TriVertex& v) {
    return plane.nz * v.z + plane.nx * v.x + plane.ny * v.y;
}

bool StripEdgeCrosses(const PlainPlane& plane, double offset, const TriVertex& p, const TriVertex& q) {
    return EdgeCrosses(ProjectZYX(plane, p), ProjectZYX(plane, q), offset);
}

}  // namespace

bool PlainPointArrayQuery(const Tri* reference, const Vec3* points, int32_t count) {
    const PlainPlane plane = DerivePlane(*reference);
    const double offset = RoundedOffset(plane);
    for (int32_t i = 0; i < count; ++i) {
        const Vec3& p = points[i];
        const double distance = plane.nz * p.z + plane.ny * p.y + plane.nx * p.x + offset;
        if (!(std::fabs(distance) > 0.0)) {
            return true;
        }
    }
    return false;
}

bool PlainStripQuery(const Tri* reference, const TriVertex* strip, int32_t count) {
    const PlainPlane plane = DerivePlane(*reference);
    const double offset = RoundedOffset(plane);
    // The count is the index of the last triangle, so 0 still tests one triangle and n reads n + 3
    // vertices. A 64-bit index can step past the largest int32_t count.
    for (int64_t i = 0; i <= count; ++i) {
        const TriVertex& a = strip[i];
        const TriVertex& b = strip[i + 1];
        const TriVertex& c = strip[i + 2];
        bool crosses = StripEdgeCrosses(plane, offset, a, b);
        crosses |= StripEdgeCrosses(plane, offset, b, c);
        crosses |= StripEdgeCrosses(plane, offset, c, a);
        if (crosses) {
            return true;
        }
    }
    return false;
}

bool PlainPointQuery(const Tri* reference, float x, float y, float z) {
    const PlainPlane plane = DerivePlane(*reference);
    // The offset is added first here but last in the array query, so the two sums can round
    // differently.
    const double distance = plane.offset + plane.nz * z + plane.ny * y + plane.nx * x;
    return !(std::fabs(distance) > 0.0);
}

// The single query sums an edge's start z, x, y and its end z, y, x.
bool PlainTriQuery(const Tri* reference, const Tri* second) {
    const PlainPlane plane = DerivePlane(*reference);
    const double offset = RoundedOffset(plane);
    const TriVertex& v0 = second->v0;
    const TriVertex& v1 = second->v1;
    const TriVertex& v2 = second->v2;
    bool crosses = EdgeCrosses(ProjectZXY(plane, v0), ProjectZYX(plane, v1), offset);
    crosses |= EdgeCrosses(ProjectZXY(plane, v1), ProjectZYX(plane, v2), offset);
    crosses |= EdgeCrosses(ProjectZXY(plane, v2), ProjectZYX(plane, v0), offset);
    return crosses;
}

__attribute__((noinline)) bool EmptyPointQuery(const Tri*, float, float, float) { return false; }

__attribute__((noinline)) bool EmptyTriQuery(const Tri*, const Tri*) { return false; }

}  // namespace brimvale_bench
