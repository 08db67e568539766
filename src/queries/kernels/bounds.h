// The bounds that let a kernel clear records without the exact binary64
// test, each stated once here with every constant it rests on. A kernel's
// test is one of these lemmas in some encoding (binary32 arithmetic, bit
// patterns, high words, bytes); the code of each encoding names the
// constants below and the lemma it encodes. RN stands for the host's
// rounding, in whichever direction it is set.
//
// - Lemma P: the binary32 point prefilter of the x86 kernels.
// - Lemma N: the NEON point prefilter, on the plane divided by its largest
//   normal component.
// - Lemma E: an edge cleared from its two end distances.
// - Lemma B: a strip's band, which clears an edge a vertex at a time.
// - Lemma B32: the band certified from Lemma P's binary32 distance (AVX-512).
// The directed-rounding cap, 2^109, is one constant for Lemmas P and N: in a
// fixed rounding direction an overflow may give the largest finite value
// rather than an infinity, and below the cap no sum overflows.
//
// A proof tool checks each lemma, with the constants below read from this
// file by name: proofs/lemma_p.py, lemma_n.py, lemma_e.py, lemma_b.py and
// lemma_b32.py (`ctest -L proofs`; docs/proofs.md).
#pragma once

#include <cstdint>

namespace brimvale {
// Internal linkage, for the same reason as in scan_plane.h.
namespace {

// The directed-rounding cap of Lemmas P and N, as a power of two.
constexpr int kPrefilterCapExponent = 109;

// ---------------------------------------------------------------------------
// Lemma P: the binary32 point prefilter.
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

constexpr float kPrefilterScale = 0x1p16f;       // n' = 2^16 n, o' = 2^16 offset
constexpr float kPrefilterBoundSlope = 0x1p-15f;  // B = 2^-15 |o'| + 2^-119
constexpr float kPrefilterBoundFloor = 0x1p-119f;
// Below this |o'|, B is taken as 2^-114, which is above 2^-15 |o'| + 2^-119.
constexpr float kPrefilterSmallOffset = 0x1p-100f;
constexpr float kPrefilterSmallOffsetBound = 0x1p-114f;
constexpr float kPrefilterUnitNormalSum = 2.0f;   // the test is off unless K <= 2
constexpr float kPrefilterOffsetLimit = 0x1p111f;  // and unless |offset| < 2^111
// The bit-pattern encodings. Added to a binary32 pattern, kPrefilterDoubling
// doubles a normal value; kPrefilterCapBits is the pattern of 2^109;
// kPrefilterOffBits, B's pattern on a plane whose test is off, a NaN above
// every finite pattern.
constexpr int32_t kPrefilterDoubling = 1 << 23;
constexpr int32_t kPrefilterCapBits = (127 + kPrefilterCapExponent) << 23;
constexpr uint32_t kPrefilterOffBits = 0x7fffffffU;
static_assert(kPrefilterCapBits == 0x76000000, "the pattern of 2^109");

// ---------------------------------------------------------------------------
// Lemma N: the NEON point prefilter.
//
// The prefilter divides the plane by its largest normal component n_p, so
// that the coordinate along it, p, needs no product. With q, r the other
// two, it evaluates
//     d = RN(RN(RN(p + RN(a q)) + RN(b r)) + c),
//     a = n_q / n_p, b = n_r / n_p, c = offset / n_p, |a|, |b| <= 1,
// each coefficient the binary32 rounding of its binary64 quotient, or zero
// below 2^-120 so that setting up makes no subnormal; and it clears a point
// when, with m = max(|q|, |r|),
//     |d| > 2^-16 m,  |d| > B = 2^-16 |c| + 2^-118  and  |d| < 2^109.
// RN is the host's rounding, in whichever direction; B is known to within
// 2^-51 of itself, which the slack below covers.
//
// Why no point it clears lies on the plane. With e = 2^-23, which bounds
// every binary32 rounding in any direction, and no overflow, the
// coefficients are off by at most 4e m + 2e |c| + 2^-119 m + 2^-120, and the
// products and sums by at most 4.01e (|p| + 2m + |c|) + 5 * 2^-126 (each
// result below the normal range kept, or flushed under FPCR.FZ). Under FZ a
// subnormal coordinate is zero here and in the plain scan's conversion
// alike, so both test the same point; m, taken from the bit patterns, is if
// anything larger. p is bounded by d itself: |p| < (1 + 5e)(|d| + 2m + |c|)
// + 2^-123. A cleared point has m and |c| below 2^16 |d| and |d| > 2^-118,
// so d lies within 0.53 |d| of E = p + (n_q q + n_r r + offset) / n_p. The
// plain scan's binary64 distance (products of two binary32 values, exact and
// never subnormal; three sums) lies within 3.01 * 2^-52 |n_p| (|p| + 2m + |c|)
// < 2^-31 |n_p| |d| of n_p E: it cannot be zero, nor NaN, so the point is
// certainly off the plane.
//
// Overflow is why |d| must stay below 2^109: rounding toward zero, or toward
// the infinity of the other sign, makes it the largest finite value rather
// than an infinity. For a cleared point the terms besides p are below 2^125,
// so a sum that overflowed would leave |d| above 2^126; and a NaN or
// infinite coordinate leaves d NaN or infinite. Neither is cleared.
//
// The lanes compare bytes: the top byte of a binary32 pattern without its
// sign is e' = its biased exponent halved, rounded down. A point is cleared
// when its distance's e'_d is at most 117 and
//     e'_d + 8 > T = max(e'_q, e'_r, e'_B + 8).
// Then e'_d >= e'_m - 7, so |d| >= 2^(2 e'_d - 127) > 2^-16 m, as
// m < 2^(2 e'_m - 125); likewise |d| > B; and e'_d <= 117 puts |d| below
// 2^109. A zero or subnormal |d| has e'_d = 0 and never passes, as T >= 8;
// under FPCR.AH a NaN's top byte keeps its sign and is above 117. A plane
// whose test is off has e'_B + 8 = 255. The test only ever clears points;
// the exact test decides the rest.
//
// Its binary32 products and sums may still fall below the normal range on
// extreme inputs where the plain scan's do not: the query then answers again
// plainly (status_flags.h).

constexpr double kUnitPrefilterNormalLimit = 0x1p128;   // the test is off unless 0 < |n_p| < 2^128
constexpr double kUnitPrefilterOffsetLimit = 0x1p124;   // and unless |c| < 2^124
constexpr double kUnitPrefilterCoefficientFloor = 0x1p-120;  // coefficients below it are zero
constexpr double kUnitPrefilterBoundSlope = 0x1p-16;    // B = 2^-16 |c| + 2^-118
constexpr double kUnitPrefilterBoundFloor = 0x1p-118;
constexpr uint8_t kPrefilterBoundOff = 255;  // e'_B + 8 on a plane whose test is off
// The top byte of every |d| below the cap, and of no other.
constexpr uint8_t kDistanceByteMax = (127 + kPrefilterCapExponent) / 2 - 1;
static_assert(kDistanceByteMax == 117);
// The 2^-16 of the test, in halved exponents.
constexpr uint8_t kDistanceByteBias = 8;
static_assert(kUnitPrefilterBoundSlope == 1.0 / (1 << (2 * kDistanceByteBias)), "B's slope is the test's 2^-16");

// ---------------------------------------------------------------------------
// Lemma E: the edge test.
//
// Take dP = RN(sP + offset) and dQ = RN(sQ + offset), the end points'
// distances in binary64; dQ is exactly the plain test's numerator before its
// sign flip. The kernels clear an edge when dP is finite and
//     RN(dQ * RN(dP - 2^-40 dQ)) > 0,
// or, the same, when that product is positive and finite (an infinite dP
// makes it infinite or NaN). RN stands for the host's rounding, in
// whichever direction.
// 2^-40 dQ is exact (a nonzero dQ is at least 2^-298 in magnitude), and each
// rounding keeps the sign of its exact result, a product that underflows
// to zero failing the test; so a cleared edge has dP and dQ nonzero with the
// same sign and |dP| > 2^-40 |dQ|. Then dQ is finite too, so sP, sQ and the
// offset all are, and the plain test cannot accept the edge:
// - sP = sQ: the plain test skips the edge.
// - Say dQ > 0 (the other sign mirrors it). If sP > sQ, then
//   t = RN(-dQ / RN(sP - sQ)) is negative, and never -0: projections of
//   finite binary32 data are multiples of 2^-298 below 2^259 in magnitude,
//   so the quotient stays far above the underflow threshold.
// - If sP < sQ, with d = sQ - sP > 0 exactly, the exact distances satisfy
//   dQ* - dP* = d and dP* > 0, so dQ* / d >= 1 + dP* / dQ* >= 1 + 2^-41;
//   three roundings of at most 2^-52 cannot bring t down to 1: t > 1.
// An infinite dP must take the division: with sP infinite and sQ finite,
// the plain t is -0 or +0, which the plain test accepts. NaN distances and
// zeros fail the ordered comparisons, and those edges take the division too.
//
// Lemma B: the band test, cheaper still: a vertex at a time rather than an edge.
// Take the distance d0 of the strip's first vertex. The band is the open
// interval (L, H) with L = |d0| 2^-20 and H = min(L 2^40, largest double),
// flipped to the side of d0. When both end distances of an edge lie in the
// band, they are nonzero, finite, of the same sign, and
// |dP| > L >= 2^-40 H > 2^-40 |dQ|: what the edge test establishes, so the
// same argument clears the edge. A NaN, infinite or zero d0 leaves the band
// empty, and a NaN distance is never in a band. Setting it up raises no
// flag: the comparisons are quiet, and a nonzero d0 is a multiple of 2^-298
// far below the overflow threshold, so the products are exact.

constexpr double kStripPrefilterRatio = 0x1p-40;  // Lemma E's 2^-40
constexpr double kStripBandLowScale = 0x1p-20;    // L = |d0| 2^-20
constexpr double kStripBandWidth = 0x1p40;        // H = L 2^40
constexpr double kStripBandCapLow = 0x1p983;      // L below it keeps L 2^40 finite
constexpr double kLargestDouble = __DBL_MAX__;
static_assert(kStripBandWidth * kStripPrefilterRatio == 1.0, "Lemma B needs L >= 2^-40 H, Lemma E's ratio");

// ---------------------------------------------------------------------------
// Lemma B32: the band in binary32 (the AVX-512 strip scan).
//
// It certifies that the binary64 distance d = RN(s + offset) the plain scan
// works with lies in the strip's band (L, H) of Lemma B, on d0's side, from
// the binary32 distance d' of Lemma P. There, with T = max(m, B),
// |d' - 2^16 D| + 2^-20 M' < T/2 for the exact distance D, and
// |d - D| <= 3 * 2^-52 M in any rounding direction. Take a = |d'|, with d' on the band's side:
// - a > max(T, L2) with L2 >= 2^17 L gives a >= T/2 + 2^16 L, so 2^16 |d|
//   > 2^16 L and d has d''s sign: d lies above the band's low end;
// - max(a, T) <= H2 with H2 <= (5/8) 2^16 H gives 2^16 |d| < a + T/2 <=
//   (3/2) max(a, T) < 2^16 H: d lies below the high end.
// Both tests are on bit patterns, so an infinite or NaN d' never passes,
// and neither does one on the other side (its sign bit stays set). A vertex
// in the band has finite coordinates; an edge with both ends in the band is
// cleared, by Lemma E.

constexpr double kBinary32BandLowScale = 0x1p17;            // L2 >= 2^17 L
constexpr double kBinary32BandHighScale = 0x1p16 * 0.625;    // H2 <= (5/8) 2^16 H
constexpr double kBinary32BandCapHigh = 0x1p200;             // H capped first: 2^16 H (5/8) overflows nothing
static_assert(kBinary32BandLowScale == 2.0 * kPrefilterScale && kBinary32BandHighScale == kPrefilterScale * 0.625,
              "Lemma B32 takes Lemma P's scale");

}  // namespace
}  // namespace brimvale
