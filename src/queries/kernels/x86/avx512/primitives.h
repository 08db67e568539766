// The AVX-512 primitives that the point and strip lanes share: loads, the
// prefilter's silent rounding, magnitudes and the denormal-operand flag.
// Compiled only into avx512.cpp, once for each AVX-512 kernel; internal
// linkage keeps each copy with its own instruction set (scan_plane.h).
#pragma once

#include <immintrin.h>

#include <cstdint>

#include "queries/bit_patterns.h"
#include "queries/kernels/point_prefilter.h"
#include "queries/scan_plane.h"

namespace brimvale {
namespace {

// The hot loops' prefetch (loop_options.h): none in the caches, where the
// wide blocks keep ahead of the hardware's prefetcher, and far ahead beyond.
constexpr std::uintptr_t kAvx512PrefetchBytes = 16384;
constexpr int64_t kAvx512PrefetchFromBytes = int64_t{1} << 20;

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

// The plane as both lanes test it, broadcast: in binary64 for the exact
// tests, and as Lemma P's scaled binary32 plane (point_prefilter.h) for the
// prefilters.
struct BroadcastPlanes {
    BroadcastPlanes(const ScanPlane& plane, const PrefilterPlane& coarse)
        : nx(_mm512_set1_pd(plane.nx)),
          ny(_mm512_set1_pd(plane.ny)),
          nz(_mm512_set1_pd(plane.nz)),
          offset(_mm512_set1_pd(plane.offset)),
          coarse_nx(_mm512_set1_ps(coarse.nx)),
          coarse_ny(_mm512_set1_ps(coarse.ny)),
          coarse_nz(_mm512_set1_ps(coarse.nz)),
          coarse_offset(_mm512_set1_ps(coarse.offset)) {}

    __m512d nx, ny, nz, offset;
    __m512 coarse_nx, coarse_ny, coarse_nz, coarse_offset;
};

// The prefilters run silently, but the plain scan's conversion of a
// subnormal coordinate raises denormal operand while DAZ is off, and a
// signalling NaN raises invalid. Two quiet compares of the coordinates
// raise exactly those; their results are kept only so they are not dropped.
inline void RaiseConversionFlags(__m512 x, __m512 y, __m512 z) {
    const __mmask16 xy = _mm512_cmp_ps_mask(x, y, _CMP_EQ_OQ);
    const __mmask16 zz = _mm512_cmp_ps_mask(z, z, _CMP_EQ_OQ);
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

// N vectors of floats from f, with unaligned whole 512-bit loads (in the
// caches the fastest). Of the last vector only the first kLastFloats floats
// are loaded: the others are masked off, and a masked-off float never
// faults.
template <int kLastFloats = 16, int N>
inline void LoadVectors(const float* f, __m512 (&r)[N]) {
    static_assert(kLastFloats > 0 && kLastFloats <= 16);
    for (int j = 0; j + 1 < N; ++j) {
        r[j] = _mm512_loadu_ps(f + 16 * j);
    }
    if constexpr (kLastFloats == 16) {
        r[N - 1] = _mm512_loadu_ps(f + 16 * (N - 1));
    } else {
        r[N - 1] = _mm512_maskz_loadu_ps(static_cast<__mmask16>((1U << kLastFloats) - 1), f + 16 * (N - 1));
    }
}

}  // namespace
}  // namespace brimvale
