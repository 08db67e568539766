// The plain strip scan, one vertex at a time. The scalar kernel is this walk
// over the whole strip; the vector kernels use it at page seams and for the
// last few vertices.
#pragma once

#include <cstdint>
#include <limits>

#include "brimvale.h"
#include "queries/edge_crossing.h"
#include "queries/scan_plane.h"

namespace brimvale {
// Internal linkage, for the same reason as in scan_plane.h.
namespace {

// Projections of the two vertices before the next one. Before strip[0] there
// are none: NaN stands in, and an edge to a NaN projection is skipped.
struct StripHistory {
    double before_previous = std::numeric_limits<double>::quiet_NaN();
    double previous = std::numeric_limits<double>::quiet_NaN();
};

// Both ends of every strip edge are projected in the same order, so each
// vertex is projected once. Vertex m closes edge (m-1, m) and triangle m-2's
// edge (m, m-2); edge (m-2, m-1) was tested, in the same direction, with the
// vertex before. The answer is that of testing every triangle in turn, and
// nothing past the first triangle that crosses is read.
inline bool WalkStrip(const ScanPlane& plane, const TriVertex* vertices, int64_t count, StripHistory& history) {
    for (int64_t m = 0; m < count; ++m) {
        const TriVertex* v = vertices + m;
        const double current = ProjectZYX(plane, v->x, v->y, v->z);
        if (EdgeCrossesPlane(history.previous, current, plane.offset) ||
            EdgeCrossesPlane(current, history.before_previous, plane.offset)) {
            return true;
        }
        history.before_previous = history.previous;
        history.previous = current;
    }
    return false;
}

// Strip triangles 0 to count make count + 3 vertices; 64-bit, so that
// count = INT32_MAX ends like any other count.
inline int64_t StripVertexCount(int32_t count) { return count < 0 ? 0 : int64_t{count} + 3; }

}  // namespace
}  // namespace brimvale
