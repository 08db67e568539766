// The AVX-512 strip lanes, sixteen vertices a block. The binary32 band test
// of Lemma B32 (bounds.h) clears most blocks without any binary64 work; the
// rest take the exact edge tests, with each vertex projected once in the
// plain scan's order and each lane testing one edge exactly as the plain
// scan does.
//
// Status flags. The band test raises nothing itself; two quiet compares of
// each block's coordinates raise the flags that the plain scan's
// conversions raise on them (RaiseConversionFlags).
#pragma once

#include <immintrin.h>

#include <cstddef>
#include <cstdint>

#include "brimvale.h"
#include "geometry/positions.h"
#include "queries/kernels/bounds.h"
#include "queries/kernels/loop_options.h"
#include "queries/kernels/point_prefilter.h"
#include "queries/kernels/strip_prefilter.h"
#include "queries/kernels/x86/avx512/binary32_band.h"
#include "queries/kernels/x86/avx512/primitives.h"
#include "queries/plain_scans.h"
#include "queries/scan_plane.h"

namespace brimvale {
namespace {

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

struct Avx512StripLanes : SharedLoopDefaults, BandBitTests<16>, BroadcastPlanes {
    static constexpr int kBlock = kBlockVertices;  // 384 bytes, six vectors
    // A block moved back costs less than sixteen vertices the plain way.
    static constexpr bool kMovesBackAtSeams = true;
    static constexpr std::uintptr_t kPrefetchBytes = kAvx512PrefetchBytes;
    static constexpr int64_t kPrefetchFromBytes = kAvx512PrefetchFromBytes;
    // The position and 4 host bytes: with whole records, a third of the
    // page seams fell inside a record's host bytes, whose vertex then went
    // the plain way.
    static constexpr std::size_t kBytesLoadedPerRecord = 16;

    // Of vertices m .. m+15: their coordinates, lane k vertex m+k.
    struct Projections {
        Projections() = default;
        Projections(__m512 x_, __m512 y_, __m512 z_, unsigned in_band_) : x(x_), y(y_), z(z_), in_band(in_band_) {}
        // Member by member: copied as whole blocks, the band bits' slot was
        // loaded as a vector just after its integer store, which waits for
        // the store to leave the core.
        Projections(const Projections& other) : x(other.x), y(other.y), z(other.z), in_band(other.in_band) {}
        Projections& operator=(const Projections& other) {
            x = other.x;
            y = other.y;
            z = other.z;
            in_band = other.in_band;
            return *this;
        }

        __m512 x, y, z;
        unsigned in_band;  // a bit per vertex, as in Lemma B32 (bounds.h)
    };

    Avx512StripLanes(const ScanPlane& plane, const StripBand& band)
        : Avx512StripLanes(plane, MakePrefilterPlane(plane), band) {}

    Avx512StripLanes(const ScanPlane& plane, const PrefilterPlane& coarse, const StripBand& band)
        : Avx512StripLanes(plane, coarse, MakeBinary32Band(band, coarse)) {}

    Avx512StripLanes(const ScanPlane& plane, const PrefilterPlane& coarse, const Binary32Band& band)
        : BroadcastPlanes(plane, coarse),
          scalar_plane(plane),
          order(MakeStripDeinterleave()),
          band_flip(_mm512_set1_epi32(band.flip)),
          band_low(_mm512_set1_epi32(band.low)),
          band_high(_mm512_set1_epi32(band.high)) {}

    // The four host bytes after each position are loaded, only on pages the
    // plain scan reads, and discarded.
    Projections Project(const TriVertex* v) const {
        __m512 r[6];
        // 16 records of 6 floats; of the last, its first four
        LoadVectors<16 - 2>(FloatsAt(v), r);
        KeepInRegisters(r[0], r[1], r[2]);
        KeepInRegisters(r[3], r[4], r[5]);
        // x0-x5 y0-y5 z0-z3 | x6 x7 y6 y7 z4-z7, and the same of vertices 8-15
        const __m512 first_low = _mm512_permutex2var_ps(r[0], order.from_ab, r[1]);
        const __m512 then_low = _mm512_permutex2var_ps(r[1], order.from_bc, r[2]);
        const __m512 first_high = _mm512_permutex2var_ps(r[3], order.from_ab, r[4]);
        const __m512 then_high = _mm512_permutex2var_ps(r[4], order.from_bc, r[5]);
        const __m512 xy_low = _mm512_permutex2var_ps(first_low, order.xy, then_low);     // x0-x7 | y0-y7
        const __m512 z_low = _mm512_permutex2var_ps(first_low, order.z, then_low);       // z0-z7 | -
        const __m512 xy_high = _mm512_permutex2var_ps(first_high, order.xy, then_high);  // x8-x15 | y8-y15
        const __m512 z_high = _mm512_permutex2var_ps(first_high, order.z, then_high);    // z8-z15 | -
        const __m512 x = _mm512_shuffle_f32x4(xy_low, xy_high, 0b01000100);
        const __m512 y = _mm512_shuffle_f32x4(xy_low, xy_high, 0b11101110);
        const __m512 z = _mm512_shuffle_f32x4(z_low, z_high, 0b01000100);
        RaiseConversionFlags(x, y, z);
        return Projections{x, y, z, InBand(x, y, z)};
    }

