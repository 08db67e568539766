// Strip scan, four triangles at a time with AVX2. Each vertex is projected
// once, with exactly the plain scan's operations in its order; each lane then
// tests one edge exactly as the plain scan does. Nothing here may use FMA.
#include <immintrin.h>

#include "queries/block_scans.h"
#include "queries/strip_prefilter.h"
#include "queries/strip_scan.h"

namespace brimvale {
namespace {

struct Avx2StripLanes {
    static constexpr int kBlock = 4;

    // Of vertices m .. m+3.
    struct Projections {
        __m256d projection;
        unsigned in_band;  // a bit per vertex, as in strip_prefilter.h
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
        __m128 x = _mm_loadu_ps(&v[0].x);
        __m128 y = _mm_loadu_ps(&v[1].x);
        __m128 z = _mm_loadu_ps(&v[2].x);
        __m128 host = _mm_loadu_ps(&v[3].x);
        _MM_TRANSPOSE4_PS(x, y, z, host);
        return WithBand(
            _mm256_add_pd(_mm256_add_pd(_mm256_mul_pd(nz, _mm256_cvtps_pd(z)), _mm256_mul_pd(ny, _mm256_cvtps_pd(y))),
                          _mm256_mul_pd(nx, _mm256_cvtps_pd(x))));
    }

    Projections WithBand(__m256d projection) const {
        const __m256d oriented = _mm256_xor_pd(_mm256_add_pd(projection, offset), band_flip);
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
        const __m256d distances = _mm256_add_pd(current, offset);
        if (_mm256_movemask_pd(_mm256_and_pd(CertainMisses(_mm256_add_pd(back_one, offset), distances),
                                             CertainMisses(distances, _mm256_add_pd(back_two, offset)))) == 0xf) {
            return false;
        }
        return _mm256_movemask_pd(_mm256_or_pd(Crossings(back_one, current), Crossings(current, back_two))) != 0;
    }

    // All ones in the lanes that strip_prefilter.h clears without a division.
    static __m256d CertainMisses(__m256d dP, __m256d dQ) {
        const __m256d magnitude = _mm256_castsi256_pd(_mm256_set1_epi64x(0x7fffffffffffffff));
        const __m256d finite = _mm256_cmp_pd(_mm256_and_pd(dP, magnitude), _mm256_set1_pd(kLargestDouble), _CMP_LE_OQ);
        const __m256d margin = _mm256_sub_pd(dP, _mm256_mul_pd(_mm256_set1_pd(kStripPrefilterRatio), dQ));
        return _mm256_and_pd(finite, _mm256_cmp_pd(_mm256_mul_pd(dQ, margin), _mm256_setzero_pd(), _CMP_GT_OQ));
    }

    // All ones in the lanes where the edge from P to Q crosses or ends on the plane.
    __m256d Crossings(__m256d sP, __m256d sQ) const {
        const __m256d one = _mm256_set1_pd(1.0);
        const __m256d differ = _mm256_cmp_pd(sP, sQ, _CMP_NEQ_OQ);  // false for NaN, as in the plain skip
        // A skipped lane divides by one, so it raises no flag the plain scan would not.
        const __m256d denominator = _mm256_blendv_pd(one, _mm256_sub_pd(sP, sQ), differ);
        const __m256d numerator = _mm256_xor_pd(_mm256_add_pd(sQ, offset), _mm256_set1_pd(-0.0));
        const __m256d t = _mm256_div_pd(numerator, denominator);
        const __m256d inside =
            _mm256_and_pd(_mm256_cmp_pd(t, _mm256_setzero_pd(), _CMP_GE_OQ), _mm256_cmp_pd(t, one, _CMP_LE_OQ));
        return _mm256_and_pd(differ, inside);
    }

    // Only the last two lanes carry on to the next block.
    static StripHistory HistoryOf(const Projections& projections) {
        const __m128d last_two = _mm256_extractf128_pd(projections.projection, 1);
        return StripHistory{_mm_cvtsd_f64(last_two), _mm_cvtsd_f64(_mm_unpackhi_pd(last_two, last_two))};
    }

    Projections ProjectionsOf(const StripHistory& history) const {
        return WithBand(_mm256_setr_pd(0.0, 0.0, history.before_previous, history.previous));
    }

    __m256d nx, ny, nz, offset;
    __m256d band_low, band_high, band_flip;
};

}  // namespace

bool ScanStripAvx2(const ScanPlane& plane, const TriVertex* strip, int32_t count) {
    return ScanStripInBlocks<Avx2StripLanes>(plane, strip, count);
}

bool QueryStripAvx2(const Tri* reference, const TriVertex* strip, int32_t count) {
    return QueryStripWith<ScanStripAvx2>(reference, strip, count);
}

}  // namespace brimvale
