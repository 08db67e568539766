// A strip's band (Lemma B of bounds.h), and the tests of lanes that keep a
// bit per vertex of it. The edge test of Lemma E is each lane file's own.
#pragma once

#include "brimvale.h"
#include "geometry/positions.h"
#include "queries/kernels/bounds.h"
#include "queries/scan_plane.h"

namespace brimvale {
// Internal linkage, for the same reason as in scan_plane.h.
namespace {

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
    const double low = __builtin_fabs(distance) * kStripBandLowScale;
    const double high = __builtin_isless(low, kStripBandCapLow) ? low * kStripBandWidth : kLargestDouble;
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

    static unsigned ReachBackAtStart() { return kAllVertices; }
    template <typename Projections>
    static unsigned ReachBackOf(const Projections& block) {
        return block.in_band | kBeforeLastTwo;
    }
    template <typename Projections>
    static bool AllInBand(const Projections& block, unsigned reach_back) {
        return (block.in_band & reach_back) == kAllVertices;
    }
    // Whether vertices `from` to kBlock - 1 all lie in the band.
    template <typename Projections>
    static bool AllInBandFrom(const Projections& block, int from) {
        return (block.in_band >> from) == (kAllVertices >> from);
    }
    template <typename Projections>
    static bool AllInBand(const Projections& block, const Projections& next, unsigned reach_back) {
        return (block.in_band & next.in_band & reach_back) == kAllVertices;
    }
};

}  // namespace
}  // namespace brimvale
