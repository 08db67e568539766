// The NEON strip lanes: four vertices a block, each projected once from a
// 16-byte load of its record; the band and edge prefilters of bounds.h
// (Lemmas B and E), then each lane tests one edge as the plain scan does, its
// division included.
#pragma once

#include <arm_neon.h>

#include <cstddef>
#include <cstdint>

#include "brimvale.h"
#include "geometry/positions.h"
#include "queries/bit_patterns.h"
#include "queries/kernels/loop_options.h"
#include "queries/kernels/strip_prefilter.h"
#include "queries/plain_scans.h"
#include "queries/scan_plane.h"

namespace brimvale {
namespace {

struct NeonStripLanes : SharedLoopDefaults {
    static constexpr int kBlock = 4;
    static constexpr std::size_t kBytesLoadedPerRecord = 16;  // the position and 4 host bytes

    // Of vertices m .. m+3.
    struct Projections {
        float64x2_t early;  // m, m+1
        float64x2_t late;   // m+2, m+3
        // Per vertex, the high word of its distance's pattern less the
        // band's start: in the band when below the band's width (BandRange).
        uint32x4_t band_places;
    };

    NeonStripLanes(const ScanPlane& plane, const StripBand& band)
        : nx(vdupq_n_f64(plane.nx)),
          ny(vdupq_n_f64(plane.ny)),
          nz(vdupq_n_f64(plane.nz)),
          offset(vdupq_n_f64(plane.offset)),
          band_start(vdupq_n_u64(uint64_t{BandPatterns(band).start} << 32)),
          band_width(BandPatterns(band).width) {}

    Projections Project(const TriVertex* v) const { return WithBand(ProjectPair(v), ProjectPair(v + 2)); }

    // 16 bytes from each record: its position, and 4 host bytes that are
    // read only on a page the plain scan reads, and never computed with.
    float64x2_t ProjectPair(const TriVertex* v) const {
        const float32x4_t first = vld1q_f32(FloatsAt(v));
        const float32x4_t second = vld1q_f32(FloatsAt(v + 1));
        const float32x4_t xz = vtrn1q_f32(first, second);  // x0 x1 z0 z1
        const float32x4_t yh = vtrn2q_f32(first, second);  // y0 y1, host bytes
        return vaddq_f64(
            vaddq_f64(vmulq_f64(nz, vcvt_high_f64_f32(xz)), vmulq_f64(ny, vcvt_f64_f32(vget_low_f32(yh)))),
            vmulq_f64(nx, vcvt_f64_f32(vget_low_f32(xz))));
    }

    // The band places of the four distances: a subtraction from each whole
    // pattern of the start in its high word, whose high word it keeps.
    Projections WithBand(float64x2_t early, float64x2_t late) const {
        const uint32x2_t early_places = vsubhn_u64(vreinterpretq_u64_f64(vaddq_f64(early, offset)), band_start);
        return Projections{early, late,
                           vsubhn_high_u64(early_places, vreinterpretq_u64_f64(vaddq_f64(late, offset)), band_start)};
    }

    // The band tests of Lemma B (bounds.h). reach_back is the width the
    // next blocks' places are tested against: zero, which no place is
    // below, when either of the two vertices before them lies outside the band.
    uint32_t ReachBackAtStart() const { return band_width; }
    uint32_t ReachBackOf(const Projections& block) const {
        return vmaxv_u32(vget_high_u32(block.band_places)) < band_width ? band_width : 0;
    }
    static bool AllInBand(const Projections& block, uint32_t reach_back) {
        return vmaxvq_u32(block.band_places) < reach_back;
    }
    static bool AllInBand(const Projections& block, const Projections& next, uint32_t reach_back) {
        return vmaxvq_u32(vmaxq_u32(block.band_places, next.band_places)) < reach_back;
    }

    // The band as one range of high words: a distance lies in it when the
    // high word of its pattern minus `start` is below `width`, unsigned.
    struct BandRange {
        uint32_t start;
        uint32_t width;
    };

    // The band (L, H) on the side of the flip, as the patterns of that sign
    // whose high word lies strictly between those of L and H: above L's
    // pattern, below H's. Patterns of one sign order as the magnitudes do,
    // the other sign's lie outside, and so do the infinities and NaNs beyond
    // a finite H. So this takes only distances the ordered comparisons
    // would (the band loses at most 2^-20 of itself at each end), without
    // their flag on a NaN. An empty band (L not below H, a NaN L) is the
    // empty range.
    static BandRange BandPatterns(const StripBand& band) {
        if (!__builtin_isless(band.low, band.high)) {
            return BandRange{0, 0};
        }
        const auto low = static_cast<uint32_t>(BitsOf<uint64_t>(__builtin_copysign(band.low, band.flip)) >> 32);
        const auto high = static_cast<uint32_t>(BitsOf<uint64_t>(__builtin_copysign(band.high, band.flip)) >> 32);
        return high > low + 1 ? BandRange{low + 1, high - low - 1} : BandRange{0, 0};
    }

