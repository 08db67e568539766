// Point scan, two binary64 lanes with SSE2, the x86-64 baseline. Each lane
// does exactly the plain scan's operations in its order.
#include <emmintrin.h>

#include "queries/page_bounds.h"
#include "queries/point_scan.h"

namespace brimvale {
namespace {

constexpr int kBlock = 4;  // points per iteration: 48 bytes, three vectors
constexpr std::size_t kBlockBytes = kBlock * sizeof(Vec3);
constexpr std::size_t kPrefetchBytes = 2048;

struct PlaneLanes {
    __m128d nx, ny, nz, offset;
};

// Distances of two points; all ones in a lane where it is zero or NaN.
__m128d HitsOf(const PlaneLanes& plane, __m128 x, __m128 y, __m128 z) {
    const __m128d distance = _mm_add_pd(
        _mm_add_pd(_mm_add_pd(_mm_mul_pd(plane.nz, _mm_cvtps_pd(z)), _mm_mul_pd(plane.ny, _mm_cvtps_pd(y))),
                   _mm_mul_pd(plane.nx, _mm_cvtps_pd(x))),
        plane.offset);
    return _mm_or_pd(_mm_cmpeq_pd(distance, _mm_setzero_pd()), _mm_cmpunord_pd(distance, distance));
}

__m128 HighPair(__m128 v) { return _mm_movehl_ps(v, v); }

bool BlockHits(const PlaneLanes& plane, const Vec3* points) {
    const float* f = &points->x;
    const __m128 m0 = _mm_loadu_ps(f + 0);  // x0 y0 z0 x1
    const __m128 m1 = _mm_loadu_ps(f + 4);  // y1 z1 x2 y2
    const __m128 m2 = _mm_loadu_ps(f + 8);  // z2 x3 y3 z3
    const __m128 xy23 = _mm_shuffle_ps(m1, m2, _MM_SHUFFLE(2, 1, 3, 2));
    const __m128 yz01 = _mm_shuffle_ps(m0, m1, _MM_SHUFFLE(1, 0, 2, 1));
    const __m128 x = _mm_shuffle_ps(m0, xy23, _MM_SHUFFLE(2, 0, 3, 0));
    const __m128 y = _mm_shuffle_ps(yz01, xy23, _MM_SHUFFLE(3, 1, 2, 0));
    const __m128 z = _mm_shuffle_ps(yz01, m2, _MM_SHUFFLE(3, 0, 3, 1));
    const __m128d low = HitsOf(plane, x, y, z);
    const __m128d high = HitsOf(plane, HighPair(x), HighPair(y), HighPair(z));
    return _mm_movemask_pd(_mm_or_pd(low, high)) != 0;
}

}  // namespace

bool ScanPointsSse2(const ScanPlane& plane, const Vec3* points, int32_t count) {
    const PlaneLanes lanes{_mm_set1_pd(plane.nx), _mm_set1_pd(plane.ny), _mm_set1_pd(plane.nz),
                           _mm_set1_pd(plane.offset)};
    int64_t i = 0;  // 64-bit: i + kBlock never overflows
    for (; i + kBlock <= count; i += kBlock) {
        const Vec3* block = points + i;
        _mm_prefetch(reinterpret_cast<const char*>(block) + kPrefetchBytes, _MM_HINT_T0);
        const bool hit = OnOnePage(block, kBlockBytes) ? BlockHits(lanes, block)
                                                       : ScanPointsScalar(plane, block, kBlock);
        if (hit) {
            return true;
        }
    }
    return ScanPointsScalar(plane, points + i, static_cast<int32_t>(count - i));
}

}  // namespace brimvale
