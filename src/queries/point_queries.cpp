// The two point-on-plane entry points.
#include <cmath>

#include "brimvale.h"
#include "geometry/tri_plane.h"
#include "queries/kernel_choice.h"
#include "queries/trap_guard.h"

using namespace brimvale;

// No guard: anything raised here reaches the caller, a floating-point trap
// included (a signal, on Linux).
bool CheckTriPointCollision(const Tri* reference, float x, float y, float z) {
    const Plane plane = ComputeTriPlane(reference);
    // The one query that keeps the offset in binary64, and adds it first.
    const double distance =
        plane.offset + double{plane.normal.z} * z + double{plane.normal.y} * y + double{plane.normal.x} * x;
    return !std::islessgreater(distance, 0.0);
}

bool CheckTriPointArrayCollision(const Tri* reference, const Vec3* points, int32_t count) {
    // A caller that traps on floating-point exceptions gets the plain scan
    // with them masked, and a trap turned into false (trap_guard.h).
    CallerFpState caller;
    if (!CallerUnmasksTraps(caller)) {
        return QueryPoints(reference, points, count);
    }
    return AnswerWithTrapsMasked(caller, kernels::scalar::QueryPoints, reference, points, count);
}
