// The AVX-512 point scan, sixteen points a step. Each binary64 lane does
// exactly the plain scan's operations in its order; nothing here may use FMA.
//
// Status flags. The binary32 prefilter runs with every exception suppressed
// (embedded rounding), so it raises nothing. A step it clears whole holds
// only finite points, which the plain scan's arithmetic turns into nothing
// but inexact results and, under DAZ off, a denormal-operand flag for a
// subnormal coordinate; two quiet compares of the step's coordinates raise
// just that flag, exactly when the plain scan's conversions would. The exact test
// is masked to the points the plain scan reads: every point up to the first
// one whose coordinates could raise a flag (a NaN, an infinity or a
// subnormal), then that point alone, and so on, so that a flag comes only
// from a point the plain scan reaches.
#pragma once

#include <immintrin.h>

#include <cstddef>
#include <cstdint>

#include "brimvale.h"
#include "geometry/positions.h"
#include "queries/kernels/kernel_list.h"
#include "queries/kernels/page_bounds.h"
#include "queries/kernels/point_prefilter.h"
#include "queries/kernels/x86/avx512/lane_helpers.h"
#include "queries/kernels/x86/avx512/steps.h"
#include "queries/plain_scans.h"
#include "queries/scan_plane.h"

namespace brimvale {
namespace {

constexpr int kAvx512PointStep = 16;  // 192 bytes, three vectors
// Below this many points the plain loop is faster than setting up lanes.
constexpr int32_t kShortestAvx512PointScan = 16;
constexpr unsigned kAllPointLanes = 0xffff;
// From DRAM, unless points crowd the plane: then the exact tests bound this
// kernel and the 256-bit one alike, and this one is the faster (0.8x the
// time). The first kSampleRecords points of such an array tell which case it
// is: when more than one step in kComputeBoundShare took the exact test,
// this kernel keeps the rest.
constexpr int64_t kSampleRecords = int64_t{1} << 16;
constexpr int64_t kComputeBoundShare = 16;

inline bool ComputeBound(int64_t exact_steps, int64_t steps) { return exact_steps * kComputeBoundShare > steps; }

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

struct Avx512PointLanes {
    explicit Avx512PointLanes(const ScanPlane& plane) : Avx512PointLanes(plane, MakePrefilterPlane(plane)) {}

    Avx512PointLanes(const ScanPlane& plane, const PrefilterPlane& coarse)
        : order(MakeDeinterleave()),
          nx(_mm512_set1_pd(plane.nx)),
          ny(_mm512_set1_pd(plane.ny)),
          nz(_mm512_set1_pd(plane.nz)),
          offset(_mm512_set1_pd(plane.offset)),
          coarse_nx(_mm512_set1_ps(coarse.nx)),
          coarse_ny(_mm512_set1_ps(coarse.ny)),
          coarse_nz(_mm512_set1_ps(coarse.nz)),
          coarse_offset(_mm512_set1_ps(coarse.offset)),
          coarse_bound(_mm512_set1_epi32(BitsOf(coarse.bound))) {}

    static int32_t BitsOf(float f) {
        int32_t bits = 0;
        __builtin_memcpy(&bits, &f, sizeof bits);
        return bits;
    }

    // The raw floats of points [0, 16), as loaded.
    struct Raw {
        __m512 a, b, c;
    };

    template <typename Loads = WholeLoads>
    static Raw Load(const Vec3* points) {
        __m512 v[3];
        Loads::Get(FloatsAt(points), v);
        Raw r{v[0], v[1], v[2]};
        KeepInRegisters(r.a, r.b, r.c);
        return r;
    }

    PointColumns Columns(const Raw& r) const {
        return PointColumns{_mm512_permutex2var_ps(_mm512_permutex2var_ps(r.a, order.first_x, r.b), order.then_x, r.c),
                            _mm512_permutex2var_ps(_mm512_permutex2var_ps(r.a, order.first_y, r.b), order.then_y, r.c),
                            _mm512_permutex2var_ps(_mm512_permutex2var_ps(r.a, order.first_z, r.b), order.then_z, r.c)};
    }

