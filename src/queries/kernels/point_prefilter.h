// A binary32 test that clears most points without the binary64 distance.
//
// It evaluates, in binary32, the distance to a scaled copy of the plane,
// n' = 2^16 n and o' = 2^16 offset:
//     d' = RN(RN(RN(n'z z + n'y y) + n'x x) + o'), each product rounded,
// and clears the point when d' is finite and
//     2 |d'| > T >= max(|x|, |y|, |z|, B),  B = RN(2^-15 |o'| + 2^-119),
// where T is that max itself or, where no integer max is at hand, the
// binary32 sum |x| + |y| + |z| + B, which rounding keeps at least as large
// (a larger T only clears fewer points). Both are quiet for a NaN: the max
// is taken on bit patterns, and a sum raises nothing for a quiet NaN.
//
// Why no point it clears lies on the plane. With u = 2^-24 (2^-23 when the
// host rounds in a fixed direction, which the slack below covers as well),
// M' = |n'z z| + |n'y y| + |n'x x| + |o'| and no overflow, d' differs from the
// exact 2^16 D by at most 5u M' + 7 * 2^-126: the relative error of the
// roundings, plus less than 2^-126 for each of the six results that may fall
// below the normal range (kept as a subnormal, or flushed to zero by a host)
// and for o' (exact but for a flushed subnormal). A flushed subnormal n'
// moves d' by at most 3 * 2^-126 m more, m = max(|x|, |y|, |z|), which the
// slack below absorbs. For a unit normal K = |nx| + |ny| + |nz| <= 2 (the
// test is off for any other plane), so M' <= 2^17 m + |o'| and
//     5u M' + 7 * 2^-126 + 2^-20 M' < m/4 + 2^-19 |o'| + 2^-123
//                                   <= m/4 + B/8 < max(m, B)/2 <= T/2.
// So 2 |d'| > T puts the exact 2^16 D at least 2^-20 M' from zero, D at
// least 2^-20 M, and the binary64 distance the plain scan computes (products
// exact and never subnormal, three sums, error at most 3 * 2^-53 M) cannot
// be zero: the point is certainly off the plane.
//
// The comparison is on bit patterns, where nonnegative binary32 values order
// as their values do: adding 2^23 to the pattern of a normal |d'| doubles
// it, and turns an infinite or NaN |d'| negative, so it fails.
//
// Overflow is the one thing a rounding direction changes: toward zero, or
// toward the infinity of the other sign, it gives the largest finite value
// rather than an infinity, and a finite d' far from the true distance could
// then clear a point on the plane. So the test is also off for a point whose
// T reaches 2^109. Below that every coordinate is under 2^109, each product
// under 2^125, and with |o'| < 2^127 no sum reaches 2^128 in any direction.
// Infinite or NaN inputs leave d' infinite or NaN; a subnormal
// or zero |d'| becomes at most 2^-125 < B. T is NaN only with o' or a NaN
// input, and then d' is NaN too; with the test off, B's pattern is above
// every doubled one, and so is that of any sum with B. The test only ever
// clears points; a point it does not clear is decided by the exact binary64
// test. It is also off for an offset of 2^111 or more, whose scaled copy
// would overflow. Its binary32 products may still overflow or fall below the
// normal range on extreme inputs, where the plain scan's do not: the query
// then answers again plainly (status_flags.h).
#pragma once

#include <cstdint>

#include "queries/scan_plane.h"

namespace brimvale {
// Internal linkage, for the same reason as in scan_plane.h.
namespace {

constexpr float kPrefilterScale = 0x1p16f;
// Added to a binary32 bit pattern, doubles a normal value.
constexpr int32_t kPrefilterDoubling = 1 << 23;
// The binary32 pattern of 2^109: a T at or above it turns the test off.
constexpr int32_t kPrefilterCapBits = (127 + 109) << 23;
// B's pattern on a plane whose test is off: a NaN, above every finite pattern.
constexpr uint32_t kPrefilterOffBits = 0x7fffffffU;

// The scaled plane in binary32, as the prefilter uses it.
struct PrefilterPlane {
    float nx, ny, nz, offset;
    float bound;  // B, or a NaN above every finite pattern when the test is off
};

inline PrefilterPlane MakePrefilterPlane(const ScanPlane& plane) {
    const auto nx = static_cast<float>(plane.nx);
    const auto ny = static_cast<float>(plane.ny);
    const auto nz = static_cast<float>(plane.nz);
    const auto offset = static_cast<float>(plane.offset);
    // Quiet comparisons, and products that neither overflow nor fall below
    // the normal range: setting up raises no flag.
    const bool unit_normal = __builtin_islessequal(__builtin_fabsf(nx) + __builtin_fabsf(ny) + __builtin_fabsf(nz), 2.0f);
    const bool offset_in_range = __builtin_isless(__builtin_fabsf(offset), 0x1p111f);
    if (!unit_normal || !offset_in_range) {
        float off = 0.0f;
        __builtin_memcpy(&off, &kPrefilterOffBits, sizeof off);
        return PrefilterPlane{nx, ny, nz, offset, off};
    }
    const float scaled_offset = offset * kPrefilterScale;
    const float bound = __builtin_isgreaterequal(__builtin_fabsf(scaled_offset), 0x1p-100f)
                            ? __builtin_fabsf(scaled_offset) * 0x1p-15f + 0x1p-119f
                            : 0x1p-114f;  // above 2^-15 |o'| + 2^-119
    return PrefilterPlane{nx * kPrefilterScale, ny * kPrefilterScale, nz * kPrefilterScale, scaled_offset, bound};
}

}  // namespace
}  // namespace brimvale
