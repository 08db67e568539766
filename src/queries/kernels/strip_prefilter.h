// When an edge can be cleared without its division.
//
// The edge test.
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
// The band test, cheaper still: a vertex at a time rather than an edge.
// Take the distance d0 of the strip's first vertex. The band is the open
// interval (L, H) with L = |d0| 2^-20 and H = min(L 2^40, largest double),
// flipped to the side of d0. When both end distances of an edge lie in the
// band, they are nonzero, finite, of the same sign, and
// |dP| > L >= 2^-40 H > 2^-40 |dQ|: what the edge test establishes, so the
// same argument clears the edge. A NaN, infinite or zero d0 leaves the band
// empty, and a NaN distance is never in a band. Setting it up raises no
// flag: the comparisons are quiet, and a nonzero d0 is a multiple of 2^-298
// far below the overflow threshold, so the products are exact.
#pragma once

#include "brimvale.h"
#include "geometry/positions.h"
#include "queries/scan_plane.h"

namespace brimvale {
// Internal linkage, for the same reason as in scan_plane.h.
namespace {

constexpr double kStripPrefilterRatio = 0x1p-40;
constexpr double kLargestDouble = __DBL_MAX__;

// A distance d lies in the band when low < (d with its sign bit xored by
// flip) < high.
struct StripBand {
    double low;
    double high;
    double flip;  // -0.0 when the band lies below the plane, else +0.0
};

inline StripBand MakeStripBand(const ScanPlane& plane, const TriVertex* strip) {
    const Vec3 first = PositionAt(strip);
    const double distance = ProjectZYX(plane, first.x, first.y, first.z) + plane.offset;
    const double low = __builtin_fabs(distance) * 0x1p-20;
    const double high = __builtin_isless(low, 0x1p983) ? low * 0x1p40 : kLargestDouble;
    return StripBand{low, high, __builtin_isless(distance, 0.0) ? -0.0 : 0.0};
}

// The band tests of lanes whose projections carry in_band, a bit per
// vertex of a block of kBlock, set when its distance lies in the band. The
// reach_back of a block is its bits with all but the last two set: the
// block after it must have those too.
template <int kBlock>
struct BandBitTests {
    static constexpr int kBlockVertices = kBlock;
    static constexpr unsigned kAllVertices = (1U << kBlock) - 1;
    static constexpr unsigned kBeforeLastTwo = (1U << (kBlock - 2)) - 1;

    template <typename Projections>
    static unsigned ReachBackOf(const Projections& block) {
        return block.in_band | kBeforeLastTwo;
    }
    template <typename Projections>
    static bool AllInBand(const Projections& block, unsigned reach_back) {
        return (block.in_band & reach_back) == kAllVertices;
    }
    template <typename Projections>
    static bool AllInBand(const Projections& block, const Projections& next, unsigned reach_back) {
        return (block.in_band & next.in_band & reach_back) == kAllVertices;
    }
};

}  // namespace
}  // namespace brimvale