    // A bit for each point the binary32 test of Lemma P (bounds.h) clears,
    // raising no flag.
    __mmask16 CertainlyOff(const PointColumns& c) const {
        const __m512 distance = _mm512_add_round_ps(
            _mm512_add_round_ps(
                _mm512_add_round_ps(_mm512_mul_round_ps(coarse_nz, c.z, kSilentNearest),
                                    _mm512_mul_round_ps(coarse_ny, c.y, kSilentNearest), kSilentNearest),
                _mm512_mul_round_ps(coarse_nx, c.x, kSilentNearest), kSilentNearest),
            coarse_offset, kSilentNearest);
        // max(|x|, |y|, |z|), then B as a bit pattern, so that the NaN
        // pattern of a test that is off wins.
        const __m512i threshold = _mm512_max_epu32(LargestMagnitude(c.x, c.y, c.z), coarse_bound);
        const __m512i doubled =
            _mm512_add_epi32(_mm512_and_si512(_mm512_castps_si512(distance), _mm512_set1_epi32(0x7fffffff)),
                             _mm512_set1_epi32(kPrefilterDoubling));
        return _mm512_cmpgt_epi32_mask(doubled, threshold);
    }

    // The one flag the plain scan raises on a step of finite points (inexact
    // aside): denormal operand, for a subnormal coordinate under DAZ off.
    static void RaiseDenormalFlagOf(const PointColumns& c) { RaiseDenormalFlag(c.x, c.y, c.z, kAllPointLanes); }

    // Points whose coordinates could make the plain scan raise a flag
    // beyond inexact.
    static __mmask16 FlagRaising(const PointColumns& c) { return FlagRaisingLanes(c.x, c.y, c.z); }

    // The exact test of the points in `lanes`, raising flags only for them.
    __mmask16 ExactHits(const PointColumns& c, __mmask16 lanes) const {
        const auto low = static_cast<__mmask8>(lanes);
        const auto high = static_cast<__mmask8>(lanes >> 8);
        const __mmask8 hits_low =
            HitsOfEight(low, _mm512_castps512_ps256(c.x), _mm512_castps512_ps256(c.y), _mm512_castps512_ps256(c.z));
        const __mmask8 hits_high = HitsOfEight(high, UpperHalf(c.x), UpperHalf(c.y), UpperHalf(c.z));
        return static_cast<__mmask16>(hits_low | (unsigned{hits_high} << 8));
    }

    // Distance zero or NaN, in the plain scan's order; quiet comparison.
    __mmask8 HitsOfEight(__mmask8 k, __m256 x, __m256 y, __m256 z) const {
        const __m512d distance = _mm512_maskz_add_pd(
            k,
            _mm512_maskz_add_pd(k,
                                _mm512_maskz_add_pd(k, _mm512_maskz_mul_pd(k, nz, _mm512_maskz_cvtps_pd(k, z)),
                                                    _mm512_maskz_mul_pd(k, ny, _mm512_maskz_cvtps_pd(k, y))),
                                _mm512_maskz_mul_pd(k, nx, _mm512_maskz_cvtps_pd(k, x))),
            offset);
        return _mm512_mask_cmp_pd_mask(k, distance, _mm512_setzero_pd(), _CMP_EQ_UQ);
    }

    // Whether a point in `lanes` lies on the plane, raising the flags the
    // plain scan raises on its way to the first such point. Points that
    // could raise a flag are tested one at a time, in order.
    [[gnu::noinline]] bool AnyOnPlane(const PointColumns& c, __mmask16 lanes) const {
        unsigned left = lanes;
        unsigned raising = FlagRaising(c) & left;
        while (raising != 0) {
            const unsigned first = raising & (0U - raising);
            const unsigned before = left & (first - 1);
            if ((before != 0 && ExactHits(c, static_cast<__mmask16>(before)) != 0) ||
                ExactHits(c, static_cast<__mmask16>(first)) != 0) {
                return true;
            }
            left &= ~(before | first);
            raising &= ~first;
        }
        return left != 0 && ExactHits(c, static_cast<__mmask16>(left)) != 0;
    }

