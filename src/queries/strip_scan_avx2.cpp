// Strip scan, four triangles at a time with AVX2. Each vertex is projected
// once, with exactly the plain scan's operations in its order; each lane then
// tests one edge exactly as the plain scan does. Nothing here may use FMA.
#include <immintrin.h>

#include "queries/page_bounds.h"
#include "queries/strip_scan.h"
#include "queries/strip_walk.h"

namespace brimvale {
namespace {

constexpr int kBlock = 4;  // vertices per iteration
// A block's loads: 16 bytes from each of four records 24 bytes apart.
constexpr std::size_t kBlockSpan = (kBlock - 1) * sizeof(TriVertex) + 16;
constexpr std::size_t kPrefetchBytes = 2048;

struct PlaneLanes {
    __m256d nx, ny, nz, offset;
};

// Projections of v[0 .. 4). The fourth float of each load is a host byte
// group, read only on a page the plain scan reads, and discarded.
__m256d ProjectBlock(const PlaneLanes& plane, const TriVertex* v) {
    __m128 x = _mm_loadu_ps(&v[0].x);
    __m128 y = _mm_loadu_ps(&v[1].x);
    __m128 z = _mm_loadu_ps(&v[2].x);
    __m128 host = _mm_loadu_ps(&v[3].x);
    _MM_TRANSPOSE4_PS(x, y, z, host);
    return _mm256_add_pd(_mm256_add_pd(_mm256_mul_pd(plane.nz, _mm256_cvtps_pd(z)),
                                       _mm256_mul_pd(plane.ny, _mm256_cvtps_pd(y))),
                         _mm256_mul_pd(plane.nx, _mm256_cvtps_pd(x)));
}

// All ones in the lanes where the edge from P to Q crosses or ends on the plane.
__m256d Crossings(const PlaneLanes& plane, __m256d sP, __m256d sQ) {
    const __m256d one = _mm256_set1_pd(1.0);
    const __m256d differ = _mm256_cmp_pd(sP, sQ, _CMP_NEQ_OQ);  // false for NaN, as in the plain skip
    // A skipped lane divides by one, so it raises no flag the plain scan would not.
    const __m256d denominator = _mm256_blendv_pd(one, _mm256_sub_pd(sP, sQ), differ);
    const __m256d numerator = _mm256_xor_pd(_mm256_add_pd(sQ, plane.offset), _mm256_set1_pd(-0.0));
    const __m256d t = _mm256_div_pd(numerator, denominator);
    const __m256d inside = _mm256_and_pd(_mm256_cmp_pd(t, _mm256_setzero_pd(), _CMP_GE_OQ),
                                         _mm256_cmp_pd(t, one, _CMP_LE_OQ));
    return _mm256_and_pd(differ, inside);
}

// The vector keeps vertices m-4 .. m-1; only the last two carry on.
StripHistory HistoryOf(__m256d projections) {
    const __m128d last_two = _mm256_extractf128_pd(projections, 1);
    return StripHistory{_mm_cvtsd_f64(last_two), _mm_cvtsd_f64(_mm_unpackhi_pd(last_two, last_two))};
}

__m256d ProjectionsOf(const StripHistory& history) {
    return _mm256_setr_pd(0.0, 0.0, history.before_previous, history.previous);
}

}  // namespace

bool ScanStripAvx2(const ScanPlane& plane, const TriVertex* strip, int32_t count) {
    const int64_t vertices = StripVertexCount(count);
    if (vertices < 2 * kBlock) {
        return ScanStripScalar(plane, strip, count);
    }
    const PlaneLanes lanes{_mm256_set1_pd(plane.nx), _mm256_set1_pd(plane.ny), _mm256_set1_pd(plane.nz),
                           _mm256_set1_pd(plane.offset)};
    __m256d previous = ProjectionsOf(StripHistory{});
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
        const __m256d current = ProjectBlock(lanes, block);
        const __m256d back_two = _mm256_permute2f128_pd(previous, current, 0x21);  // m-2 for each m
        const __m256d back_one = _mm256_shuffle_pd(back_two, current, 0b0101);      // m-1 for each m
        // Vertex m closes edge (m-1, m) and edge (m, m-2) of triangle m-2.
        const __m256d hits = _mm256_or_pd(Crossings(lanes, back_one, current), Crossings(lanes, current, back_two));
        if (_mm256_movemask_pd(hits) != 0) {
            return true;
        }
        previous = current;
    }
    StripHistory history = HistoryOf(previous);
    return WalkStrip(plane, strip + k, vertices - k, history);
}

}  // namespace brimvale
