// Point scan, four binary64 lanes with AVX2. Each lane does exactly the
// plain scan's operations in its order; nothing here may use FMA.
#include <immintrin.h>

#include "queries/block_scans.h"
#include "queries/point_prefilter.h"
#include "queries/point_scan.h"

namespace brimvale {
namespace {

struct Avx2PointLanes {
    static constexpr int kBlock = 8;  // 96 bytes, three vectors

    explicit Avx2PointLanes(const ScanPlane& plane) : Avx2PointLanes(plane, MakePrefilterPlane(plane)) {}

    Avx2PointLanes(const ScanPlane& plane, const PrefilterPlane& coarse)
        : nx(_mm256_set1_pd(plane.nx)),
          ny(_mm256_set1_pd(plane.ny)),
          nz(_mm256_set1_pd(plane.nz)),
          offset(_mm256_set1_pd(plane.offset)),
          coarse_nx(_mm256_set1_ps(coarse.nx)),
          coarse_ny(_mm256_set1_ps(coarse.ny)),
          coarse_nz(_mm256_set1_ps(coarse.nz)),
          coarse_offset(_mm256_set1_ps(coarse.offset)),
          coarse_bound(_mm256_set1_ps(coarse.bound)) {}

    // A bit for each of the 8 points the binary32 test of point_prefilter.h
    // clears.
    unsigned CertainlyOffLanes(const Vec3* points) const {
        const Columns c = Load(points);
        const __m256 magnitude = _mm256_castsi256_ps(_mm256_set1_epi32(0x7fffffff));
        const __m256 distance = _mm256_add_ps(
            _mm256_add_ps(_mm256_add_ps(_mm256_mul_ps(coarse_nz, c.z), _mm256_mul_ps(coarse_ny, c.y)),
                          _mm256_mul_ps(coarse_nx, c.x)),
            coarse_offset);
        // B last: a NaN bound must win the max.
        const __m256 threshold = _mm256_max_ps(
            _mm256_max_ps(_mm256_max_ps(_mm256_and_ps(c.x, magnitude), _mm256_and_ps(c.y, magnitude)),
                          _mm256_and_ps(c.z, magnitude)),
            coarse_bound);
        const __m256i doubled = _mm256_add_epi32(_mm256_castps_si256(_mm256_and_ps(distance, magnitude)),
                                                 _mm256_set1_epi32(kPrefilterDoubling));
        const __m256i off = _mm256_cmpgt_epi32(doubled, _mm256_castps_si256(threshold));
        return static_cast<unsigned>(_mm256_movemask_ps(_mm256_castsi256_ps(off)));
    }

    // The exact test of 8 points.
    // Out of line, so that the prefilter keeps its registers in the hot loop.
    [[gnu::noinline]] bool AnyOnPlane(const Vec3* points) const {
        const Columns c = Load(points);
        const __m256d low =
            Hits(_mm256_castps256_ps128(c.x), _mm256_castps256_ps128(c.y), _mm256_castps256_ps128(c.z));
        const __m256d high =
            Hits(_mm256_extractf128_ps(c.x, 1), _mm256_extractf128_ps(c.y, 1), _mm256_extractf128_ps(c.z, 1));
        return _mm256_movemask_pd(_mm256_or_pd(low, high)) != 0;
    }

    // All ones in a lane whose distance is zero or NaN.
    __m256d Hits(__m128 x, __m128 y, __m128 z) const {
        const __m256d distance = _mm256_add_pd(
            _mm256_add_pd(_mm256_add_pd(_mm256_mul_pd(nz, _mm256_cvtps_pd(z)), _mm256_mul_pd(ny, _mm256_cvtps_pd(y))),
                          _mm256_mul_pd(nx, _mm256_cvtps_pd(x))),
            offset);
        return _mm256_cmp_pd(distance, _mm256_setzero_pd(), _CMP_EQ_UQ);
    }

    // The coordinates of 8 points, each in its own vector: points 0-3 in
    // the low halves, 4-7 in the high halves.
    struct Columns {
        __m256 x, y, z;
    };

    static Columns Load(const Vec3* points) {
        const float* f = &points->x;
        const __m256 m0 = LoadHalves(f + 0, f + 12);  // x0 y0 z0 x1
        const __m256 m1 = LoadHalves(f + 4, f + 16);  // y1 z1 x2 y2
        const __m256 m2 = LoadHalves(f + 8, f + 20);  // z2 x3 y3 z3
        const __m256 xy23 = _mm256_shuffle_ps(m1, m2, _MM_SHUFFLE(2, 1, 3, 2));
        const __m256 yz01 = _mm256_shuffle_ps(m0, m1, _MM_SHUFFLE(1, 0, 2, 1));
        return Columns{_mm256_shuffle_ps(m0, xy23, _MM_SHUFFLE(2, 0, 3, 0)),
                       _mm256_shuffle_ps(yz01, xy23, _MM_SHUFFLE(3, 1, 2, 0)),
                       _mm256_shuffle_ps(yz01, m2, _MM_SHUFFLE(3, 0, 3, 1))};
    }

    static __m256 LoadHalves(const float* low, const float* high) {
        return _mm256_insertf128_ps(_mm256_castps128_ps256(_mm_loadu_ps(low)), _mm_loadu_ps(high), 1);
    }

    __m256d nx, ny, nz, offset;
    __m256 coarse_nx, coarse_ny, coarse_nz, coarse_offset, coarse_bound;
};

}  // namespace

bool ScanPointsAvx2(const ScanPlane& plane, const Vec3* points, int32_t count) {
    return ScanPointsInBlocks<Avx2PointLanes>(plane, points, count);
}

bool QueryPointsAvx2(const Tri* reference, const Vec3* points, int32_t count) {
    return QueryPointsWith<ScanPointsAvx2>(reference, points, count);
}

}  // namespace brimvale