    Deinterleave order;
    __m512d nx, ny, nz, offset;
    __m512 coarse_nx, coarse_ny, coarse_nz, coarse_offset;
    __m512i coarse_bound;
};

template <bool kFar, typename Loads>
bool ScanPointsInSteps(const Avx512PointLanes& lanes, const ScanPlane& plane, const Vec3* points, int64_t count,
                       int64_t& exact_steps) {
    constexpr int64_t kStep = kAvx512PointStep;
    constexpr std::size_t kStepBytes = kStep * sizeof(Vec3);
    const char* last_byte = reinterpret_cast<const char*>(points + count) - 1;
    int64_t i = 0;
    ExactRuns exact(kStep);
    while (i < count) {
        const StepPlace place = PlaceStep(points, i, count, sizeof(Vec3), sizeof(Vec3), kStep);
        if (place.end != i + kStep) {
            PrefetchSeamAhead<kFar>(points + i, last_byte);
        }
        if (place.start < 0) {
            // Near the start of an array that begins just before a seam.
            if (ScanPointsPlain(plane, points + i, static_cast<int32_t>(place.end - i))) {
                return true;
            }
            i = place.end;
            continue;
        }
        if (place.end != i + kStep) {
            // Points before i were tested already and lie on pages read.
            const auto fresh = static_cast<__mmask16>(kAllPointLanes & ~((1U << (i - place.start)) - 1));
            const PointColumns c = lanes.Columns(Avx512PointLanes::Load(points + place.start));
            if ((lanes.CertainlyOff(c) & fresh) != fresh) {
                if (lanes.AnyOnPlane(c, fresh)) {
                    return true;
                }
            } else {
                Avx512PointLanes::RaiseDenormalFlagOf(c);
            }
            i = place.end;
            continue;
        }
        // The whole steps on the pages point i is read from, with no check each.
        const int64_t on_page =
            SpansBefore(points + i, kStepBytes, kStepBytes, ReadPagesEnd(points + i, kPositionBytes)) * kStep;
        const int64_t end = i + Least(on_page, (count - i) / kStep * kStep);
        // The hot loops keep nothing for the step they stop at, which the
        // exact test outside them loads again: live across the call, its
        // columns would be stored on every turn.
        if (exact.Cover(i)) {
            const int64_t stop = Least(end, exact.until);
            for (; i < stop; i += kStep) {
                if (kFar) {
                    PrefetchFar<kStepBytes>(points + i, last_byte);
                }
                const PointColumns c = lanes.Columns(Avx512PointLanes::Load<Loads>(points + i));
                if (Avx512PointLanes::FlagRaising(c) != 0) {
                    break;
                }
                if (lanes.ExactHits(c, kAllPointLanes) != 0) {
                    return true;
                }
                ++exact_steps;
            }
            if (i < stop) {
                if (lanes.AnyOnPlane(lanes.Columns(Avx512PointLanes::Load(points + i)), kAllPointLanes)) {
                    return true;
                }
                i += kStep;
            }
            exact.StoppedAt(i);
            continue;
        }
        for (; i < end; i += kStep) {
            if (kFar) {
                PrefetchFar<kStepBytes>(points + i, last_byte);
            }
            const PointColumns c = lanes.Columns(Avx512PointLanes::Load<Loads>(points + i));
            if (lanes.CertainlyOff(c) != kAllPointLanes) {
                break;
            }
            Avx512PointLanes::RaiseDenormalFlagOf(c);
        }
        if (i < end) {
            if (lanes.AnyOnPlane(lanes.Columns(Avx512PointLanes::Load(points + i)), kAllPointLanes)) {
                return true;
            }
            exact.Failed(i);
            ++exact_steps;
            i += kStep;
        }
    }
    return false;
}

bool ScanPointsAvx512(const ScanPlane& plane, const Vec3* points, int32_t count) {
    if (count < kShortestAvx512PointScan) {
        return ScanPointsPlain(plane, points, count);
    }
    const Avx512PointLanes lanes(plane);
    int64_t exact_steps = 0;
    const int64_t bytes = int64_t{count} * int64_t{sizeof(Vec3)};
    if (bytes < kFarPrefetchFromBytes) {
        return ScanPointsInSteps<false, WholeLoads>(lanes, plane, points, count, exact_steps);
    }
    if (bytes < kStreamFromBytes) {
        return ScanPointsInSteps<true, WholeLoads>(lanes, plane, points, count, exact_steps);
    }
    // The first records tell which loop the rest takes (a part of an array
    // is scanned as a whole array is, so the parts answer as it does).
    if (ScanPointsInSteps<true, HalfLoads>(lanes, plane, points, kSampleRecords, exact_steps)) {
        return true;
    }
    const Vec3* rest = points + kSampleRecords;
    const int64_t left = count - kSampleRecords;
    return ComputeBound(exact_steps, kSampleRecords / kAvx512PointStep)
               ? ScanPointsInSteps<true, HalfLoads>(lanes, plane, rest, left, exact_steps)
               : kernels::avx2::ScanPoints(plane, rest, static_cast<int32_t>(left));
}

}  // namespace
}  // namespace brimvale
