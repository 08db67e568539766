// The NEON point lanes: a binary32 prefilter that clears sixteen points a
// block, and the exact binary64 test of a block it cannot clear.
//
// Lemma N of bounds.h says why no point the prefilter clears lies on the
// plane.
#pragma once

#include <arm_neon.h>

#include <cstdint>

#include "brimvale.h"
#include "geometry/positions.h"
#include "queries/bit_patterns.h"
#include "queries/kernels/block_scans.h"
#include "queries/kernels/bounds.h"
#include "queries/kernels/loop_options.h"
#include "queries/scan_plane.h"

namespace brimvale {
namespace {

// The coordinate the prefilter takes unscaled: that of the normal's largest
// component.
enum class UnitAxis { kX, kY, kZ };

inline UnitAxis UnitAxisOf(const ScanPlane& plane) {
    const double x = __builtin_fabs(plane.nx);
    const double y = __builtin_fabs(plane.ny);
    const double z = __builtin_fabs(plane.nz);
    if (__builtin_isgreaterequal(x, y) && __builtin_isgreaterequal(x, z)) {
        return UnitAxis::kX;
    }
    return __builtin_isgreaterequal(y, z) ? UnitAxis::kY : UnitAxis::kZ;
}

// The plane divided by n_p, as the prefilter's lanes hold it.
struct UnitPrefilterPlane {
    float q, r;             // a, b
    float negated_offset;   // -c
    uint8_t bound;          // e'_B + 8, or 255 when the test is off
};

// The bits of a byte that are set when it is kDistanceByteBias or more, in every byte.
static_assert((kDistanceByteBias & (kDistanceByteBias - 1)) == 0, "a power of two");
constexpr uint64_t kShortfallTooLarge = 0x0101010101010101U * static_cast<uint8_t>(~(kDistanceByteBias - 1U));

// A quotient as a binary32 coefficient: rounded once more, or zero below
// 2^-120, never subnormal, so the conversion raises nothing but inexact.
inline float Coefficient(double quotient) {
    return __builtin_isless(__builtin_fabs(quotient), kUnitPrefilterCoefficientFloor) ? 0.0f
                                                                                      : static_cast<float>(quotient);
}

inline uint8_t HalvedExponentByte(float magnitude) { return static_cast<uint8_t>(BitsOf<uint32_t>(magnitude) >> 24); }

inline double NormalAlong(const ScanPlane& plane, int axis) {
    return axis == 0 ? plane.nx : axis == 1 ? plane.ny : plane.nz;
}

// p, q, r are indexes of x, y, z. Quiet comparisons, finite quotients well
// inside binary64's range: setting up raises no flag but inexact.
inline UnitPrefilterPlane MakeUnitPrefilterPlane(const ScanPlane& plane, int p, int q, int r) {
    const double n_p = NormalAlong(plane, p);
    const double n_q = NormalAlong(plane, q);
    const double n_r = NormalAlong(plane, r);
    const UnitPrefilterPlane off{0.0f, 0.0f, 0.0f, kPrefilterBoundOff};
    // No test for an n_p that is zero, NaN or infinite, nor for a NaN n_q or n_r.
    if (!__builtin_isgreater(__builtin_fabs(n_p), 0.0) ||
        !__builtin_isless(__builtin_fabs(n_p), kUnitPrefilterNormalLimit)) {
        return off;
    }
    const double c = plane.offset / n_p;
    const bool unit_ratios = __builtin_islessequal(__builtin_fabs(n_q), __builtin_fabs(n_p)) &&
                             __builtin_islessequal(__builtin_fabs(n_r), __builtin_fabs(n_p));
    if (!unit_ratios || !__builtin_isless(__builtin_fabs(c), kUnitPrefilterOffsetLimit)) {
        return off;
    }
    // B in binary64, above 2^-118 and below 2^109: its binary32 rounding, in
    // any direction, keeps at least its binade.
    const auto bound = static_cast<float>(__builtin_fabs(c) * kUnitPrefilterBoundSlope + kUnitPrefilterBoundFloor);
    return UnitPrefilterPlane{Coefficient(n_q / n_p), Coefficient(n_r / n_p), -Coefficient(c),
                              static_cast<uint8_t>(HalvedExponentByte(bound) + kDistanceByteBias)};
}

template <UnitAxis kUnit>
struct NeonPointLanes : SharedLoopDefaults {
    static constexpr int kBlock = 16;  // 192 bytes, four structured loads
    static constexpr int kBlocksPerTurn = 1;  // the 12 coordinate vectors fill the registers
    static constexpr unsigned kAllLanes = (1U << kBlock) - 1;
    // The indexes of p, q, r in a structured load's x, y, z.
    static constexpr int kP = static_cast<int>(kUnit);
    static constexpr int kQ = (kP + 1) % 3;
    static constexpr int kR = (kP + 2) % 3;

