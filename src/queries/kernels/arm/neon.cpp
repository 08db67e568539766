// The NEON kernel, for every aarch64 CPU: pairs of binary64 lanes, each
// doing exactly the plain scan's operations in its order, and a binary32
// prefilter four points a vector. Nothing here may fuse a multiply-add:
// GCC contracts a*b+c on aarch64 unless told not to, and the library's
// flags tell it (the disassembly check of the module proves it).
//
// Points: eight a block, from two structured loads that deinterleave four
// points each; the prefilter of point_prefilter.h on the patterns' high
// halves, then the exact test.
// Strips: four vertices a block, each projected once from a 16-byte load of
// its record; the band and edge prefilters of strip_prefilter.h, then each
// lane tests one edge as the plain scan does, its division included.
//
// Every comparison that may meet a NaN is an equality, which is quiet, or
// works on bit patterns: NaN inputs, NaN projections (a degenerate
// reference) and the NaN before a strip's first vertex raise no flag, as in
// the plain scans. What the lanes may still raise on rare inputs that the
// plain scan would not is caught on the way out (status_flags.h).
//
// The prefilter in the host's FPCR. point_prefilter.h's bound holds in
// every rounding direction; B, rounded in the host's direction too, is
// never below 2^-15 |o'| or 2^-119, which is all the bound asks of it. Under
// FPCR.FZ the plain scan's conversion to binary64 and the prefilter's
// products both take a subnormal coordinate as zero, so both test the same
// point; m, taken from the bit patterns, is if anything larger.
//
// The lanes hold n' and o' doubled, exactly, and test |d| > T: that is the
// test 2 |d'| > T on a plane scaled by 2^17 rather than 2^16, and with every
// term of the bound doubled but T the chain still closes:
// 0.41 m + 2^-18 |o'| + 2^-123 < max(m, B).
//
// They compare only the high 16 bits of the patterns (sign, exponent and
// seven fraction bits), eight points a vector: a high half of |d| above
// the greatest of those of |x|, |y|, |z| and B puts |d|'s pattern at or
// above that half plus one, times 2^16, which is above every one of the
// four patterns. So the test is |d| > T' for a T' >= T, which only clears
// fewer points (T' exceeds T by at most 2^-7 of it), and the cap works as
// before on the halves: a cleared point's T is below 2^109.
//
// Overflow is the one thing a direction changes: rounding toward zero, or
// toward the infinity of the other sign, makes it the largest finite value
// rather than an infinity, and a finite d far from the true distance could
// then clear a point on the plane. So the test is off for a point whose T
// reaches 2^109. Below that every coordinate is finite, the doubled
// products' magnitudes sum to at most 2^18 m < 2^127, and the first two sums
// stay below 2^128 - 2^104; only adding 2o' can overflow, and then the exact
// distance is above 2^127 (scaled), so clearing the point is right whatever
// d came out as.
#include <arm_neon.h>

#include <cstdint>
#include <cstring>

#include "brimvale.h"
#include "geometry/tri_plane.h"
#include "queries/kernels/block_scans.h"
#include "queries/kernels/point_prefilter.h"
#include "queries/kernels/strip_prefilter.h"
#include "queries/plain_scans.h"
#include "queries/scan_plane.h"

