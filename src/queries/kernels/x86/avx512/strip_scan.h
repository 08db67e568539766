// Strip scan, sixteen vertices a step. A binary32 band test (below) clears
// most steps without any binary64 work; the rest take the exact edge tests,
// with each vertex projected once in the plain scan's order and each lane
// testing one edge exactly as the plain scan does.
//
// The band test, a vertex at a time, on the binary32 distance of the point
// prefilter: Lemma B32 of bounds.h.
//
// Status flags. The band test raises nothing (exceptions suppressed). A
// step it clears raises, through two compares, the one flag the plain
// scan's arithmetic would beyond inexact: denormal operand for a subnormal
// coordinate. The exact tests run only on steps whose vertices, and the two
// before, all have finite, normal or zero coordinates, where they raise
// nothing beyond inexact whatever they compute; any other step is walked
// the plain way.
#pragma once

#include <immintrin.h>

#include <cstddef>
#include <cstdint>

#include "brimvale.h"
#include "geometry/positions.h"
#include "queries/kernels/bounds.h"
#include "queries/kernels/kernel_list.h"
#include "queries/kernels/page_bounds.h"
#include "queries/kernels/point_prefilter.h"
#include "queries/kernels/strip_prefilter.h"
#include "queries/kernels/x86/avx512/lane_helpers.h"
#include "queries/kernels/x86/avx512/steps.h"
#include "queries/plain_scans.h"
#include "queries/scan_plane.h"

