// The AVX-512 point lanes, sixteen points a block: the binary32 prefilter of
// Lemma P (bounds.h) with every exception suppressed, then the exact test
// of eight points per vector. Each binary64 lane does exactly the plain
// scan's operations in its order; nothing here may use FMA.
//
// Status flags. The prefilter raises nothing itself; two quiet compares of
// each block's coordinates raise the flags that the plain scan's
// conversions raise on them (RaiseConversionFlags).
#pragma once

#include <immintrin.h>

#include <cstdint>

#include "brimvale.h"
#include "geometry/positions.h"
#include "queries/kernels/bounds.h"
#include "queries/kernels/loop_options.h"
#include "queries/kernels/point_prefilter.h"
#include "queries/kernels/x86/avx512/primitives.h"
#include "queries/scan_plane.h"

namespace brimvale {
namespace {

// Lane k holds point k's coordinate.
struct PointColumns {
    __m512 x, y, z;
};

// Where a float of the three loaded vectors goes: lanes 0-15 index the first
// source, 16-31 the second. Point k's x is float 3k of the 48.
struct Deinterleave {
    __m512i first_x, first_y, first_z, then_x, then_y, then_z;
};

inline Deinterleave MakeDeinterleave() {
    alignas(64) int32_t first[3][16];
    alignas(64) int32_t then[3][16];
    for (int axis = 0; axis < 3; ++axis) {
        for (int k = 0; k < 16; ++k) {
            const int at = 3 * k + axis;  // in floats 0-47
            // First from floats 0-31, then the rest from 32-47 (second source).
            first[axis][k] = at < 32 ? at : 0;
            then[axis][k] = at < 32 ? k : 16 + (at - 32);
        }
    }
    return Deinterleave{_mm512_load_si512(first[0]), _mm512_load_si512(first[1]), _mm512_load_si512(first[2]),
                        _mm512_load_si512(then[0]),  _mm512_load_si512(then[1]),  _mm512_load_si512(then[2])};
}

struct Avx512PointLanes : SharedLoopDefaults, BroadcastPlanes {
    static constexpr int kBlock = 16;  // 192 bytes, three vectors
    static constexpr int kBlocksPerTurn = 1;
    // A block moved back costs less than sixteen points the plain way.
    static constexpr bool kMovesBackAtSeams = true;
    static constexpr std::uintptr_t kPrefetchBytes = kAvx512PrefetchBytes;
    static constexpr int64_t kPrefetchFromBytes = kAvx512PrefetchFromBytes;
    static constexpr int64_t kExactRunTurns = 32;

    explicit Avx512PointLanes(const ScanPlane& plane) : Avx512PointLanes(plane, MakePrefilterPlane(plane)) {}

    Avx512PointLanes(const ScanPlane& plane, const PrefilterPlane& coarse)
        : BroadcastPlanes(plane, coarse),
          order(MakeDeinterleave()),
          coarse_bound(_mm512_set1_epi32(BitsOf<int32_t>(coarse.bound))) {}

    // A bit for each of the 16 points the binary32 test of Lemma P (bounds.h)
    // clears, raising only the flags of the plain scan's conversions.
    unsigned CertainlyOffLanes(const Vec3* points) const {
        const PointColumns c = Load(points);
        RaiseConversionFlags(c.x, c.y, c.z);
        // d' = ((n'z z + n'y y) + n'x x) + o', in binary32, to nearest and silent
        const __m512 distance = _mm512_add_round_ps(
            _mm512_add_round_ps(
                _mm512_add_round_ps(_mm512_mul_round_ps(coarse_nz, c.z, kSilentNearest),
                                    _mm512_mul_round_ps(coarse_ny, c.y, kSilentNearest), kSilentNearest),
                _mm512_mul_round_ps(coarse_nx, c.x, kSilentNearest), kSilentNearest),
            coarse_offset, kSilentNearest);
        // T = max(|x|, |y|, |z|, B) on bit patterns, so that the NaN pattern
        // of a plane whose test is off wins. Rounding to nearest, an overflow
        // is infinite: no cap is needed.
        const __m512i threshold = _mm512_max_epu32(LargestMagnitude(c.x, c.y, c.z), coarse_bound);
        // bits(2 |d'|) = bits(|d'|) + 2^23; an infinite or NaN |d'| turns negative
        const __m512i doubled =
            _mm512_add_epi32(_mm512_and_si512(_mm512_castps_si512(distance), _mm512_set1_epi32(0x7fffffff)),
                             _mm512_set1_epi32(kPrefilterDoubling));
        return _mm512_cmpgt_epi32_mask(doubled, threshold);  // 2 |d'| > T, signed
    }

    // The exact test of 16 points. Out of line, so that the prefilter keeps
    // its registers in the hot loop.
    [[gnu::noinline]] bool AnyOnPlane(const Vec3* points) const {
        const PointColumns c = Load(points);
        return (HitsOfEight(_mm512_castps512_ps256(c.x), _mm512_castps512_ps256(c.y), _mm512_castps512_ps256(c.z)) |
                HitsOfEight(UpperHalf(c.x), UpperHalf(c.y), UpperHalf(c.z))) != 0;
    }

    // A bit for each point whose distance is zero or NaN.
    __mmask8 HitsOfEight(__m256 x, __m256 y, __m256 z) const {
        // distance = ((nz z + ny y) + nx x) + offset, in binary64
        const __m512d distance = _mm512_add_pd(
            _mm512_add_pd(_mm512_add_pd(_mm512_mul_pd(nz, _mm512_cvtps_pd(z)), _mm512_mul_pd(ny, _mm512_cvtps_pd(y))),
                          _mm512_mul_pd(nx, _mm512_cvtps_pd(x))),
            offset);
        return _mm512_cmp_pd_mask(distance, _mm512_setzero_pd(), _CMP_EQ_UQ);  // !islessgreater(distance, 0)
    }

    PointColumns Load(const Vec3* points) const {
        __m512 r[3];
        LoadVectors(FloatsAt(points), r);
        KeepInRegisters(r[0], r[1], r[2]);
        return PointColumns{
            _mm512_permutex2var_ps(_mm512_permutex2var_ps(r[0], order.first_x, r[1]), order.then_x, r[2]),
            _mm512_permutex2var_ps(_mm512_permutex2var_ps(r[0], order.first_y, r[1]), order.then_y, r[2]),
            _mm512_permutex2var_ps(_mm512_permutex2var_ps(r[0], order.first_z, r[1]), order.then_z, r[2])};
    }

    Deinterleave order;
    __m512i coarse_bound;
};

}  // namespace
}  // namespace brimvale
