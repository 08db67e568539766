// Point lanes in 128-bit vectors: the binary32 prefilter four points at a
// time, and the exact test in two binary64 lanes, each doing exactly the
// plain scan's operations in its order. Only SSE2 operations; a kernel file
// including this may build them with a wider instruction set's encoding.
#pragma once

#include <emmintrin.h>

#include "brimvale.h"
#include "queries/point_prefilter.h"
#include "queries/scan_plane.h"

namespace brimvale {
// Internal linkage, for the same reason as in scan_plane.h.
namespace {

struct SsePointLanes {
    static constexpr int kBlock = 4;  // 48 bytes

    explicit SsePointLanes(const ScanPlane& plane) : SsePointLanes(plane, MakePrefilterPlane(plane)) {}

    SsePointLanes(const ScanPlane& plane, const PrefilterPlane& coarse)
        : nx(_mm_set1_pd(plane.nx)),
          ny(_mm_set1_pd(plane.ny)),
          nz(_mm_set1_pd(plane.nz)),
          offset(_mm_set1_pd(plane.offset)),
          coarse_nx(_mm_set1_ps(coarse.nx)),
          coarse_ny(_mm_set1_ps(coarse.ny)),
          coarse_nz(_mm_set1_ps(coarse.nz)),
          coarse_offset(_mm_set1_ps(coarse.offset)),
          coarse_bound(_mm_set1_ps(coarse.bound)) {}

    // A bit for each of the 4 points the binary32 test of point_prefilter.h
    // clears.
    unsigned CertainlyOffLanes(const Vec3* points) const {
        const Columns c = Load(points);
        const __m128 magnitude = _mm_castsi128_ps(_mm_set1_epi32(0x7fffffff));
        const __m128 distance = _mm_add_ps(
            _mm_add_ps(_mm_add_ps(_mm_mul_ps(coarse_nz, c.z), _mm_mul_ps(coarse_ny, c.y)), _mm_mul_ps(coarse_nx, c.x)),
            coarse_offset);
        // B last: a NaN bound must win the max.
        const __m128 threshold = _mm_max_ps(
            _mm_max_ps(_mm_max_ps(_mm_and_ps(c.x, magnitude), _mm_and_ps(c.y, magnitude)), _mm_and_ps(c.z, magnitude)),
            coarse_bound);
        const __m128i doubled =
            _mm_add_epi32(_mm_castps_si128(_mm_and_ps(distance, magnitude)), _mm_set1_epi32(kPrefilterDoubling));
        return static_cast<unsigned>(_mm_movemask_ps(_mm_castsi128_ps(_mm_cmpgt_epi32(doubled, _mm_castps_si128(threshold)))));
    }

    // The exact test of 4 points.
    // Out of line, so that the prefilter keeps its registers in the hot loop.
    [[gnu::noinline]] bool AnyOnPlane(const Vec3* points) const {
        const Columns c = Load(points);
        const __m128d low = Hits(c.x, c.y, c.z);
        const __m128d high = Hits(_mm_movehl_ps(c.x, c.x), _mm_movehl_ps(c.y, c.y), _mm_movehl_ps(c.z, c.z));
        return _mm_movemask_pd(_mm_or_pd(low, high)) != 0;
    }

    // All ones in a lane whose distance is zero or NaN; both predicates are quiet.
    __m128d Hits(__m128 x, __m128 y, __m128 z) const {
        const __m128d distance = _mm_add_pd(
            _mm_add_pd(_mm_add_pd(_mm_mul_pd(nz, _mm_cvtps_pd(z)), _mm_mul_pd(ny, _mm_cvtps_pd(y))),
                       _mm_mul_pd(nx, _mm_cvtps_pd(x))),
            offset);
        return _mm_or_pd(_mm_cmpeq_pd(distance, _mm_setzero_pd()), _mm_cmpunord_pd(distance, distance));
    }

    // The coordinates of 4 points, each in its own vector.
    struct Columns {
        __m128 x, y, z;
    };

    // Six overlapping loads, each within the block, leave every column one
    // shuffle away: loads are cheaper than shuffles, which compete with the
    // arithmetic.
    static Columns Load(const Vec3* points) {
        const float* f = &points->x;
        constexpr int kPickFirstAndLast = _MM_SHUFFLE(3, 0, 3, 0);
        return Columns{
            _mm_shuffle_ps(_mm_loadu_ps(f + 0), _mm_loadu_ps(f + 6), kPickFirstAndLast),  // x0 . . x1, x2 . . x3
            _mm_shuffle_ps(_mm_loadu_ps(f + 1), _mm_loadu_ps(f + 7), kPickFirstAndLast),  // y0 . . y1, y2 . . y3
            _mm_shuffle_ps(_mm_loadu_ps(f + 2), _mm_loadu_ps(f + 8), kPickFirstAndLast)};  // z0 . . z1, z2 . . z3
    }

    __m128d nx, ny, nz, offset;
    __m128 coarse_nx, coarse_ny, coarse_nz, coarse_offset, coarse_bound;
};

}  // namespace
}  // namespace brimvale
