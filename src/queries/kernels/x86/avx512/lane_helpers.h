// Vector helpers that the AVX-512 point and strip scans share.
// Compiled only into avx512.cpp, once for each AVX-512 kernel; internal
// linkage keeps each copy with its own instruction set (scan_plane.h).
#pragma once

#include <immintrin.h>

namespace brimvale {
namespace {

// The prefilter's roundings, fixed and silent; its bound holds in every
// rounding direction.
constexpr int kSilentNearest = _MM_FROUND_TO_NEAREST_INT | _MM_FROUND_NO_EXC;

// max(|x|, |y|, |z|) as bit patterns, raising no flag. A NaN's pattern
// exceeds every number's.
inline __m512i LargestMagnitude(__m512 x, __m512 y, __m512 z) {
#if defined(__AVX512DQ__)
    return _mm512_castps_si512(
        _mm512_range_round_ps(_mm512_range_round_ps(x, y, 0b1011, _MM_FROUND_NO_EXC), z, 0b1011, _MM_FROUND_NO_EXC));
#else
    const __m512i magnitude = _mm512_set1_epi32(0x7fffffff);
    return _mm512_max_epu32(_mm512_max_epu32(_mm512_and_si512(_mm512_castps_si512(x), magnitude),
                                             _mm512_and_si512(_mm512_castps_si512(y), magnitude)),
                            _mm512_and_si512(_mm512_castps_si512(z), magnitude));
#endif
}

// Lanes where one of x, y, z is a NaN, an infinity or a subnormal: the
// values that can make the plain scan raise a flag beyond inexact.
inline __mmask16 FlagRaisingLanes(__m512 x, __m512 y, __m512 z) {
#if defined(__AVX512DQ__)
    constexpr int kFlagRaisingClass = 0x01 | 0x08 | 0x10 | 0x20 | 0x80;  // VFPCLASS categories
    return _mm512_fpclass_ps_mask(x, kFlagRaisingClass) | _mm512_fpclass_ps_mask(y, kFlagRaisingClass) |
           _mm512_fpclass_ps_mask(z, kFlagRaisingClass);
#else
    // On the magnitudes' bit patterns: infinite or NaN at 0x7f800000 and
    // above; subnormal from 1 to 0x7fffff, where the pattern less one, which
    // takes zero to the top, lies below 0x7fffff.
    const __m512i magnitude = _mm512_set1_epi32(0x7fffffff);
    const __m512i one = _mm512_set1_epi32(1);
    const __m512i ax = _mm512_and_si512(_mm512_castps_si512(x), magnitude);
    const __m512i ay = _mm512_and_si512(_mm512_castps_si512(y), magnitude);
    const __m512i az = _mm512_and_si512(_mm512_castps_si512(z), magnitude);
    const __m512i largest = _mm512_max_epu32(_mm512_max_epu32(ax, ay), az);
    const __m512i least_less_one = _mm512_min_epu32(
        _mm512_min_epu32(_mm512_sub_epi32(ax, one), _mm512_sub_epi32(ay, one)), _mm512_sub_epi32(az, one));
    return _mm512_cmpge_epu32_mask(largest, _mm512_set1_epi32(0x7f800000)) |
           _mm512_cmplt_epu32_mask(least_less_one, _mm512_set1_epi32(0x7fffff));
#endif
}

// On finite x, y, z the one flag the plain scan's arithmetic raises beyond
// inexact: denormal operand, for a subnormal coordinate while DAZ is off.
// Two quiet compares of them raise exactly that (and, in lanes outside
// `lanes`, nothing); their results are kept only so they are not dropped.
inline void RaiseDenormalFlag(__m512 x, __m512 y, __m512 z, __mmask16 lanes) {
    const __mmask16 xy = _mm512_mask_cmp_ps_mask(lanes, x, y, _CMP_EQ_OQ);
    const __mmask16 zz = _mm512_mask_cmp_ps_mask(lanes, z, z, _CMP_EQ_OQ);
    asm volatile("" : : "k"(xy), "k"(zz));
}

// The upper eight floats of a vector.
inline __m256 UpperHalf(__m512 v) { return _mm256_castpd_ps(_mm512_extractf64x4_pd(_mm512_castps_pd(v), 1)); }

// Keeps GCC from loading a step's memory again into each permute that reads
// it (it costs up to 30 % here); clang keeps loaded vectors anyway.
inline void KeepInRegisters(__m512& a, __m512& b, __m512& c) {
#if defined(__clang__)
    (void)a;
    (void)b;
    (void)c;
#else
    asm("" : "+v"(a), "+v"(b), "+v"(c));
#endif
}

// How the hot loops load a step of N vectors. In cache, whole 512-bit
// loads are fastest. From DRAM, 512-bit loads that straddle two cache lines
// (as all do on an array 16 bytes off a line, the usual malloc alignment)
// read at 0.6x the speed of two 256-bit loads joined, measured here; so
// arrays past the L3 size take the halves.
struct WholeLoads {
    template <int N>
    static void Get(const float* f, __m512 (&r)[N]) {
        for (int j = 0; j < N; ++j) {
            r[j] = _mm512_loadu_ps(f + 16 * j);
        }
    }
};

struct HalfLoads {
    template <int N>
    static void Get(const float* f, __m512 (&r)[N]) {
        for (int j = 0; j < N; ++j) {
            r[j] = _mm512_castpd_ps(
                _mm512_insertf64x4(_mm512_castps_pd(_mm512_castps256_ps512(_mm256_loadu_ps(f + 16 * j))),
                                   _mm256_castps_pd(_mm256_loadu_ps(f + 16 * j + 8)), 1));
        }
    }
};

}  // namespace
}  // namespace brimvale