namespace brimvale {
namespace {

constexpr int64_t kAvx512StripStep = 16;  // 384 bytes, six vectors
constexpr std::size_t kStripStepBytes = kAvx512StripStep * sizeof(TriVertex);
// Strips of fewer triangles (16 vertices) take the 256-bit kernel, whose
// steps are four vertices long.
constexpr int32_t kShortestAvx512Strip = 13;

// Binary32 bit patterns of the band's ends, for the test above.
struct Binary32Band {
    int32_t flip;  // the sign bit when the band lies below the plane
    int32_t low;   // max(B, L2)
    int32_t high;  // H2
};

inline int32_t FloatBits(float f) {
    int32_t bits = 0;
    __builtin_memcpy(&bits, &f, sizeof bits);
    return bits;
}

constexpr int32_t kInfinityBits = 0x7f800000;
constexpr int32_t kLargestFloatBits = 0x7f7fffff;
constexpr int32_t kSmallestNormalBits = 0x00800000;
constexpr double kLargestFloat = 0x1.fffffep127;
constexpr double kSmallestNormalFloat = 0x1p-126;

// The pattern of the least binary32 value >= x (x >= 0 or NaN, which gets
// infinity), computed without a flag beyond inexact in any rounding mode.
inline int32_t AtLeastAsBinary32(double x) {
    if (!__builtin_islessequal(x, kLargestFloat)) {
        return kInfinityBits;
    }
    if (__builtin_isless(x, kSmallestNormalFloat)) {
        return kSmallestNormalBits;
    }
    const auto f = static_cast<float>(x);
    return FloatBits(f) + (__builtin_isless(static_cast<double>(f), x) ? 1 : 0);
}

// The pattern of the greatest binary32 value <= y (y >= 0 or NaN, which
// gets zero), likewise.
inline int32_t AtMostAsBinary32(double y) {
    if (__builtin_isgreaterequal(y, kLargestFloat)) {
        return kLargestFloatBits;
    }
    if (!__builtin_isgreaterequal(y, kSmallestNormalFloat)) {
        return 0;
    }
    const auto f = static_cast<float>(y);
    return FloatBits(f) - (__builtin_isgreater(static_cast<double>(f), y) ? 1 : 0);
}

inline Binary32Band MakeBinary32Band(const StripBand& band, const PrefilterPlane& coarse) {
    // 2^16 H (5/8) overflows nothing: H is capped first.
    const double high =
        __builtin_isless(band.high, kBinary32BandCapHigh) ? band.high * kBinary32BandHighScale : kLargestFloat;
    const int32_t low = AtLeastAsBinary32(band.low * kBinary32BandLowScale);
    const int32_t bound = FloatBits(coarse.bound);  // a NaN pattern when the test is off
    return Binary32Band{__builtin_signbit(band.flip) ? INT32_MIN : 0, Greatest(low, bound), AtMostAsBinary32(high)};
}

// Where each float goes in the two-step deinterleave of eight vertices (three
// vectors a, b, c, one vertex per 24 bytes): first a|b and b|c into two
// vectors, then those into [x0..x7 | y0..y7] and [z0..z7 | -].
struct StripDeinterleave {
    __m512i from_ab, from_bc, xy, z;
};

inline StripDeinterleave MakeStripDeinterleave() {
    alignas(64) int32_t ab[16], bc[16], xy[16], z[16];
    for (int k = 0; k < 16; ++k) {
        bc[k] = 0;
        z[k] = 0;
    }
    // a|b holds vertices 0-4 and x5, y5: x0-x5, y0-y5, z0-z3.
    for (int v = 0; v < 6; ++v) {
        ab[v] = 6 * v;
        ab[6 + v] = 6 * v + 1;
    }
    for (int v = 0; v < 4; ++v) {
        ab[12 + v] = 6 * v + 2;
    }
    // b|c (floats 16-47): x6, x7, y6, y7, z4-z7.
    const int rest[8] = {36, 42, 37, 43, 26, 32, 38, 44};
    for (int k = 0; k < 8; ++k) {
        bc[k] = rest[k] - 16;
    }
    for (int v = 0; v < 6; ++v) {
        xy[v] = v;
        xy[8 + v] = 6 + v;
    }
    xy[6] = 16;
    xy[7] = 17;
    xy[14] = 18;
    xy[15] = 19;
    for (int v = 0; v < 4; ++v) {
        z[v] = 12 + v;
        z[4 + v] = 20 + v;
    }
    return StripDeinterleave{_mm512_load_si512(ab), _mm512_load_si512(bc), _mm512_load_si512(xy), _mm512_load_si512(z)};
}

// Positions of sixteen vertices: xy holds [x0..x7 | y0..y7] and
// [x8..x15 | y8..y15], z the z of each eight in its low half; x, y, z the
// three whole columns.
struct StripColumns {
    __m512 xy_low, z_low, xy_high, z_high;
    __m512 x, y, z;
};

constexpr unsigned kAllVertexLanes = 0xffff;

struct Avx512StripLanes {
    Avx512StripLanes(const ScanPlane& plane, const StripBand& band)
        : Avx512StripLanes(plane, MakePrefilterPlane(plane), band) {}

    Avx512StripLanes(const ScanPlane& plane, const PrefilterPlane& coarse, const StripBand& band)
        : Avx512StripLanes(plane, coarse, MakeBinary32Band(band, coarse)) {}

    Avx512StripLanes(const ScanPlane& plane, const PrefilterPlane& coarse, const Binary32Band& band)
        : order(MakeStripDeinterleave()),
          nx(_mm512_set1_pd(plane.nx)),
          ny(_mm512_set1_pd(plane.ny)),
          nz(_mm512_set1_pd(plane.nz)),
          offset(_mm512_set1_pd(plane.offset)),
          coarse_nx(_mm512_set1_ps(coarse.nx)),
          coarse_ny(_mm512_set1_ps(coarse.ny)),
          coarse_nz(_mm512_set1_ps(coarse.nz)),
          coarse_offset(_mm512_set1_ps(coarse.offset)),
          band_flip(_mm512_set1_epi32(band.flip)),
          band_low(_mm512_set1_epi32(band.low)),
          band_high(_mm512_set1_epi32(band.high)) {}

    struct Raw {
        __m512 r[6];
    };

