#pragma once

#include <cmath>

namespace brimvale {
// Internal linkage, for the same reason as in scan_plane.h.
namespace {

// Does the edge from P to Q cross the plane or end on it? sP and sQ are the
// projections normal . P and normal . Q without the offset; the caller forms
// them, because the queries sum them in different orders.
inline bool EdgeCrossesPlane(double sP, double sQ, double offset) {
    // Equal projections (parallel, or lying in the plane) never count, and a
    // NaN projection counts as equal. All comparisons here are quiet: a NaN
    // operand raises no invalid-operation flag.
    if (!std::islessgreater(sP, sQ)) {
        return false;
    }
    // Where the line Q + t (P - Q) meets the plane: t = 0 at Q, t = 1 at P.
    const double t = -(sQ + offset) / (sP - sQ);
    return std::isgreaterequal(t, 0.0) && std::islessequal(t, 1.0);
}

}  // namespace
}  // namespace brimvale