    // A bit for each vertex whose binary64 distance certainly lies in the
    // band (Lemma B32), raising no flag.
    unsigned InBand(__m512 x, __m512 y, __m512 z) const {
        // d' = ((n'z z + n'y y) + n'x x) + o', in binary32, to nearest and silent
        const __m512 distance = _mm512_add_round_ps(
            _mm512_add_round_ps(_mm512_add_round_ps(_mm512_mul_round_ps(coarse_nz, z, kSilentNearest),
                                                    _mm512_mul_round_ps(coarse_ny, y, kSilentNearest), kSilentNearest),
                                _mm512_mul_round_ps(coarse_nx, x, kSilentNearest), kSilentNearest),
            coarse_offset, kSilentNearest);
        const __m512i largest = LargestMagnitude(x, y, z);                                    // m
        const __m512i oriented = _mm512_xor_si512(_mm512_castps_si512(distance), band_flip);  // d' on the band's side
        // a > max(m, B, L2) and max(a, m) <= H2, as signed patterns
        const __mmask16 above_low = _mm512_cmpgt_epi32_mask(oriented, _mm512_max_epu32(largest, band_low));
        return _mm512_mask_cmple_epi32_mask(above_low, _mm512_max_epi32(oriented, largest), band_high);
    }

    // Vertex m closes edge (m-1, m) and edge (m, m-2) of triangle m-2.
    bool AnyEdgeEndingHereCrosses(const Projections& before, const Projections& now) const {
        // s = (nz z + ny y) + nx x, in binary64: vertices 0-7, 8-15 and the
        // eight before them, of which the last two count
        const __m512d low =
            ProjectEight(_mm512_castps512_ps256(now.x), _mm512_castps512_ps256(now.y), _mm512_castps512_ps256(now.z));
        const __m512d high = ProjectEight(UpperHalf(now.x), UpperHalf(now.y), UpperHalf(now.z));
        const __m512d back = ProjectEight(UpperHalf(before.x), UpperHalf(before.y), UpperHalf(before.z));
        // d = s + offset
        const __m512d low_distances = _mm512_add_pd(low, offset);
        if ((EdgesCleared(low_distances, _mm512_add_pd(back, offset)) &
             EdgesCleared(_mm512_add_pd(high, offset), low_distances)) == 0xff) {
            return false;
        }
        return EdgesCross(low, back) || EdgesCross(high, low);
    }

    // s = (nz z + ny y) + nx x, in binary64, the plain order
    __m512d ProjectEight(__m256 x, __m256 y, __m256 z) const {
        return _mm512_add_pd(
            _mm512_add_pd(_mm512_mul_pd(nz, _mm512_cvtps_pd(z)), _mm512_mul_pd(ny, _mm512_cvtps_pd(y))),
            _mm512_mul_pd(nx, _mm512_cvtps_pd(x)));
    }

    // Lane m of the result holds vertex m - kBack of `now`; `earlier` holds
    // the eight vertices before `now`.
    template <int kBack>
    static __m512d Back(__m512d now, __m512d earlier) {
        return _mm512_castsi512_pd(
            _mm512_alignr_epi64(_mm512_castpd_si512(now), _mm512_castpd_si512(earlier), 8 - kBack));
    }

    // Lanes whose vertex closes two edges that Lemma E (bounds.h) clears:
    // (m-1, m) and (m, m-2), from the distances of eight vertices and of
    // the eight before them.
    static __mmask8 EdgesCleared(__m512d now, __m512d earlier) {
        return Cleared(Back<1>(now, earlier), now) & Cleared(now, Back<2>(now, earlier));
    }

