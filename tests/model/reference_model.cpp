#include "reference_model.h"

#include <cmath>

namespace model {
namespace {

// Rounds to binary32 and forces the value through memory, so the rounding
// cannot be folded away by any compiler.
float StoreBinary32(double value) {
    volatile float stored = static_cast<float>(value);
    return stored;
}

double Widen(float value) { return static_cast<double>(value); }

// The plane with its offset already rounded to binary32, as all queries but
// the single point query use it.
ModelPlane WithRoundedOffset(ModelPlane plane) {
    plane.offset = Widen(StoreBinary32(plane.offset));
    return plane;
}

bool DistanceCountsAsZero(double distance) { return distance == 0.0 || std::isnan(distance); }

// Projection of the start point P of an edge in the single-triangle query.
double ProjectStartZXY(const ModelPlane& plane, const TriVertex& v) {
    double sum = Widen(plane.nz) * Widen(v.z);
    sum = sum + Widen(plane.nx) * Widen(v.x);
    sum = sum + Widen(plane.ny) * Widen(v.y);
    return sum;
}

// Projection of the end point Q in the single-triangle query, and of both
// end points in the strip query.
double ProjectZYX(const ModelPlane& plane, float x, float y, float z) {
    double sum = Widen(plane.nz) * Widen(z);
    sum = sum + Widen(plane.ny) * Widen(y);
    sum = sum + Widen(plane.nx) * Widen(x);
    return sum;
}

double ProjectZYX(const ModelPlane& plane, const TriVertex& v) { return ProjectZYX(plane, v.x, v.y, v.z); }

bool EdgeCrosses(double sP, double sQ, double offset) {
    if (std::isnan(sP) || std::isnan(sQ) || sP == sQ) {
        return false;
    }
    const double t = -(sQ + offset) / (sP - sQ);
    return 0.0 <= t && t <= 1.0;
}

bool SecondTriangleEdgeCrosses(const ModelPlane& plane, const TriVertex& p, const TriVertex& q) {
    return EdgeCrosses(ProjectStartZXY(plane, p), ProjectZYX(plane, q), plane.offset);
}

bool StripEdgeCrosses(const ModelPlane& plane, const TriVertex& p, const TriVertex& q) {
    return EdgeCrosses(ProjectZYX(plane, p), ProjectZYX(plane, q), plane.offset);
}

}  // namespace

ModelPlane ModelComputeTriPlane(const Tri& tri) {
    const TriVertex& v0 = tri.v0;
    const TriVertex& v1 = tri.v1;
    const TriVertex& v2 = tri.v2;

    // Edge vectors v0 - v1 and v0 - v2, each component stored as binary32.
    const float e1x = StoreBinary32(Widen(v0.x) - Widen(v1.x));
    const float e1y = StoreBinary32(Widen(v0.y) - Widen(v1.y));
    const float e1z = StoreBinary32(Widen(v0.z) - Widen(v1.z));
    const float e2x = StoreBinary32(Widen(v0.x) - Widen(v2.x));
    const float e2y = StoreBinary32(Widen(v0.y) - Widen(v2.y));
    const float e2z = StoreBinary32(Widen(v0.z) - Widen(v2.z));

    // Cross product e1 x e2: one binary64 difference of exact products each.
    const float cx = StoreBinary32(Widen(e1y) * Widen(e2z) - Widen(e1z) * Widen(e2y));
    const float cy = StoreBinary32(Widen(e1z) * Widen(e2x) - Widen(e1x) * Widen(e2z));
    const float cz = StoreBinary32(Widen(e1x) * Widen(e2y) - Widen(e1y) * Widen(e2x));

    // Length in binary64, then three separate divisions.
    double squared = Widen(cx) * Widen(cx);
    squared = squared + Widen(cy) * Widen(cy);
    squared = squared + Widen(cz) * Widen(cz);
    const double length = std::sqrt(squared);

    ModelPlane plane;
    plane.nx = StoreBinary32(Widen(cx) / length);
    plane.ny = StoreBinary32(Widen(cy) / length);
    plane.nz = StoreBinary32(Widen(cz) / length);

    double dot = Widen(v0.x) * Widen(plane.nx);
    dot = dot + Widen(v0.y) * Widen(plane.ny);
    dot = dot + Widen(v0.z) * Widen(plane.nz);
    plane.offset = -dot;
    return plane;
}

bool ModelCheckTriPointCollision(const Tri* reference, float x, float y, float z) {
    const ModelPlane plane = ModelComputeTriPlane(*reference);
    double distance = plane.offset;
    distance = distance + Widen(plane.nz) * Widen(z);
    distance = distance + Widen(plane.ny) * Widen(y);
    distance = distance + Widen(plane.nx) * Widen(x);
    return DistanceCountsAsZero(distance);
}

bool ModelCheckTriPointArrayCollision(const Tri* reference, const Vec3* points, int32_t count) {
    const ModelPlane plane = WithRoundedOffset(ModelComputeTriPlane(*reference));
    for (int64_t i = 0; i < count; ++i) {
        const Vec3& p = points[i];
        if (DistanceCountsAsZero(ProjectZYX(plane, p.x, p.y, p.z) + plane.offset)) {
            return true;
        }
    }
    return false;
}

bool ModelCheckTriTriCollision(const Tri* reference, const Tri* second) {
    const ModelPlane plane = WithRoundedOffset(ModelComputeTriPlane(*reference));
    return SecondTriangleEdgeCrosses(plane, second->v0, second->v1) ||
           SecondTriangleEdgeCrosses(plane, second->v1, second->v2) ||
           SecondTriangleEdgeCrosses(plane, second->v2, second->v0);
}

// Triangle by triangle, every edge of every triangle, shared edges included.
bool ModelCheckTriTriArrayCollision(const Tri* reference, const TriVertex* strip, int32_t count) {
    const ModelPlane plane = WithRoundedOffset(ModelComputeTriPlane(*reference));
    for (int64_t i = 0; i <= count; ++i) {
        const TriVertex& a = strip[i];
        const TriVertex& b = strip[i + 1];
        const TriVertex& c = strip[i + 2];
        if (StripEdgeCrosses(plane, a, b) || StripEdgeCrosses(plane, b, c) || StripEdgeCrosses(plane, c, a)) {
            return true;
        }
    }
    return false;
}

}  // namespace model