    template <typename Loads = WholeLoads>
    static Raw Load(const TriVertex* v) {
        Raw raw;
        Loads::Get(FloatsAt(v), raw.r);
        KeepInRegisters(raw.r[0], raw.r[1], raw.r[2]);
        KeepInRegisters(raw.r[3], raw.r[4], raw.r[5]);
        return raw;
    }

    StripColumns Columns(const Raw& raw) const {
        const __m512 first_low = _mm512_permutex2var_ps(raw.r[0], order.from_ab, raw.r[1]);
        const __m512 then_low = _mm512_permutex2var_ps(raw.r[1], order.from_bc, raw.r[2]);
        const __m512 first_high = _mm512_permutex2var_ps(raw.r[3], order.from_ab, raw.r[4]);
        const __m512 then_high = _mm512_permutex2var_ps(raw.r[4], order.from_bc, raw.r[5]);
        StripColumns c;
        c.xy_low = _mm512_permutex2var_ps(first_low, order.xy, then_low);
        c.z_low = _mm512_permutex2var_ps(first_low, order.z, then_low);
        c.xy_high = _mm512_permutex2var_ps(first_high, order.xy, then_high);
        c.z_high = _mm512_permutex2var_ps(first_high, order.z, then_high);
        c.x = _mm512_shuffle_f32x4(c.xy_low, c.xy_high, 0b01000100);
        c.y = _mm512_shuffle_f32x4(c.xy_low, c.xy_high, 0b11101110);
        c.z = _mm512_shuffle_f32x4(c.z_low, c.z_high, 0b01000100);
        return c;
    }

    // A bit for each vertex whose binary64 distance certainly lies in the
    // band, raising no flag.
    __mmask16 InBand(const StripColumns& c) const {
        const __m512 distance = _mm512_add_round_ps(
            _mm512_add_round_ps(
                _mm512_add_round_ps(_mm512_mul_round_ps(coarse_nz, c.z, kSilentNearest),
                                    _mm512_mul_round_ps(coarse_ny, c.y, kSilentNearest), kSilentNearest),
                _mm512_mul_round_ps(coarse_nx, c.x, kSilentNearest), kSilentNearest),
            coarse_offset, kSilentNearest);
        const __m512i largest = LargestMagnitude(c.x, c.y, c.z);
        const __m512i oriented = _mm512_xor_si512(_mm512_castps_si512(distance), band_flip);
        const __mmask16 above_low = _mm512_cmpgt_epi32_mask(oriented, _mm512_max_epu32(largest, band_low));
        return _mm512_mask_cmple_epi32_mask(above_low, _mm512_max_epi32(oriented, largest), band_high);
    }

    static void RaiseDenormalFlagOf(const StripColumns& c, __mmask16 lanes) { RaiseDenormalFlag(c.x, c.y, c.z, lanes); }

    // Vertices whose coordinates could make the plain scan raise a flag
    // beyond inexact.
    static __mmask16 FlagRaising(const StripColumns& c) { return FlagRaisingLanes(c.x, c.y, c.z); }

    // Projections of eight vertices, in the plain scan's order.
    __m512d Project(__mmask8 k, __m256 x, __m256 y, __m256 z) const {
        return _mm512_maskz_add_pd(k,
                                   _mm512_maskz_add_pd(k, _mm512_maskz_mul_pd(k, nz, _mm512_maskz_cvtps_pd(k, z)),
                                                       _mm512_maskz_mul_pd(k, ny, _mm512_maskz_cvtps_pd(k, y))),
                                   _mm512_maskz_mul_pd(k, nx, _mm512_maskz_cvtps_pd(k, x)));
    }

