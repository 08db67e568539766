// The 256-bit kernel, four binary64 lanes with AVX2. Each lane does exactly
// the plain scan's operations in its order; nothing here may use FMA.
//
// Points: the binary32 prefilter eight points at a time, then the exact test
// of four points per vector. Strips: four triangles at a time; each vertex is
// projected once, and each lane then tests one edge as the plain scan does.
#include <immintrin.h>

#include <cstddef>

#include "brimvale.h"
#include "geometry/positions.h"
#include "queries/kernels/block_scans.h"
#include "queries/kernels/loop_options.h"
#include "queries/kernels/point_prefilter.h"
#include "queries/kernels/strip_prefilter.h"
#include "queries/plain_scans.h"
#include "queries/scan_plane.h"

namespace brimvale {
namespace {

struct Avx2PointLanes : SharedLoopDefaults {
    static constexpr int kBlock = 8;  // 96 bytes, three vectors
    static constexpr int kBlocksPerTurn = 2;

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

    // A bit for each of the 8 points the binary32 test of Lemma P (bounds.h)
    // clears.
    unsigned CertainlyOffLanes(const Vec3* points) const {
        const Columns c = Load(points);
        const __m256 magnitude = _mm256_castsi256_ps(_mm256_set1_epi32(0x7fffffff));  // clears the sign bit
        // d' = ((n'z z + n'y y) + n'x x) + o', in binary32
        const __m256 distance = _mm256_add_ps(
            _mm256_add_ps(_mm256_add_ps(_mm256_mul_ps(coarse_nz, c.z), _mm256_mul_ps(coarse_ny, c.y)),
                          _mm256_mul_ps(coarse_nx, c.x)),
            coarse_offset);
        // T = max(|x|, |y|, |z|, B), taken on bit patterns: a float max
        // would raise invalid for a quiet NaN.
        const __m256i threshold = _mm256_max_epi32(
            _mm256_max_epi32(_mm256_max_epi32(_mm256_castps_si256(_mm256_and_ps(c.x, magnitude)),
                                              _mm256_castps_si256(_mm256_and_ps(c.y, magnitude))),
                             _mm256_castps_si256(_mm256_and_ps(c.z, magnitude))),
            _mm256_castps_si256(coarse_bound));
        // bits(2 |d'|) = bits(|d'|) + 2^23, capped, so that a T at or above
        // the cap is never exceeded: the binary32 sums may have overflowed
        // to a finite value there.
        const __m256i doubled = _mm256_min_epi32(
            _mm256_add_epi32(_mm256_castps_si256(_mm256_and_ps(distance, magnitude)), _mm256_set1_epi32(kPrefilterDoubling)),
            _mm256_set1_epi32(kPrefilterCapBits));
        const __m256i off = _mm256_cmpgt_epi32(doubled, threshold);                 // 2 |d'| > T
        return static_cast<unsigned>(_mm256_movemask_ps(_mm256_castsi256_ps(off)));  // a bit per point
    }

    // The exact test of 8 points.
    // Out of line, so that the prefilter keeps its registers in the hot loop.
    [[gnu::noinline]] bool AnyOnPlane(const Vec3* points) const {
        const Columns c = Load(points);
        const __m256d low =  // points 0-3
            Hits(_mm256_castps256_ps128(c.x), _mm256_castps256_ps128(c.y), _mm256_castps256_ps128(c.z));
        const __m256d high =  // points 4-7
            Hits(_mm256_extractf128_ps(c.x, 1), _mm256_extractf128_ps(c.y, 1), _mm256_extractf128_ps(c.z, 1));
        return _mm256_movemask_pd(_mm256_or_pd(low, high)) != 0;  // any hit
    }

    // All ones in a lane whose distance is zero or NaN.
    __m256d Hits(__m128 x, __m128 y, __m128 z) const {
        // distance = ((nz z + ny y) + nx x) + offset, in binary64
        const __m256d distance = _mm256_add_pd(
            _mm256_add_pd(_mm256_add_pd(_mm256_mul_pd(nz, _mm256_cvtps_pd(z)), _mm256_mul_pd(ny, _mm256_cvtps_pd(y))),
                          _mm256_mul_pd(nx, _mm256_cvtps_pd(x))),
            offset);
        return _mm256_cmp_pd(distance, _mm256_setzero_pd(), _CMP_EQ_UQ);  // !islessgreater(distance, 0)
    }

    // The coordinates of 8 points, each in its own vector: points 0-3 in
    // the low halves, 4-7 in the high halves.
    struct Columns {
        __m256 x, y, z;
    };

