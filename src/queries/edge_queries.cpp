// The two edge-crossing entry points.
#include "brimvale.h"
#include "geometry/positions.h"
#include "geometry/tri_plane.h"
#include "queries/kernel_choice.h"
#include "queries/edge_crossing.h"
#include "queries/scan_plane.h"
#include "queries/trap_guard.h"

using namespace brimvale;

namespace {

// The single-triangle query sums the start of an edge z, x, y and its end
// z, y, x; the orders decide the outcome when only rounding separates them.
// Vertices go by pointer so that only their position bytes are ever read.
double ProjectStart(const ScanPlane& plane, const TriVertex* vertex) {
    const Vec3 v = PositionAt(vertex);
    return plane.nz * v.z + plane.nx * v.x + plane.ny * v.y;
}

double ProjectEnd(const ScanPlane& plane, const TriVertex* vertex) {
    const Vec3 v = PositionAt(vertex);
    return ProjectZYX(plane, v.x, v.y, v.z);
}

bool EdgeOfSecondCrosses(const ScanPlane& plane, const TriVertex* start, const TriVertex* end) {
    return EdgeCrossesPlane(ProjectStart(plane, start), ProjectEnd(plane, end), plane.offset);
}

}  // namespace

// No guard: anything raised here reaches the caller, a floating-point trap
// included (a signal, on Linux).
bool CheckTriTriCollision(const Tri* reference, const Tri* second) {
    const ScanPlane plane = MakeScanPlane(ComputeTriPlane(reference));
    const TriVertex* v = CornersOf(second);
    return EdgeOfSecondCrosses(plane, v, v + 1) || EdgeOfSecondCrosses(plane, v + 1, v + 2) ||
           EdgeOfSecondCrosses(plane, v + 2, v);
}

bool CheckTriTriArrayCollision(const Tri* reference, const TriVertex* strip, int32_t count) {
    // A caller that traps on floating-point exceptions gets the plain scan
    // with them masked, and a trap turned into false (trap_guard.h).
    CallerFpState caller;
    if (!CallerUnmasksTraps(caller)) {
        return QueryStrip(reference, strip, count);
    }
    return AnswerWithTrapsMasked(caller, kernels::scalar::QueryStrip, reference, strip, count);
}