    // Lanes k where the edge from P to Q crosses or ends on the plane.
    __mmask8 Crossings(__mmask8 k, __m512d sP, __m512d sQ) const {
        // dQ = sQ + offset is the plain numerator before its sign flip.
        const __m512d dQ = _mm512_maskz_add_pd(k, sQ, offset);
        const __m512d dP = _mm512_maskz_add_pd(k, sP, offset);
        // Lemma E (bounds.h) clears most lanes without a division.
        const __mmask8 finite =
            _mm512_mask_cmp_pd_mask(k, _mm512_abs_pd(dP), _mm512_set1_pd(kLargestDouble), _CMP_LE_OQ);
        const __m512d margin =
            _mm512_maskz_sub_pd(finite, dP, _mm512_maskz_mul_pd(finite, _mm512_set1_pd(kStripPrefilterRatio), dQ));
        const __mmask8 cleared =
            _mm512_mask_cmp_pd_mask(finite, _mm512_maskz_mul_pd(finite, dQ, margin), _mm512_setzero_pd(), _CMP_GT_OQ);
        const __mmask8 open = k & static_cast<__mmask8>(~cleared);
        if (open == 0) {
            return 0;
        }
        // Equal projections never count, and NaN counts as equal.
        const __mmask8 differ = _mm512_mask_cmp_pd_mask(open, sP, sQ, _CMP_NEQ_OQ);
        const __m512d t = _mm512_maskz_div_pd(
            differ, _mm512_castsi512_pd(_mm512_xor_si512(_mm512_castpd_si512(dQ), _mm512_set1_epi64(INT64_MIN))),
            _mm512_maskz_sub_pd(differ, sP, sQ));
        return _mm512_mask_cmp_pd_mask(_mm512_mask_cmp_pd_mask(differ, t, _mm512_setzero_pd(), _CMP_GE_OQ), t,
                                       _mm512_set1_pd(1.0), _CMP_LE_OQ);
    }

    // Whether an edge ending at one of vertices [lo, hi) of the step crosses,
    // for vertices whose coordinates, and the two before's, raise nothing.
    // `before` holds the projections of the two vertices before the step in
    // lanes 6 and 7.
    bool AnyEdgeCrosses(const StripColumns& c, __m512d before, unsigned lo, unsigned hi) const {
        const unsigned read = (1U << hi) - 1;
        return EdgesCross(ProjectStep(c, read), before, read & ~((1U << lo) - 1));
    }

    // Projections of vertices 0-7 and 8-15 of a step, of those in `read`.
    struct StepProjections {
        __m512d low, high;
    };

    StepProjections ProjectStep(const StripColumns& c, unsigned read) const {
        return StepProjections{Project(static_cast<__mmask8>(read), _mm512_castps512_ps256(c.xy_low),
                                       UpperHalf(c.xy_low), _mm512_castps512_ps256(c.z_low)),
                               Project(static_cast<__mmask8>(read >> 8), _mm512_castps512_ps256(c.xy_high),
                                       UpperHalf(c.xy_high), _mm512_castps512_ps256(c.z_high))};
    }

    // Whether Lemma E (bounds.h) clears every edge ending in the
    // step, from the distances of its vertices (low, high) and of the two
    // before it (lanes 6 and 7 of `before`). For finite distances only,
    // which then raise no flag beyond inexact here: the distances of finite
    // binary32 data are multiples of 2^-298 below 2^131, so no product
    // leaves the normal range.
    bool AllEdgesCleared(__m512d low, __m512d high, __m512d before) const {
        return (EdgesCleared(low, before) & EdgesCleared(high, low)) == 0xff;
    }

    // Lanes whose vertex closes two cleared edges: (m-1, m) and (m, m-2).
    __mmask8 EdgesCleared(__m512d now, __m512d earlier) const {
        const __m512i n = _mm512_castpd_si512(now);
        const __m512i e = _mm512_castpd_si512(earlier);
        const __m512d back_one = _mm512_castsi512_pd(_mm512_alignr_epi64(n, e, 7));
        const __m512d back_two = _mm512_castsi512_pd(_mm512_alignr_epi64(n, e, 6));
        const __m512d ratio = _mm512_set1_pd(kStripPrefilterRatio);
        const __m512d zero = _mm512_setzero_pd();
        const __mmask8 closing = _mm512_cmp_pd_mask(
            _mm512_mul_pd(now, _mm512_sub_pd(back_one, _mm512_mul_pd(ratio, now))), zero, _CMP_GT_OQ);
        return _mm512_mask_cmp_pd_mask(
            closing, _mm512_mul_pd(back_two, _mm512_sub_pd(now, _mm512_mul_pd(ratio, back_two))), zero, _CMP_GT_OQ);
    }