    explicit NeonPointLanes(const ScanPlane& plane)
        : NeonPointLanes(plane, MakeUnitPrefilterPlane(plane, kP, kQ, kR)) {}

    NeonPointLanes(const ScanPlane& plane, const UnitPrefilterPlane& coarse)
        : nx(vdupq_n_f64(plane.nx)),
          ny(vdupq_n_f64(plane.ny)),
          nz(vdupq_n_f64(plane.nz)),
          offset(vdupq_n_f64(plane.offset)),
          coarse_q(vdupq_n_f32(coarse.q)),
          coarse_r(vdupq_n_f32(coarse.r)),
          coarse_negated_offset(vdupq_n_f32(coarse.negated_offset)),
          coarse_bound(vdupq_n_u8(coarse.bound)) {}

    // kAllLanes when the prefilter clears all 16 points, else 0.
    unsigned CertainlyOffLanes(const Vec3* points) const {
        const float32x4x3_t a = vld3q_f32(FloatsAt(points));
        const float32x4x3_t b = vld3q_f32(FloatsAt(points + 4));
        const float32x4x3_t c = vld3q_f32(FloatsAt(points + 8));
        const float32x4x3_t d = vld3q_f32(FloatsAt(points + 12));
        // The four results can take consecutive registers, as a table
        // lookup needs: one lookup, where unzipping would take three.
        const uint8x16x4_t magnitudes = {{vreinterpretq_u8_f32(DistanceMagnitude(a)),
                                          vreinterpretq_u8_f32(DistanceMagnitude(b)),
                                          vreinterpretq_u8_f32(DistanceMagnitude(c)),
                                          vreinterpretq_u8_f32(DistanceMagnitude(d))}};
        const uint8x16_t distance = vqtbl4q_u8(magnitudes, kTopBytes);
        const uint8x16_t threshold =
            vmaxq_u8(vmaxq_u8(MagnitudeBytes<kQ>(a, b, c, d), MagnitudeBytes<kR>(a, b, c, d)), coarse_bound);
        // T - e'_d, saturated at zero, below kDistanceByteBias in every lane,
        // and no e'_d above the largest.
        const uint8x16_t shortfall = vorrq_u8(vqsubq_u8(threshold, distance),
                                              vcgtq_u8(distance, vdupq_n_u8(kDistanceByteMax)));
        const uint64_t pairs = vgetq_lane_u64(vreinterpretq_u64_u8(vpmaxq_u8(shortfall, shortfall)), 0);
        return (pairs & kShortfallTooLarge) == 0 ? kAllLanes : 0U;
    }

    // The indexes of the top bytes of four vectors' 16 patterns, in order.
    static constexpr uint8x16_t kTopBytes = {3, 7, 11, 15, 19, 23, 27, 31, 35, 39, 43, 47, 51, 55, 59, 63};

    // |d| for 4 points. FABD rounds the difference s - (-c) exactly as the
    // sum s + c is rounded, in every direction, with the same flags, and
    // then only clears the sign bit (or, under FPCR.AH, leaves a NaN's).
    float32x4_t DistanceMagnitude(float32x4x3_t group) const {
        const float32x4_t p_and_q = vaddq_f32(group.val[kP], vmulq_f32(coarse_q, group.val[kQ]));
        return vabdq_f32(vaddq_f32(p_and_q, vmulq_f32(coarse_r, group.val[kR])), coarse_negated_offset);
    }