    static Columns Load(const Vec3* points) {
        const float* f = FloatsAt(points);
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

struct Avx2StripLanes : SharedLoopDefaults, BandBitTests<4> {
    static constexpr int kBlock = kBlockVertices;
    static constexpr std::size_t kBytesLoadedPerRecord = 16;  // the position and 4 host bytes

    // Of vertices m .. m+3.
    struct Projections {
        __m256d projection;
        unsigned in_band;  // a bit per vertex, as in Lemma B (bounds.h)
    };

    Avx2StripLanes(const ScanPlane& plane, const StripBand& band)
        : nx(_mm256_set1_pd(plane.nx)),
          ny(_mm256_set1_pd(plane.ny)),
          nz(_mm256_set1_pd(plane.nz)),
          offset(_mm256_set1_pd(plane.offset)),
          band_low(_mm256_set1_pd(band.low)),
          band_high(_mm256_set1_pd(band.high)),
          band_flip(_mm256_set1_pd(band.flip)) {}

    // The fourth float of each load is host bytes, read only on a page the
    // plain scan reads, and discarded.
    Projections Project(const TriVertex* v) const {
        __m128 x = _mm_loadu_ps(FloatsAt(v));
        __m128 y = _mm_loadu_ps(FloatsAt(v + 1));
        __m128 z = _mm_loadu_ps(FloatsAt(v + 2));
        __m128 host = _mm_loadu_ps(FloatsAt(v + 3));
        _MM_TRANSPOSE4_PS(x, y, z, host);
        // s = (nz z + ny y) + nx x, in binary64
        return WithBand(
            _mm256_add_pd(_mm256_add_pd(_mm256_mul_pd(nz, _mm256_cvtps_pd(z)), _mm256_mul_pd(ny, _mm256_cvtps_pd(y))),
                          _mm256_mul_pd(nx, _mm256_cvtps_pd(x))));
    }

    Projections WithBand(__m256d projection) const {
        // d = s + offset, its sign flipped to the band's side
        const __m256d oriented = _mm256_xor_pd(_mm256_add_pd(projection, offset), band_flip);
        // L < d < H, ordered: false for a NaN
        const __m256d inside = _mm256_and_pd(_mm256_cmp_pd(oriented, band_low, _CMP_GT_OQ),
                                             _mm256_cmp_pd(oriented, band_high, _CMP_LT_OQ));
        return Projections{projection, static_cast<unsigned>(_mm256_movemask_pd(inside))};
    }

    // Vertex m closes edge (m-1, m) and edge (m, m-2) of triangle m-2.
    bool AnyEdgeEndingHereCrosses(const Projections& before, const Projections& now) const {
        const __m256d previous = before.projection;
        const __m256d current = now.projection;
        // Lane m of back_two holds vertex m-2, of back_one vertex m-1. Built
        // from 128-bit halves: a cross-lane permute is slow on some CPUs.
        const __m256d back_two =
            _mm256_insertf128_pd(_mm256_castpd128_pd256(_mm256_extractf128_pd(previous, 1)),
                                 _mm256_castpd256_pd128(current), 1);
        const __m256d back_one = _mm256_shuffle_pd(back_two, current, 0b0101);
        const __m256d distances = _mm256_add_pd(current, offset);  // d_m = s_m + offset
        // both edges of every m cleared: (d_m-1, d_m) and (d_m, d_m-2)
        if (_mm256_movemask_pd(_mm256_and_pd(CertainMisses(_mm256_add_pd(back_one, offset), distances),
                                             CertainMisses(distances, _mm256_add_pd(back_two, offset)))) == 0xf) {
            return false;
        }
        return _mm256_movemask_pd(_mm256_or_pd(Crossings(back_one, current), Crossings(current, back_two))) != 0;
    }

    // All ones in the lanes that Lemma E (bounds.h) clears without a division.
    static __m256d CertainMisses(__m256d dP, __m256d dQ) {
        const __m256d magnitude = _mm256_castsi256_pd(_mm256_set1_epi64x(0x7fffffffffffffff));
        // |dP| <= largest double
        const __m256d finite = _mm256_cmp_pd(_mm256_and_pd(dP, magnitude), _mm256_set1_pd(kLargestDouble), _CMP_LE_OQ);
        const __m256d margin = _mm256_sub_pd(dP, _mm256_mul_pd(_mm256_set1_pd(kStripPrefilterRatio), dQ));  // dP - 2^-40 dQ
        // finite && dQ * margin > 0
        return _mm256_and_pd(finite, _mm256_cmp_pd(_mm256_mul_pd(dQ, margin), _mm256_setzero_pd(), _CMP_GT_OQ));
    }

    // All ones in the lanes where the edge from P to Q crosses or ends on the plane.
    __m256d Crossings(__m256d sP, __m256d sQ) const {
        const __m256d one = _mm256_set1_pd(1.0);
        const __m256d differ = _mm256_cmp_pd(sP, sQ, _CMP_NEQ_OQ);  // false for NaN, as in the plain skip
        // A skipped lane computes (0 + offset) / (1 - 0): none of its
        // projections, whose difference may be infinity minus infinity,
        // enters the arithmetic, so it raises no flag the plain scan would not.
        const __m256d sQ_kept = _mm256_and_pd(differ, sQ);
        const __m256d denominator = _mm256_sub_pd(_mm256_blendv_pd(one, sP, differ), sQ_kept);  // sP - sQ
        const __m256d numerator = _mm256_xor_pd(_mm256_add_pd(sQ_kept, offset), _mm256_set1_pd(-0.0));  // -(sQ + offset)
        const __m256d t = _mm256_div_pd(numerator, denominator);  // t = -(sQ + offset) / (sP - sQ)
        const __m256d inside =                                    // 0 <= t <= 1
            _mm256_and_pd(_mm256_cmp_pd(t, _mm256_setzero_pd(), _CMP_GE_OQ), _mm256_cmp_pd(t, one, _CMP_LE_OQ));
        return _mm256_and_pd(differ, inside);
    }

    // Only the last two lanes carry on to the next block.
    static StripHistory HistoryOf(const Projections& projections) {
        const __m128d last_two = _mm256_extractf128_pd(projections.projection, 1);
        return StripHistory{_mm_cvtsd_f64(last_two), _mm_cvtsd_f64(_mm_unpackhi_pd(last_two, last_two))};
    }

    Projections ProjectionsBefore(const ScanPlane& plane, const TriVertex* strip, int64_t k) const {
        const StripHistory history = HistoryBefore(plane, strip, k);
        return WithBand(_mm256_setr_pd(0.0, 0.0, history.before_previous, history.previous));
    }

    __m256d nx, ny, nz, offset;
    __m256d band_low, band_high, band_flip;
};

}  // namespace
}  // namespace brimvale

BRIMVALE_KERNEL_OF_LANES(Avx2PointLanes, Avx2StripLanes)