    // Whether an edge ending at a vertex in `tested` crosses; `before` holds
    // the projections of the two vertices before the step in lanes 6 and 7.
    bool EdgesCross(const StepProjections& p, __m512d before, unsigned tested) const {
        // Lane m of back_one holds vertex m-1, of back_two vertex m-2.
        const __m512d back_one_low =
            _mm512_castsi512_pd(_mm512_alignr_epi64(_mm512_castpd_si512(p.low), _mm512_castpd_si512(before), 7));
        const __m512d back_two_low =
            _mm512_castsi512_pd(_mm512_alignr_epi64(_mm512_castpd_si512(p.low), _mm512_castpd_si512(before), 6));
        const __m512d back_one_high =
            _mm512_castsi512_pd(_mm512_alignr_epi64(_mm512_castpd_si512(p.high), _mm512_castpd_si512(p.low), 7));
        const __m512d back_two_high =
            _mm512_castsi512_pd(_mm512_alignr_epi64(_mm512_castpd_si512(p.high), _mm512_castpd_si512(p.low), 6));
        const auto tested_low = static_cast<__mmask8>(tested);
        const auto tested_high = static_cast<__mmask8>(tested >> 8);
        return (Crossings(tested_low, back_one_low, p.low) | Crossings(tested_low, p.low, back_two_low) |
                Crossings(tested_high, back_one_high, p.high) | Crossings(tested_high, p.high, back_two_high)) != 0;
    }

    StripDeinterleave order;
    __m512d nx, ny, nz, offset;
    __m512 coarse_nx, coarse_ny, coarse_nz, coarse_offset;
    __m512i band_flip, band_low, band_high;
};

// Whether the coordinates of a vertex could raise a flag beyond inexact in
// the plain scan: a NaN, an infinity or a subnormal. Decided on the bits.
inline bool RaisesFlags(const TriVertex* vertex) {
    const Vec3 v = PositionAt(vertex);
    const float coordinates[3] = {v.x, v.y, v.z};
    bool raises = false;
    for (float f : coordinates) {
        const uint32_t exponent = static_cast<uint32_t>(FloatBits(f)) & 0x7f800000U;
        const uint32_t fraction = static_cast<uint32_t>(FloatBits(f)) & 0x007fffffU;
        raises |= exponent == 0x7f800000U || (exponent == 0 && fraction != 0);
    }
    return raises;
}

struct StripScan {
    const ScanPlane& plane;
    const Avx512StripLanes& lanes;
    const TriVertex* strip;
    int64_t vertices;
    // Bits 0 and 1: whether the two vertices before the next step are
    // certainly in the band (true before the strip's start, whose edges the
    // plain scan skips).
    unsigned before_in_band;

    double ProjectionOf(int64_t m) const {
        if (m < 0) {
            return __builtin_nan("");
        }
        const Vec3 v = PositionAt(strip + m);
        return ProjectZYX(plane, v.x, v.y, v.z);
    }

    // Edges ending at vertices [lo, hi) of the step at k, loaded into c (at
    // least up to vertex hi - 1).
    bool Step(const StripColumns& c, int64_t k, unsigned lo, unsigned hi) {
        const unsigned in_band = (unsigned{lanes.InBand(c)} << 2) | before_in_band;
        const unsigned cleared = in_band & (in_band >> 1) & (in_band >> 2);
        const unsigned tested = ((1U << hi) - 1) & ~((1U << lo) - 1);
        before_in_band = (in_band >> hi) & 3U;
        if ((tested & ~cleared) == 0) {
            Avx512StripLanes::RaiseDenormalFlagOf(c, static_cast<__mmask16>(tested));
            return false;
        }
        return Exact(c, k, lo, hi);
    }

