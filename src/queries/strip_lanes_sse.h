// Strip lanes in 128-bit vectors, two triangles at a time. Each vertex is
// projected once, with exactly the plain scan's operations in its order;
// each lane then tests one edge exactly as the plain scan does. Only SSE2
// operations; a kernel file including this may build them with a wider
// instruction set's encoding.
#pragma once

#include <emmintrin.h>

#include "brimvale.h"
#include "queries/scan_plane.h"
#include "queries/strip_prefilter.h"
#include "queries/strip_walk.h"

namespace brimvale {
// Internal linkage, for the same reason as in scan_plane.h.
namespace {

struct SseStripLanes {
    static constexpr int kBlock = 2;

    // Of vertices m and m+1.
    struct Projections {
        __m128d projection;
        unsigned in_band;  // a bit per vertex, as in strip_prefilter.h
    };

    SseStripLanes(const ScanPlane& plane, const StripBand& band)
        : nx(_mm_set1_pd(plane.nx)),
          ny(_mm_set1_pd(plane.ny)),
          nz(_mm_set1_pd(plane.nz)),
          offset(_mm_set1_pd(plane.offset)),
          band_low(_mm_set1_pd(band.low)),
          band_high(_mm_set1_pd(band.high)),
          band_flip(_mm_set1_pd(band.flip)) {}

    // The host bytes in each load are read only on a page the plain scan
    // reads, and discarded.
    Projections Project(const TriVertex* v) const {
        const __m128 first = _mm_loadu_ps(&v[0].x);
        const __m128 second = _mm_loadu_ps(&v[1].x);
        const __m128 xy = _mm_unpacklo_ps(first, second);  // x0 x1 y0 y1
        const __m128 zh = _mm_unpackhi_ps(first, second);  // z0 z1, host bytes
        return WithBand(_mm_add_pd(
            _mm_add_pd(_mm_mul_pd(nz, _mm_cvtps_pd(zh)), _mm_mul_pd(ny, _mm_cvtps_pd(_mm_movehl_ps(xy, xy)))),
            _mm_mul_pd(nx, _mm_cvtps_pd(xy))));
    }

    Projections WithBand(__m128d projection) const {
        const __m128d oriented = _mm_xor_pd(_mm_add_pd(projection, offset), band_flip);
        const __m128d inside = _mm_and_pd(_mm_cmpgt_pd(oriented, band_low), _mm_cmplt_pd(oriented, band_high));
        return Projections{projection, static_cast<unsigned>(_mm_movemask_pd(inside))};
    }

    // Vertex m closes edge (m-1, m) and edge (m, m-2) of triangle m-2;
    // `previous` holds m-2 for each m.
    bool AnyEdgeEndingHereCrosses(const Projections& before, const Projections& now) const {
        const __m128d previous = before.projection;
        const __m128d current = now.projection;
        const __m128d back_one = _mm_shuffle_pd(previous, current, 0b01);  // m-1 for each m
        const __m128d distances = _mm_add_pd(current, offset);
        if (_mm_movemask_pd(_mm_and_pd(CertainMisses(_mm_add_pd(back_one, offset), distances),
                                       CertainMisses(distances, _mm_add_pd(previous, offset)))) == 0x3) {
            return false;
        }
        return _mm_movemask_pd(_mm_or_pd(Crossings(back_one, current), Crossings(current, previous))) != 0;
    }

    // All ones in the lanes that strip_prefilter.h clears without a division.
    static __m128d CertainMisses(__m128d dP, __m128d dQ) {
        const __m128d magnitude = _mm_castsi128_pd(_mm_set1_epi64x(0x7fffffffffffffff));
        const __m128d finite = _mm_cmple_pd(_mm_and_pd(dP, magnitude), _mm_set1_pd(kLargestDouble));
        const __m128d margin = _mm_sub_pd(dP, _mm_mul_pd(_mm_set1_pd(kStripPrefilterRatio), dQ));
        return _mm_and_pd(finite, _mm_cmpgt_pd(_mm_mul_pd(dQ, margin), _mm_setzero_pd()));
    }

    // All ones in the lanes where the edge from P to Q crosses or ends on the plane.
    __m128d Crossings(__m128d sP, __m128d sQ) const {
        const __m128d one = _mm_set1_pd(1.0);
        // Ordered and unequal, false for NaN as in the plain skip; both predicates are quiet.
        const __m128d differ = _mm_and_pd(_mm_cmpord_pd(sP, sQ), _mm_cmpneq_pd(sP, sQ));
        // A skipped lane divides by one, so it raises no flag the plain scan would not.
        const __m128d denominator = _mm_or_pd(_mm_and_pd(differ, _mm_sub_pd(sP, sQ)), _mm_andnot_pd(differ, one));
        const __m128d numerator = _mm_xor_pd(_mm_add_pd(sQ, offset), _mm_set1_pd(-0.0));
        const __m128d t = _mm_div_pd(numerator, denominator);
        const __m128d inside = _mm_and_pd(_mm_cmpge_pd(t, _mm_setzero_pd()), _mm_cmple_pd(t, one));
        return _mm_and_pd(differ, inside);
    }

    static StripHistory HistoryOf(const Projections& projections) {
        const __m128d p = projections.projection;
        return StripHistory{_mm_cvtsd_f64(p), _mm_cvtsd_f64(_mm_unpackhi_pd(p, p))};
    }

    Projections ProjectionsOf(const StripHistory& history) const {
        return WithBand(_mm_setr_pd(history.before_previous, history.previous));
    }

    __m128d nx, ny, nz, offset;
    __m128d band_low, band_high, band_flip;
};

}  // namespace
}  // namespace brimvale
