// Strip scan, two triangles at a time with SSE2, the x86-64 baseline. Each
// vertex is projected once, with exactly the plain scan's operations in its
// order; each lane then tests one edge exactly as the plain scan does.
#include <emmintrin.h>

#include "queries/page_bounds.h"
#include "queries/strip_scan.h"
#include "queries/strip_walk.h"

namespace brimvale {
namespace {

constexpr int kBlock = 2;  // vertices per iteration
// A block's loads: 16 bytes from each of two records 24 bytes apart.
constexpr std::size_t kBlockSpan = (kBlock - 1) * sizeof(TriVertex) + 16;
constexpr std::size_t kPrefetchBytes = 2048;

struct PlaneLanes {
    __m128d nx, ny, nz, offset;
};

// Projections of v[0] and v[1]; the host bytes in each load are discarded.
__m128d ProjectBlock(const PlaneLanes& plane, const TriVertex* v) {
    const __m128 first = _mm_loadu_ps(&v[0].x);
    const __m128 second = _mm_loadu_ps(&v[1].x);
    const __m128 xy = _mm_unpacklo_ps(first, second);  // x0 x1 y0 y1
    const __m128 zh = _mm_unpackhi_ps(first, second);  // z0 z1, host bytes
    return _mm_add_pd(_mm_add_pd(_mm_mul_pd(plane.nz, _mm_cvtps_pd(zh)),
                                 _mm_mul_pd(plane.ny, _mm_cvtps_pd(_mm_movehl_ps(xy, xy)))),
                      _mm_mul_pd(plane.nx, _mm_cvtps_pd(xy)));
}

__m128d Select(__m128d mask, __m128d if_set, __m128d if_clear) {
    return _mm_or_pd(_mm_and_pd(mask, if_set), _mm_andnot_pd(mask, if_clear));
}

// All ones in the lanes where the edge from P to Q crosses or ends on the plane.
__m128d Crossings(const PlaneLanes& plane, __m128d sP, __m128d sQ) {
    const __m128d one = _mm_set1_pd(1.0);
    // Ordered and unequal, false for NaN as in the plain skip; both predicates are quiet.
    const __m128d differ = _mm_and_pd(_mm_cmpord_pd(sP, sQ), _mm_cmpneq_pd(sP, sQ));
    // A skipped lane divides by one, so it raises no flag the plain scan would not.
    const __m128d denominator = Select(differ, _mm_sub_pd(sP, sQ), one);
    const __m128d numerator = _mm_xor_pd(_mm_add_pd(sQ, plane.offset), _mm_set1_pd(-0.0));
    const __m128d t = _mm_div_pd(numerator, denominator);
    const __m128d inside = _mm_and_pd(_mm_cmpge_pd(t, _mm_setzero_pd()), _mm_cmple_pd(t, one));
    return _mm_and_pd(differ, inside);
}

StripHistory HistoryOf(__m128d projections) {
    return StripHistory{_mm_cvtsd_f64(projections), _mm_cvtsd_f64(_mm_unpackhi_pd(projections, projections))};
}

__m128d ProjectionsOf(const StripHistory& history) {
    return _mm_setr_pd(history.before_previous, history.previous);
}

}  // namespace

bool ScanStripSse2(const ScanPlane& plane, const TriVertex* strip, int32_t count) {
    const int64_t vertices = StripVertexCount(count);
    if (vertices < 4 * kBlock) {
        return ScanStripScalar(plane, strip, count);
    }
    const PlaneLanes lanes{_mm_set1_pd(plane.nx), _mm_set1_pd(plane.ny), _mm_set1_pd(plane.nz),
                           _mm_set1_pd(plane.offset)};
    __m128d previous = ProjectionsOf(StripHistory{});  // vertices m-2 and m-1
    int64_t k = 0;
    for (; k + kBlock <= vertices; k += kBlock) {
        const TriVertex* block = strip + k;
        _mm_prefetch(reinterpret_cast<const char*>(block) + kPrefetchBytes, _MM_HINT_T0);
        if (!OnOnePage(block, kBlockSpan)) {
            // Across a page seam, the plain way: in order, position bytes only.
            StripHistory history = HistoryOf(previous);
            if (WalkStrip(plane, block, kBlock, history)) {
                return true;
            }
            previous = ProjectionsOf(history);
            continue;
        }
        const __m128d current = ProjectBlock(lanes, block);
        const __m128d back_one = _mm_shuffle_pd(previous, current, 0b01);  // m-1 for each m
        // Vertex m closes edge (m-1, m) and edge (m, m-2) of triangle m-2.
        const __m128d hits = _mm_or_pd(Crossings(lanes, back_one, current), Crossings(lanes, current, previous));
        if (_mm_movemask_pd(hits) != 0) {
            return true;
        }
        previous = current;
    }
    StripHistory history = HistoryOf(previous);
    return WalkStrip(plane, strip + k, vertices - k, history);
}

}  // namespace brimvale
