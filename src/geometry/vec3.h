// Operations on Vec3. Inputs and results are binary32; each result is
// computed in binary64 and rounded once, when it is stored.
#pragma once

#include "brimvale.h"

namespace brimvale {
// Internal linkage, for the same reason as in tri_plane.h.
namespace {

// The binary64 difference rounded to binary32 is the binary32 difference,
// in every rounding direction and with the same IEEE flags: binary64 holds
// more than twice binary32's precision, so the first rounding never changes
// the second. (GCC makes one of the other anyway; Clang, told the rounding
// direction may change, no longer does.)
inline Vec3 Subtract(Vec3 a, Vec3 b) { return Vec3{a.x - b.x, a.y - b.y, a.z - b.z}; }

// Each component is one binary64 difference of two exact products.
inline Vec3 CrossProduct(Vec3 a, Vec3 b) {
    return Vec3{static_cast<float>(double{a.y} * b.z - double{a.z} * b.y),
                static_cast<float>(double{a.z} * b.x - double{a.x} * b.z),
                static_cast<float>(double{a.x} * b.y - double{a.y} * b.x)};
}

// Three divisions by the binary64 length, not one reciprocal: the quotients
// must round exactly as stated. A zero or infinite length gives NaNs, by
// design: a degenerate triangle flows through as a not-a-number plane.
inline void Normalize(Vec3& v) {
    const double length = __builtin_sqrt((double{v.x} * v.x + double{v.y} * v.y) + double{v.z} * v.z);
    v.x = static_cast<float>(v.x / length);
    v.y = static_cast<float>(v.y / length);
    v.z = static_cast<float>(v.z / length);
}

inline double DotProduct(Vec3 a, Vec3 b) {
    return (double{a.x} * b.x + double{a.y} * b.y) + double{a.z} * b.z;
}

}  // namespace
}  // namespace brimvale