    [[gnu::noinline]] bool Exact(const StripColumns& c, int64_t k, unsigned lo, unsigned hi) const {
        unsigned raising = unsigned{Avx512StripLanes::FlagRaising(c)} << 2;
        raising |= (k >= 2 && RaisesFlags(strip + (k - 2)) ? 1U : 0U) | (k >= 1 && RaisesFlags(strip + (k - 1)) ? 2U : 0U);
        // Vertices lo - 2 to hi - 1 take part in the edges tested.
        if ((raising & (((1U << (hi + 2)) - 1) & ~((1U << lo) - 1))) != 0) {
            StripHistory history{ProjectionOf(k + lo - 2), ProjectionOf(k + lo - 1)};
            return WalkStrip(plane, strip + k + lo, hi - lo, history);
        }
        const __m512d before =
            _mm512_mask_blend_pd(0x80, _mm512_set1_pd(ProjectionOf(k - 2)), _mm512_set1_pd(ProjectionOf(k - 1)));
        return lanes.AnyEdgeCrosses(c, before, lo, hi);
    }
};

// Vertex m, before the strip's start none.
inline bool RaisesFlags(const StripScan& scan, int64_t m) { return m >= 0 && RaisesFlags(scan.strip + m); }

template <bool kFar, typename Loads>
bool ScanStripInSteps(StripScan& scan, int64_t& exact_steps) {
    constexpr int64_t kStep = kAvx512StripStep;
    const char* last_byte = reinterpret_cast<const char*>(scan.strip + (scan.vertices - 1)) + (kPositionBytes - 1);
    const Avx512StripLanes& lanes = scan.lanes;
    int64_t k = 0;
    ExactRuns exact(kStep);
    while (k < scan.vertices) {
        // Steps load whole records; the plain scan reads only positions.
        StepPlace place = PlaceStep(scan.strip, k, scan.vertices, sizeof(TriVertex), 12, kStep);
        if (place.end != k + kStep) {
            PrefetchSeamAhead<kFar>(scan.strip + k, last_byte);
        }
        if (place.end <= k) {
            // Vertex k's host bytes run onto a page the plain scan has not
            // read yet: that vertex the plain way.
            StripHistory history{scan.ProjectionOf(k - 2), scan.ProjectionOf(k - 1)};
            if (WalkStrip(scan.plane, scan.strip + k, 1, history)) {
                return true;
            }
            scan.before_in_band = 0;
            k += 1;
            continue;
        }
        if (scan.before_in_band != 3U && place.start == k && k >= 2) {
            // Two vertices back, so that the band test sees them again.
            place = StepPlace{k - 2, k - 2 + kStep};
        }
        if (place.start < 0) {
            StripHistory history{scan.ProjectionOf(k - 2), scan.ProjectionOf(k - 1)};
            if (WalkStrip(scan.plane, scan.strip + k, place.end - k, history)) {
                return true;
            }
            scan.before_in_band = 0;
            k = place.end;
            continue;
        }
        if (place.start != k) {
            // Vertices before k were tested already and lie on pages read.
            scan.before_in_band = 0;
            if (scan.Step(lanes.Columns(Avx512StripLanes::Load(scan.strip + place.start)), place.start,
                          static_cast<unsigned>(k - place.start), kStep)) {
                return true;
            }
            k = place.end;
            continue;
        }
        // The whole steps on the pages vertex k's position is read from, with
        // no check each.
        const int64_t on_page =
            SpansBefore(scan.strip + k, kStripStepBytes, kStripStepBytes, ReadPagesEnd(scan.strip + k, kPositionBytes)) *
            kStep;
        const int64_t end = k + Least(on_page, (scan.vertices - k) / kStep * kStep);
        // As in the point scan, the step the hot loop stops at is loaded again.
        if (exact.Cover(k)) {
            // The exact tests straight away, each step's last projections
            // carried to the next, while no vertex could raise a flag.
            const int64_t stop = Least(end, exact.until);
            // An infinite offset would make every distance infinite.
            if (__builtin_isfinite(scan.plane.offset) && !RaisesFlags(scan, k - 2) && !RaisesFlags(scan, k - 1)) {
                __m512d before = _mm512_mask_blend_pd(0x80, _mm512_set1_pd(scan.ProjectionOf(k - 2)),
                                                      _mm512_set1_pd(scan.ProjectionOf(k - 1)));
                __m512d distances_before = _mm512_add_pd(before, lanes.offset);
                for (; k < stop; k += kStep) {
                    if (kFar) {
                        PrefetchFar<kStripStepBytes>(scan.strip + k, last_byte);
                    }
                    const StripColumns c = lanes.Columns(Avx512StripLanes::Load<Loads>(scan.strip + k));
                    if (Avx512StripLanes::FlagRaising(c) != 0) {
                        break;
                    }
                    const Avx512StripLanes::StepProjections projections = lanes.ProjectStep(c, kAllVertexLanes);
                    const __m512d distances_low = _mm512_add_pd(projections.low, lanes.offset);
                    const __m512d distances_high = _mm512_add_pd(projections.high, lanes.offset);
                    if (!lanes.AllEdgesCleared(distances_low, distances_high, distances_before) &&
                        lanes.EdgesCross(projections, before, kAllVertexLanes)) {
                        return true;
                    }
                    ++exact_steps;
                    before = projections.high;
                    distances_before = distances_high;
                }
            }
            scan.before_in_band = 0;
            if (k == stop && k >= kStep) {
                // The band bits of the last two vertices, for the step after.
                scan.before_in_band =
                    (unsigned{lanes.InBand(lanes.Columns(Avx512StripLanes::Load(scan.strip + k - kStep)))} >> 14) & 3U;
                exact.StoppedAt(k);
            }
            if (k < stop) {
                if (scan.Step(lanes.Columns(Avx512StripLanes::Load(scan.strip + k)), k, 0, kStep)) {
                    return true;
                }
                k += kStep;
            }
            continue;
        }
        if (scan.before_in_band == 3U) {
            for (; k < end; k += kStep) {
                if (kFar) {
                    PrefetchFar<kStripStepBytes>(scan.strip + k, last_byte);
                }
                const StripColumns c = lanes.Columns(Avx512StripLanes::Load<Loads>(scan.strip + k));
                if (lanes.InBand(c) != kAllVertexLanes) {
                    break;
                }
                Avx512StripLanes::RaiseDenormalFlagOf(c, kAllVertexLanes);
            }
            if (k == end) {
                continue;
            }
        }
        if (scan.Step(lanes.Columns(Avx512StripLanes::Load(scan.strip + k)), k, 0, kStep)) {
            return true;
        }
        exact.Failed(k);
        ++exact_steps;
        k += kStep;
    }
    return false;
}

bool ScanStripAvx512(const ScanPlane& plane, const TriVertex* strip, int32_t count) {
    if (count < kShortestAvx512Strip) {
        // Vectors of four vertices, or the plain walk out of line.
        return kernels::avx2::ScanStrip(plane, strip, count);
    }
    const int64_t vertices = StripVertexCount(count);
    const int64_t bytes = vertices * int64_t{sizeof(TriVertex)};
    if (bytes < kStreamFromBytes) {
        const Avx512StripLanes lanes(plane, MakeStripBand(plane, strip));
        StripScan scan{plane, lanes, strip, vertices, 3U};
        int64_t exact_steps = 0;
        return bytes < kFarPrefetchFromBytes ? ScanStripInSteps<false, WholeLoads>(scan, exact_steps)
                                             : ScanStripInSteps<true, WholeLoads>(scan, exact_steps);
    }
    // From DRAM the 256-bit kernel is the faster on strips, generic or
    // crowding the plane alike (0.85x this one's time on the latter).
    return kernels::avx2::ScanStrip(plane, strip, count);
}

}  // namespace
}  // namespace brimvale