    // Lemma E: dQ * (dP - 2^-40 dQ) positive and finite.
    static __mmask8 Cleared(__m512d dP, __m512d dQ) {
        // dQ * (dP - 2^-40 dQ)
        const __m512d product =
            _mm512_mul_pd(dQ, _mm512_sub_pd(dP, _mm512_mul_pd(_mm512_set1_pd(kStripPrefilterRatio), dQ)));
        const __mmask8 positive = _mm512_cmp_pd_mask(product, _mm512_setzero_pd(), _CMP_GT_OQ);          // > 0, ordered
        return _mm512_mask_cmp_pd_mask(positive, product, _mm512_set1_pd(__builtin_inf()), _CMP_LT_OQ);  // < infinity
    }

    // Whether an edge ending at one of eight vertices crosses, from their
    // projections and those of the eight before them.
    bool EdgesCross(__m512d now, __m512d earlier) const {
        return (Crossings(Back<1>(now, earlier), now) | Crossings(now, Back<2>(now, earlier))) != 0;
    }

    // Lanes where the edge from P to Q crosses or ends on the plane.
    __mmask8 Crossings(__m512d sP, __m512d sQ) const {
        // dQ = sQ + offset is the plain numerator before its sign flip.
        const __m512d dQ = _mm512_add_pd(sQ, offset);
        // Lemma E clears most lanes without a division.
        const auto open = static_cast<__mmask8>(~Cleared(_mm512_add_pd(sP, offset), dQ));
        if (open == 0) {
            return 0;
        }
        // islessgreater(sP, sQ): equal projections never count, and NaN counts as equal
        const __mmask8 differ = _mm512_mask_cmp_pd_mask(open, sP, sQ, _CMP_NEQ_OQ);
        // t = -(sQ + offset) / (sP - sQ), in those lanes only
        const __m512d t = _mm512_maskz_div_pd(
            differ, _mm512_castsi512_pd(_mm512_xor_si512(_mm512_castpd_si512(dQ), _mm512_set1_epi64(INT64_MIN))),
            _mm512_maskz_sub_pd(differ, sP, sQ));
        // 0 <= t <= 1, ordered (a NaN t fails)
        return _mm512_mask_cmp_pd_mask(_mm512_mask_cmp_pd_mask(differ, t, _mm512_setzero_pd(), _CMP_GE_OQ), t,
                                       _mm512_set1_pd(1.0), _CMP_LE_OQ);
    }

    // Only the last two vertices carry on to the plain walk.
    StripHistory HistoryOf(const Projections& projections) const {
        const __m128 x = _mm512_extractf32x4_ps(projections.x, 3);
        const __m128 y = _mm512_extractf32x4_ps(projections.y, 3);
        const __m128 z = _mm512_extractf32x4_ps(projections.z, 3);
        return StripHistory{ProjectZYX(scalar_plane, Lane<2>(x), Lane<2>(y), Lane<2>(z)),
                            ProjectZYX(scalar_plane, Lane<3>(x), Lane<3>(y), Lane<3>(z))};
    }

    template <int kLane>
    static float Lane(__m128 v) {
        return _mm_cvtss_f32(_mm_shuffle_ps(v, v, kLane));
    }

    // The coordinates of strip[k - 2] and strip[k - 1] in lanes 14 and 15,
    // NaN elsewhere and before the strip's start: as the plain walk's
    // history, a NaN projection.
    Projections ProjectionsBefore(const ScanPlane&, const TriVertex* strip, int64_t k) const {
        const float nan = __builtin_nanf("");
        if (k == 0) {
            // No vertex yet, and no band bit any test reads (ReachBackAtStart).
            const __m512 none = _mm512_set1_ps(nan);
            return Projections{none, none, none, 0};
        }
        const Vec3 before_previous = k >= 2 ? PositionAt(strip + (k - 2)) : Vec3{nan, nan, nan};
        const Vec3 previous = k >= 1 ? PositionAt(strip + (k - 1)) : Vec3{nan, nan, nan};
        const __m512 x = LastTwo(before_previous.x, previous.x);
        const __m512 y = LastTwo(before_previous.y, previous.y);
        const __m512 z = LastTwo(before_previous.z, previous.z);
        return Projections{x, y, z, InBand(x, y, z)};
    }

    static __m512 LastTwo(float before_previous, float previous) {
        const __m512 nan = _mm512_set1_ps(__builtin_nanf(""));
        return _mm512_mask_blend_ps(0x8000, _mm512_mask_blend_ps(0x4000, nan, _mm512_set1_ps(before_previous)),
                                    _mm512_set1_ps(previous));
    }

    ScanPlane scalar_plane;
    StripDeinterleave order;
    __m512i band_flip, band_low, band_high;
};

}  // namespace
}  // namespace brimvale