    // The top bytes of 16 patterns, in point order, from the structured
    // loads' registers, which a table lookup could not take without moves.
    static uint8x16_t TopBytes(float32x4_t a, float32x4_t b, float32x4_t c, float32x4_t d) {
        const uint16x8_t first = vuzp2q_u16(vreinterpretq_u16_f32(a), vreinterpretq_u16_f32(b));
        const uint16x8_t second = vuzp2q_u16(vreinterpretq_u16_f32(c), vreinterpretq_u16_f32(d));
        return vuzp2q_u8(vreinterpretq_u8_u16(first), vreinterpretq_u8_u16(second));
    }

    // e' of one coordinate of the 16 points: an integer AND clears the sign
    // bit, which raises nothing and flushes nothing.
    template <int kAxis>
    static uint8x16_t MagnitudeBytes(float32x4x3_t a, float32x4x3_t b, float32x4x3_t c, float32x4x3_t d) {
        return vandq_u8(TopBytes(a.val[kAxis], b.val[kAxis], c.val[kAxis], d.val[kAxis]), vdupq_n_u8(0x7f));
    }

    // The exact test of 16 points.
    // Out of line, so that the prefilter keeps its registers in the hot loop.
    [[gnu::noinline]] bool AnyOnPlane(const Vec3* points) const {
        const uint64x2_t first =
            vorrq_u64(HitsIn(vld3q_f32(FloatsAt(points))), HitsIn(vld3q_f32(FloatsAt(points + 4))));
        const uint64x2_t second =
            vorrq_u64(HitsIn(vld3q_f32(FloatsAt(points + 8))), HitsIn(vld3q_f32(FloatsAt(points + 12))));
        const uint64x2_t hits = vorrq_u64(first, second);
        return vmaxvq_u32(vreinterpretq_u32_u64(hits)) != 0;
    }

    // All ones in a lane of either half when one of its points is a hit.
    uint64x2_t HitsIn(float32x4x3_t group) const {
        const uint64x2_t low =
            Hits(vcvt_f64_f32(vget_low_f32(group.val[0])), vcvt_f64_f32(vget_low_f32(group.val[1])),
                 vcvt_f64_f32(vget_low_f32(group.val[2])));
        const uint64x2_t high = Hits(vcvt_high_f64_f32(group.val[0]), vcvt_high_f64_f32(group.val[1]),
                                     vcvt_high_f64_f32(group.val[2]));
        return vorrq_u64(low, high);
    }

    // All ones in a lane whose distance is zero or NaN, in the plain scan's
    // operations and order. Both comparisons are equalities, which are
    // quiet: a NaN distance raises no flag.
    uint64x2_t Hits(float64x2_t x, float64x2_t y, float64x2_t z) const {
        const float64x2_t distance =
            vaddq_f64(vaddq_f64(vaddq_f64(vmulq_f64(nz, z), vmulq_f64(ny, y)), vmulq_f64(nx, x)), offset);
        return vornq_u64(vceqzq_f64(distance), vceqq_f64(distance, distance));
    }

    float64x2_t nx, ny, nz, offset;
    float32x4_t coarse_q, coarse_r, coarse_negated_offset;
    uint8x16_t coarse_bound;
};

// The point scan in blocks, with the lanes for this plane's unit axis.
inline bool ScanPointsNeon(const ScanPlane& plane, const Vec3* points, int32_t count) {
    switch (UnitAxisOf(plane)) {
        case UnitAxis::kX:
            return ScanPointsInBlocks<NeonPointLanes<UnitAxis::kX>>(plane, points, count);
        case UnitAxis::kY:
            return ScanPointsInBlocks<NeonPointLanes<UnitAxis::kY>>(plane, points, count);
        case UnitAxis::kZ:
            break;
    }
    return ScanPointsInBlocks<NeonPointLanes<UnitAxis::kZ>>(plane, points, count);
}

}  // namespace
}  // namespace brimvale
