// The plain scans, one record at a time: the scalar kernel is these loops
// over the whole array, the trap path runs them, and the vector kernels use
// them for short arrays, at page seams and for the last few records.
#pragma once

#include <cstdint>

#include "brimvale.h"
#include "geometry/positions.h"
#include "queries/edge_crossing.h"
#include "queries/scan_plane.h"

namespace brimvale {
// Internal linkage, for the same reason as in scan_plane.h.
namespace {

// Is the distance normal.z*z + normal.y*y + normal.x*x + offset zero or NaN
// for one of points[0 .. count)? Stops at the first hit, reads nothing after
// it; a count of zero or less reads nothing.
inline bool ScanPointsPlain(const ScanPlane& plane, const Vec3* points, int32_t count) {
    for (int32_t i = 0; i < count; ++i) {
        const Vec3 p = PositionAt(points + i);
        const double distance = ProjectZYX(plane, p.x, p.y, p.z) + plane.offset;
        // Zero of either sign, or NaN, tested quietly (a NaN raises no flag) and
        // without a branch on the sign of the data.
        if (!__builtin_islessgreater(distance, 0.0)) {
            return true;
        }
    }
    return false;
}

// Projections of the two vertices before the next one. Before strip[0] there
// are none: NaN stands in, and an edge to a NaN projection is skipped.
struct StripHistory {
    double before_previous = __builtin_nan("");
    double previous = __builtin_nan("");
};

// Both ends of every strip edge are projected in the same order, so each
// vertex is projected once. Vertex m closes edge (m-1, m) and triangle m-2's
// edge (m, m-2); edge (m-2, m-1) was tested, in the same direction, with the
// vertex before. The answer is that of testing every triangle in turn, and
// nothing past the first triangle that crosses is read; of each vertex only
// the position bytes.
inline bool WalkStrip(const ScanPlane& plane, const TriVertex* vertices, int64_t count, StripHistory& history) {
    for (int64_t m = 0; m < count; ++m) {
        const Vec3 v = PositionAt(vertices + m);
        const double current = ProjectZYX(plane, v.x, v.y, v.z);
        if (EdgeCrossesPlane(history.previous, current, plane.offset) ||
            EdgeCrossesPlane(current, history.before_previous, plane.offset)) {
            return true;
        }
        history.before_previous = history.previous;
        history.previous = current;
    }
    return false;
}

// The history the walk has on reaching strip[k].
inline StripHistory HistoryBefore(const ScanPlane& plane, const TriVertex* strip, int64_t k) {
    StripHistory history;
    if (k >= 2) {
        const Vec3 v = PositionAt(strip + (k - 2));
        history.before_previous = ProjectZYX(plane, v.x, v.y, v.z);
    }
    if (k >= 1) {
        const Vec3 v = PositionAt(strip + (k - 1));
        history.previous = ProjectZYX(plane, v.x, v.y, v.z);
    }
    return history;
}

// Strip triangles 0 to count make count + 3 vertices; 64-bit, so that
// count = INT32_MAX ends like any other count.
inline int64_t StripVertexCount(int32_t count) { return count < 0 ? 0 : int64_t{count} + 3; }

// Whether a scan of `count` records reads none. Such a query derives no
// plane either: it returns false having computed nothing, so it raises no
// flag, whatever the reference and however the compiler optimised.
inline bool ReadsNoPoint(int32_t count) { return count <= 0; }
inline bool ReadsNoVertex(int32_t count) { return count < 0; }

// Does an edge of one of the strip triangles 0 to count (inclusive) cross
// the plane or end on it? Triangle i is strip[i], strip[i + 1], strip[i + 2]
// with edges (i, i+1), (i+1, i+2), (i+2, i).
inline bool ScanStripPlain(const ScanPlane& plane, const TriVertex* strip, int32_t count) {
    StripHistory history;
    return WalkStrip(plane, strip, StripVertexCount(count), history);
}

}  // namespace
}  // namespace brimvale