namespace brimvale {
namespace {

// The high 16 bits of a binary32 pattern, which the point prefilter compares.
constexpr uint16_t HighHalf(uint32_t bits) { return static_cast<uint16_t>(bits >> 16); }
constexpr uint16_t kCapHigh = HighHalf(uint32_t{kPrefilterCapBits});

template <typename Bits, typename Value>
inline Bits BitsOf(Value value) {
    static_assert(sizeof(Bits) == sizeof(Value));
    Bits bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

struct NeonPointLanes {
    static constexpr int kBlock = 8;  // 96 bytes, two structured loads
    static constexpr int kBlocksPerTurn = 2;

    explicit NeonPointLanes(const ScanPlane& plane) : NeonPointLanes(plane, MakePrefilterPlane(plane)) {}

    NeonPointLanes(const ScanPlane& plane, const PrefilterPlane& coarse)
        : nx(vdupq_n_f64(plane.nx)),
          ny(vdupq_n_f64(plane.ny)),
          nz(vdupq_n_f64(plane.nz)),
          offset(vdupq_n_f64(plane.offset)),
          coarse_nx(vdupq_n_f32(Doubled(coarse.nx, coarse))),
          coarse_ny(vdupq_n_f32(Doubled(coarse.ny, coarse))),
          coarse_nz(vdupq_n_f32(Doubled(coarse.nz, coarse))),
          coarse_negated_offset(vdupq_n_f32(-Doubled(coarse.offset, coarse))),
          coarse_bound(vdupq_n_u16(HighHalf(BitsOf<uint32_t>(coarse.bound)))) {}

    // Doubling is exact while the test is on (|o'| < 2^127); when it is off
    // the values are never used, and zeros raise nothing.
    static float Doubled(float value, const PrefilterPlane& coarse) {
        return BitsOf<uint32_t>(coarse.bound) == kPrefilterOffBits ? 0.0f : 2.0f * value;
    }

    // kAllLanes when the prefilter clears all 8 points, else 0.
    unsigned CertainlyOffLanes(const Vec3* points) const {
        const float32x4x3_t first = vld3q_f32(&points[0].x);
        const float32x4x3_t second = vld3q_f32(&points[4].x);
        // Capped, so that a T at or above the cap is never exceeded; below
        // it an infinite or NaN |d| is the cap, and the point far off.
        const uint16x8_t distance =
            vminq_u16(HighHalves(DistanceMagnitude(first), DistanceMagnitude(second)), vdupq_n_u16(kCapHigh));
        const uint16x8_t threshold = vmaxq_u16(
            vmaxq_u16(vmaxq_u16(MagnitudeHighHalves(first.val[0], second.val[0]),
                                MagnitudeHighHalves(first.val[1], second.val[1])),
                      MagnitudeHighHalves(first.val[2], second.val[2])),
            coarse_bound);
        return vminvq_u16(vcgtq_u16(distance, threshold)) != 0 ? kAllLanes : 0U;
    }

    static constexpr unsigned kAllLanes = (1U << kBlock) - 1;

    // |d| for 4 points. FABD rounds the difference s - (-2o') exactly as
    // the sum s + 2o' is rounded, in every direction, with the same flags,
    // and then only clears the sign bit (or, under FPCR.AH, leaves a NaN's,
    // whose pattern is above the cap all the same).
    float32x4_t DistanceMagnitude(float32x4x3_t c) const {
        return vabdq_f32(vaddq_f32(vaddq_f32(vmulq_f32(coarse_nz, c.val[2]), vmulq_f32(coarse_ny, c.val[1])),
                                   vmulq_f32(coarse_nx, c.val[0])),
                         coarse_negated_offset);
    }

    // The high 16 bits of 4 + 4 patterns: lanes 0-3 from a, 4-7 from b.
    static uint16x8_t HighHalves(float32x4_t a, float32x4_t b) {
        return vuzp2q_u16(vreinterpretq_u16_f32(a), vreinterpretq_u16_f32(b));
    }

    // The same of the magnitudes: an integer AND clears the sign bit, which
    // raises nothing and flushes nothing.
    static uint16x8_t MagnitudeHighHalves(float32x4_t a, float32x4_t b) {
        return vandq_u16(HighHalves(a, b), vdupq_n_u16(0x7fff));
    }

    // The exact test of 8 points.
    // Out of line, so that the prefilter keeps its registers in the hot loop.
    [[gnu::noinline]] bool AnyOnPlane(const Vec3* points) const {
        const uint64x2_t first = HitsIn(vld3q_f32(&points[0].x));
        const uint64x2_t second = HitsIn(vld3q_f32(&points[4].x));
        return vmaxvq_u32(vreinterpretq_u32_u64(vorrq_u64(first, second))) != 0;
    }

    // All ones in a lane of either half when one of its points is a hit.
    uint64x2_t HitsIn(float32x4x3_t c) const {
        const uint64x2_t low =
            Hits(vcvt_f64_f32(vget_low_f32(c.val[0])), vcvt_f64_f32(vget_low_f32(c.val[1])),
                 vcvt_f64_f32(vget_low_f32(c.val[2])));
        const uint64x2_t high =
            Hits(vcvt_high_f64_f32(c.val[0]), vcvt_high_f64_f32(c.val[1]), vcvt_high_f64_f32(c.val[2]));
        return vorrq_u64(low, high);
    }

    // All ones in a lane whose distance is zero or NaN. Both comparisons are
    // equalities, which are quiet: a NaN distance raises no flag.
    uint64x2_t Hits(float64x2_t x, float64x2_t y, float64x2_t z) const {
        const float64x2_t distance =
            vaddq_f64(vaddq_f64(vaddq_f64(vmulq_f64(nz, z), vmulq_f64(ny, y)), vmulq_f64(nx, x)), offset);
        return vornq_u64(vceqzq_f64(distance), vceqq_f64(distance, distance));
    }

    float64x2_t nx, ny, nz, offset;
    float32x4_t coarse_nx, coarse_ny, coarse_nz, coarse_negated_offset;
    uint16x8_t coarse_bound;  // B's high half, or one above every finite one when the test is off
};


struct NeonStripLanes {
    static constexpr int kBlock = 4;

    // Of vertices m .. m+3.
    struct Projections {
        float64x2_t early;  // m, m+1
        float64x2_t late;   // m+2, m+3
        unsigned in_band;   // a bit per vertex, as in strip_prefilter.h
    };

    NeonStripLanes(const ScanPlane& plane, const StripBand& band)
        : nx(vdupq_n_f64(plane.nx)),
          ny(vdupq_n_f64(plane.ny)),
          nz(vdupq_n_f64(plane.nz)),
          offset(vdupq_n_f64(plane.offset)),
          band_start(vdupq_n_u64(BandPatterns(band).start)),
          band_width(vdupq_n_u64(BandPatterns(band).width)) {}

    Projections Project(const TriVertex* v) const { return WithBand(ProjectPair(v), ProjectPair(v + 2)); }

    // 16 bytes from each record: its position, and 4 host bytes that are
    // read only on a page the plain scan reads, and never computed with.
    float64x2_t ProjectPair(const TriVertex* v) const {
        const float32x4_t first = vld1q_f32(&v[0].x);
        const float32x4_t second = vld1q_f32(&v[1].x);
        const float32x4_t xz = vtrn1q_f32(first, second);  // x0 x1 z0 z1
        const float32x4_t yh = vtrn2q_f32(first, second);  // y0 y1, host bytes
        return vaddq_f64(
            vaddq_f64(vmulq_f64(nz, vcvt_high_f64_f32(xz)), vmulq_f64(ny, vcvt_f64_f32(vget_low_f32(yh)))),
            vmulq_f64(nx, vcvt_f64_f32(vget_low_f32(xz))));
    }

    Projections WithBand(float64x2_t early, float64x2_t late) const {
        const uint32x4_t inside = vuzp1q_u32(vreinterpretq_u32_u64(InBand(early)), vreinterpretq_u32_u64(InBand(late)));
        const uint32x4_t lane_bits = {1, 2, 4, 8};
        return Projections{early, late, vaddvq_u32(vandq_u32(inside, lane_bits))};
    }

    // The band as one range of bit patterns: a distance lies in it when
    // its pattern minus `start` is below `width`, unsigned.
    struct BandRange {
        uint64_t start;
        uint64_t width;
    };

    // The band (L, H) on the side of the flip, as the patterns strictly
    // between those of L and H with that sign: patterns of one sign order
    // as the magnitudes do, the other sign's lie outside, and so do the
    // infinities and NaNs beyond a finite H. An empty band (L not below H,
    // a NaN L) is the empty range.
    static BandRange BandPatterns(const StripBand& band) {
        if (!__builtin_isless(band.low, band.high)) {
            return BandRange{0, 0};
        }
        const uint64_t low = BitsOf<uint64_t>(__builtin_copysign(band.low, band.flip));
        const uint64_t high = BitsOf<uint64_t>(__builtin_copysign(band.high, band.flip));
        return BandRange{low + 1, high - low - 1};
    }

    // So this takes exactly the distances the ordered comparisons would,
    // without their flag on a NaN.
    uint64x2_t InBand(float64x2_t projection) const {
        const uint64x2_t distance = vreinterpretq_u64_f64(vaddq_f64(projection, offset));
        return vcltq_u64(vsubq_u64(distance, band_start), band_width);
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

    // All ones in the lanes that strip_prefilter.h clears without a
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

    Projections ProjectionsOf(const StripHistory& history) const {
        const float64x2_t late = {history.before_previous, history.previous};
        return WithBand(vdupq_n_f64(0.0), late);
    }

    float64x2_t nx, ny, nz, offset;
    uint64x2_t band_start, band_width;  // BandRange
};

}  // namespace
}  // namespace brimvale

BRIMVALE_KERNEL_OF_LANES(NeonPointLanes, NeonStripLanes)
