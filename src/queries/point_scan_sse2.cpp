// Point scan, two binary64 lanes with SSE2, the x86-64 baseline. Each lane
// does exactly the plain scan's operations in its order.
#include <emmintrin.h>

#include "queries/block_scans.h"
#include "queries/point_prefilter.h"
#include "queries/point_scan.h"

namespace brimvale {
namespace {

struct Sse2PointLanes {
    static constexpr int kBlock = 4;  // 48 bytes, three vectors

    explicit Sse2PointLanes(const ScanPlane& plane) : Sse2PointLanes(plane, MakePrefilterPlane(plane)) {}

    Sse2PointLanes(const ScanPlane& plane, const PrefilterPlane& coarse)
        : nx(_mm_set1_pd(plane.nx)),
          ny(_mm_set1_pd(plane.ny)),
          nz(_mm_set1_pd(plane.nz)),
          offset(_mm_set1_pd(plane.offset)),
          coarse_nx(_mm_set1_ps(coarse.nx)),
          coarse_ny(_mm_set1_ps(coarse.ny)),
          coarse_nz(_mm_set1_ps(coarse.nz)),
          coarse_offset(_mm_set1_ps(coarse.offset)),
          scaled_norm(_mm_set1_ps(coarse.scaled_norm)),
          scaled_offset(_mm_set1_ps(coarse.scaled_offset)) {}

    // True when the binary32 test of point_prefilter.h clears all 4 points.
    bool AllCertainlyOff(__m128 x, __m128 y, __m128 z) const {
        const __m128 magnitude = _mm_castsi128_ps(_mm_set1_epi32(0x7fffffff));
        const __m128 distance = _mm_add_ps(
            _mm_add_ps(_mm_add_ps(_mm_mul_ps(coarse_nz, z), _mm_mul_ps(coarse_ny, y)), _mm_mul_ps(coarse_nx, x)),
            coarse_offset);
        const __m128 largest =
            _mm_max_ps(_mm_max_ps(_mm_and_ps(x, magnitude), _mm_and_ps(y, magnitude)), _mm_and_ps(z, magnitude));
        const __m128 threshold = _mm_add_ps(_mm_mul_ps(scaled_norm, largest), scaled_offset);
        // False for NaN, so such points go to the exact test.
        return _mm_movemask_ps(_mm_cmpgt_ps(_mm_and_ps(distance, magnitude), threshold)) == 0xf;
    }

    // All ones in a lane whose distance is zero or NaN; both predicates are quiet.
    __m128d Hits(__m128 x, __m128 y, __m128 z) const {
        const __m128d distance = _mm_add_pd(
            _mm_add_pd(_mm_add_pd(_mm_mul_pd(nz, _mm_cvtps_pd(z)), _mm_mul_pd(ny, _mm_cvtps_pd(y))),
                       _mm_mul_pd(nx, _mm_cvtps_pd(x))),
            offset);
        return _mm_or_pd(_mm_cmpeq_pd(distance, _mm_setzero_pd()), _mm_cmpunord_pd(distance, distance));
    }

    bool AnyOnPlane(const Vec3* points) const {
        const float* f = &points->x;
        const __m128 m0 = _mm_loadu_ps(f + 0);  // x0 y0 z0 x1
        const __m128 m1 = _mm_loadu_ps(f + 4);  // y1 z1 x2 y2
        const __m128 m2 = _mm_loadu_ps(f + 8);  // z2 x3 y3 z3
        const __m128 xy23 = _mm_shuffle_ps(m1, m2, _MM_SHUFFLE(2, 1, 3, 2));
        const __m128 yz01 = _mm_shuffle_ps(m0, m1, _MM_SHUFFLE(1, 0, 2, 1));
        const __m128 x = _mm_shuffle_ps(m0, xy23, _MM_SHUFFLE(2, 0, 3, 0));
        const __m128 y = _mm_shuffle_ps(yz01, xy23, _MM_SHUFFLE(3, 1, 2, 0));
        const __m128 z = _mm_shuffle_ps(yz01, m2, _MM_SHUFFLE(3, 0, 3, 1));
        if (AllCertainlyOff(x, y, z)) {
            return false;
        }
        const __m128d low = Hits(x, y, z);
        const __m128d high = Hits(_mm_movehl_ps(x, x), _mm_movehl_ps(y, y), _mm_movehl_ps(z, z));
        return _mm_movemask_pd(_mm_or_pd(low, high)) != 0;
    }

    __m128d nx, ny, nz, offset;
    __m128 coarse_nx, coarse_ny, coarse_nz, coarse_offset, scaled_norm, scaled_offset;
};

}  // namespace

bool ScanPointsSse2(const ScanPlane& plane, const Vec3* points, int32_t count) {
    return ScanPointsInBlocks<Sse2PointLanes>(plane, points, count);
}

}  // namespace brimvale
