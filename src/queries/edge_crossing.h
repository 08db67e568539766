#pragma once

#include <cstdint>

#include "queries/bit_patterns.h"

namespace brimvale {
// Internal linkage, for the same reason as in scan_plane.h.
namespace {

// Does the edge from P to Q cross the plane or end on it? sP and sQ are the
// projections normal . P and normal . Q without the offset; the caller forms
// them, because the queries sum them in different orders.
inline bool EdgeCrossesPlane(double sP, double sQ, double offset) {
    // Equal projections (parallel, or lying in the plane) never count, and a
    // NaN projection counts as equal. The comparison is quiet: a NaN operand
    // raises no invalid-operation flag.
    if (!__builtin_islessgreater(sP, sQ)) {
        return false;
    }
    // Where the line Q + t (P - Q) meets the plane: t = 0 at Q, t = 1 at P.
    const double t = -(sQ + offset) / (sP - sQ);
    // 0 <= t <= 1, decided on t's bit pattern without a branch, which the
    // sign of the data would make mispredict on long strips: +0 to 1 are the
    // patterns from 0 to that of 1, -0 counts as well, and negatives and
    // NaNs lie above.
    const auto bits = BitsOf<std::uint64_t>(t);
    constexpr std::uint64_t kOneBits = 0x3ff0000000000000U;
    return ((bits << 1) == 0) | (bits <= kOneBits);
}

}  // namespace
}  // namespace brimvale