    // Vertex m closes edge (m-1, m) and edge (m, m-2) of triangle m-2.
    bool AnyEdgeEndingHereCrosses(const Projections& before, const Projections& now) const {
        // For each vertex of a pair, the one before it and the one before that.
        const float64x2_t early_back_one = vextq_f64(before.late, now.early, 1);
        const float64x2_t early_back_two = before.late;
        const float64x2_t late_back_one = vextq_f64(now.early, now.late, 1);
        const float64x2_t late_back_two = now.early;
        const float64x2_t early_distances = vaddq_f64(now.early, offset);
        const float64x2_t late_distances = vaddq_f64(now.late, offset);
        const uint64x2_t misses = vandq_u64(
            vandq_u64(CertainMisses(vaddq_f64(early_back_one, offset), early_distances),
                      CertainMisses(early_distances, vaddq_f64(early_back_two, offset))),
            vandq_u64(CertainMisses(vaddq_f64(late_back_one, offset), late_distances),
                      CertainMisses(late_distances, vaddq_f64(late_back_two, offset))));
        if (vminvq_u32(vreinterpretq_u32_u64(misses)) != 0) {
            return false;
        }
        const uint64x2_t crossings =
            vorrq_u64(vorrq_u64(Crossings(early_back_one, now.early), Crossings(now.early, early_back_two)),
                      vorrq_u64(Crossings(late_back_one, now.late), Crossings(now.late, late_back_two)));
        return vmaxvq_u32(vreinterpretq_u32_u64(crossings)) != 0;
    }

    // All ones in the lanes that Lemma E (bounds.h) clears without a
    // division. Finiteness and the sign are read from bit patterns; a
    // product with a NaN pattern that passes is an edge with a NaN end,
    // which the plain test skips, so clearing it changes no answer.
    static uint64x2_t CertainMisses(float64x2_t dP, float64x2_t dQ) {
        const uint64x2_t finite = vcltq_u64(vshlq_n_u64(vreinterpretq_u64_f64(dP), 1),
                                            vdupq_n_u64(0xffe0000000000000U));  // |dP| <= largest double
        const float64x2_t margin = vsubq_f64(dP, vmulq_f64(vdupq_n_f64(kStripPrefilterRatio), dQ));
        return vandq_u64(finite, vcgtzq_s64(vreinterpretq_s64_f64(vmulq_f64(dQ, margin))));
    }

    // All ones in the lanes where the edge from P to Q crosses or ends on the plane.
    uint64x2_t Crossings(float64x2_t sP, float64x2_t sQ) const {
        const float64x2_t one = vdupq_n_f64(1.0);
        // Ordered and unequal, false for NaN as in the plain skip.
        const uint64x2_t differ = vbicq_u64(vandq_u64(vceqq_f64(sP, sP), vceqq_f64(sQ, sQ)), vceqq_f64(sP, sQ));
        // A skipped lane divides by one, so it raises no flag the plain scan would not.
        const float64x2_t denominator = vbslq_f64(differ, vsubq_f64(sP, sQ), one);
        const float64x2_t t = vdivq_f64(vnegq_f64(vaddq_f64(sQ, offset)), denominator);
        // 0 <= t <= 1 on t's pattern, as edge_crossing.h decides it.
        const uint64x2_t bits = vreinterpretq_u64_f64(t);
        const uint64x2_t inside =
            vorrq_u64(vceqzq_u64(vshlq_n_u64(bits, 1)), vcleq_u64(bits, vreinterpretq_u64_f64(one)));
        return vandq_u64(differ, inside);
    }

    // Only the last two lanes carry on to the next block.
    static StripHistory HistoryOf(const Projections& projections) {
        return StripHistory{vgetq_lane_f64(projections.late, 0), vgetq_lane_f64(projections.late, 1)};
    }

    Projections ProjectionsBefore(const ScanPlane& plane, const TriVertex* strip, int64_t k) const {
        const StripHistory history = HistoryBefore(plane, strip, k);
        const float64x2_t late = {history.before_previous, history.previous};
        return WithBand(vdupq_n_f64(0.0), late);
    }

    float64x2_t nx, ny, nz, offset;
    uint64x2_t band_start;  // BandRange's, in the high word
    uint32_t band_width;
};

}  // namespace
}  // namespace brimvale
