// The 128-bit kernels, two binary64 lanes: SSE2, the x86-64 baseline, and
// the same source built for AVX (avx128 in the list), whose three-operand
// encoding saves the register copies that limit the two-lane scans on CPUs
// that split 256-bit operations or lack AVX2. Only SSE2 intrinsics here.
//
// Points: the binary32 prefilter four points at a time, then the exact test
// in two binary64 lanes, each doing exactly the plain scan's operations in
// its order. Strips: two triangles at a time; each vertex is projected once,
// with exactly the plain scan's operations in its order, and each lane then
// tests one edge exactly as the plain scan does.
#include <emmintrin.h>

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

constexpr int32_t kInfinityHighHalf = 0x7ff00000;  // of a binary64 infinity's bit pattern

struct SsePointLanes : SharedLoopDefaults {
    static constexpr int kBlock = 4;  // 48 bytes
    static constexpr int kBlocksPerTurn = 2;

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

    // A bit for each of the 4 points the binary32 test of Lemma P (bounds.h)
    // clears.
    unsigned CertainlyOffLanes(const Vec3* points) const {
        const Columns c = Load(points);
        const __m128 magnitude = _mm_castsi128_ps(_mm_set1_epi32(0x7fffffff));  // clears the sign bit
        // d' = ((n'z z + n'y y) + n'x x) + o', in binary32
        const __m128 distance = _mm_add_ps(
            _mm_add_ps(_mm_add_ps(_mm_mul_ps(coarse_nz, c.z), _mm_mul_ps(coarse_ny, c.y)), _mm_mul_ps(coarse_nx, c.x)),
            coarse_offset);
        // T as the sum |x| + |y| + |z| + B (Lemma P): SSE2 has no
        // integer max, and a float max would raise invalid for a quiet NaN.
        // T = ((|x| + |y|) + |z|) + B
        const __m128 threshold = _mm_add_ps(
            _mm_add_ps(_mm_add_ps(_mm_and_ps(c.x, magnitude), _mm_and_ps(c.y, magnitude)), _mm_and_ps(c.z, magnitude)),
            coarse_bound);
        // bits(2 |d'|) = bits(|d'|) + 2^23
        const __m128i doubled =
            _mm_add_epi32(_mm_castps_si128(_mm_and_ps(distance, magnitude)), _mm_set1_epi32(kPrefilterDoubling));
        // Off where T reaches the cap: the binary32 sums may have overflowed
        // to a finite value there. SSE2 has no integer min to cap d' with.
        const __m128i t = _mm_castps_si128(threshold);
        // off = 2 |d'| > T && T < 2^109, on bit patterns
        const __m128i off = _mm_and_si128(_mm_cmpgt_epi32(doubled, t), _mm_cmpgt_epi32(_mm_set1_epi32(kPrefilterCapBits), t));
        return static_cast<unsigned>(_mm_movemask_ps(_mm_castsi128_ps(off)));  // a bit per point
    }

    // The exact test of 4 points.
    // Out of line, so that the prefilter keeps its registers in the hot loop.
    [[gnu::noinline]] bool AnyOnPlane(const Vec3* points) const {
        const Columns c = Load(points);
        const __m128d low = Hits(c.x, c.y, c.z);                                                               // points 0, 1
        const __m128d high = Hits(_mm_movehl_ps(c.x, c.x), _mm_movehl_ps(c.y, c.y), _mm_movehl_ps(c.z, c.z));  // points 2, 3
        return _mm_movemask_pd(_mm_or_pd(low, high)) != 0;  // any hit
    }

    // All ones in a lane whose distance is zero or NaN; both predicates are quiet.
    __m128d Hits(__m128 x, __m128 y, __m128 z) const {
        // distance = ((nz z + ny y) + nx x) + offset, in binary64
        const __m128d distance = _mm_add_pd(
            _mm_add_pd(_mm_add_pd(_mm_mul_pd(nz, _mm_cvtps_pd(z)), _mm_mul_pd(ny, _mm_cvtps_pd(y))),
                       _mm_mul_pd(nx, _mm_cvtps_pd(x))),
            offset);
        // !islessgreater(distance, 0): zero of either sign, or NaN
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
        const float* f = FloatsAt(points);
        constexpr int kPickFirstAndLast = _MM_SHUFFLE(3, 0, 3, 0);
        return Columns{
            _mm_shuffle_ps(_mm_loadu_ps(f + 0), _mm_loadu_ps(f + 6), kPickFirstAndLast),  // x0 . . x1, x2 . . x3
            _mm_shuffle_ps(_mm_loadu_ps(f + 1), _mm_loadu_ps(f + 7), kPickFirstAndLast),  // y0 . . y1, y2 . . y3
            _mm_shuffle_ps(_mm_loadu_ps(f + 2), _mm_loadu_ps(f + 8), kPickFirstAndLast)};  // z0 . . z1, z2 . . z3
    }

    __m128d nx, ny, nz, offset;
    __m128 coarse_nx, coarse_ny, coarse_nz, coarse_offset, coarse_bound;
};

struct SseStripLanes : SharedLoopDefaults, BandBitTests<2> {
    static constexpr int kBlock = kBlockVertices;
    static constexpr std::size_t kBytesLoadedPerRecord = 16;  // the position and 4 host bytes

    // Of vertices m and m+1.
    struct Projections {
        __m128d projection;
        unsigned in_band;  // a bit per vertex, as in Lemma B (bounds.h)
    };

    SseStripLanes(const ScanPlane& plane, const StripBand& band)
        : nx(_mm_set1_pd(plane.nx)),
          ny(_mm_set1_pd(plane.ny)),
          nz(_mm_set1_pd(plane.nz)),
          offset(_mm_set1_pd(plane.offset)),
          band_low(_mm_castpd_si128(_mm_set1_pd(band.low))),
          band_high(_mm_castpd_si128(_mm_set1_pd(band.high))),
          band_flip(_mm_set1_pd(band.flip)) {}

    // The host bytes in each load are read only on a page the plain scan
    // reads, and discarded.
    Projections Project(const TriVertex* v) const {
        const __m128 first = _mm_loadu_ps(FloatsAt(v));
        const __m128 second = _mm_loadu_ps(FloatsAt(v + 1));
        const __m128 xy = _mm_unpacklo_ps(first, second);  // x0 x1 y0 y1
        const __m128 zh = _mm_unpackhi_ps(first, second);  // z0 z1, host bytes
        // s = (nz z + ny y) + nx x, in binary64
        return WithBand(_mm_add_pd(
            _mm_add_pd(_mm_mul_pd(nz, _mm_cvtps_pd(zh)), _mm_mul_pd(ny, _mm_cvtps_pd(_mm_movehl_ps(xy, xy)))),
            _mm_mul_pd(nx, _mm_cvtps_pd(xy))));
    }

    // SSE2 compares doubles quietly only for (un)equal and (un)ordered, so
    // the band is tested on the high halves of the bit patterns, as signed
    // integers: a value whose high half lies strictly between those of L
    // and H lies in (L, H), and no NaN is ever compared as a float. The
    // sign bit of each lane's result is its high half's.
    Projections WithBand(__m128d projection) const {
        // d = s + offset, its sign flipped to the band's side
        const __m128i oriented = _mm_castpd_si128(_mm_xor_pd(_mm_add_pd(projection, offset), band_flip));
        // L < d < H, on the high halves of the patterns
        const __m128i inside = _mm_and_si128(_mm_cmpgt_epi32(oriented, band_low), _mm_cmpgt_epi32(band_high, oriented));
        return Projections{projection, static_cast<unsigned>(_mm_movemask_pd(_mm_castsi128_pd(inside)))};
    }

    // Vertex m closes edge (m-1, m) and edge (m, m-2) of triangle m-2;
    // `previous` holds m-2 for each m.
    bool AnyEdgeEndingHereCrosses(const Projections& before, const Projections& now) const {
        const __m128d previous = before.projection;
        const __m128d current = now.projection;
        const __m128d back_one = _mm_shuffle_pd(previous, current, 0b01);  // m-1 for each m
        const __m128d distances = _mm_add_pd(current, offset);  // d_m = s_m + offset
        // both edges of every m cleared: (d_m-1, d_m) and (d_m, d_m-2)
        if (_mm_movemask_pd(_mm_and_pd(CertainMisses(_mm_add_pd(back_one, offset), distances),
                                       CertainMisses(distances, _mm_add_pd(previous, offset)))) == 0x3) {
            return false;
        }
        return _mm_movemask_pd(_mm_or_pd(Crossings(back_one, current), Crossings(current, previous))) != 0;
    }

    // The sign bit set in the lanes that Lemma E (bounds.h) clears without a
    // division: the product positive and finite, tested on the high half of
    // its pattern as a signed integer, as the band is.
    static __m128d CertainMisses(__m128d dP, __m128d dQ) {
        const __m128d margin = _mm_sub_pd(dP, _mm_mul_pd(_mm_set1_pd(kStripPrefilterRatio), dQ));  // dP - 2^-40 dQ
        const __m128i product = _mm_castpd_si128(_mm_mul_pd(dQ, margin));                          // dQ * margin
        // 0 < product < infinity
        return _mm_castsi128_pd(_mm_and_si128(_mm_cmpgt_epi32(product, _mm_setzero_si128()),
                                              _mm_cmpgt_epi32(_mm_set1_epi32(kInfinityHighHalf), product)));
    }

    // All ones in the lanes where the edge from P to Q crosses or ends on the plane.
    __m128d Crossings(__m128d sP, __m128d sQ) const {
        const __m128d one = _mm_set1_pd(1.0);
        // Ordered and unequal, false for NaN as in the plain skip; both predicates are quiet.
        const __m128d differ = _mm_and_pd(_mm_cmpord_pd(sP, sQ), _mm_cmpneq_pd(sP, sQ));
        // A skipped lane computes 0 / (1 - 0): none of its projections,
        // whose difference may be infinity minus infinity, enters the
        // arithmetic, and its t is no NaN for the signalling comparisons
        // below. Every other lane's NaN t comes of a division that raised
        // invalid already, as the plain scan's does.
        const __m128d sQ_kept = _mm_and_pd(differ, sQ);
        // sP - sQ (1 - 0 where skipped)
        const __m128d denominator = _mm_sub_pd(_mm_or_pd(_mm_and_pd(differ, sP), _mm_andnot_pd(differ, one)), sQ_kept);
        // -(sQ + offset) (0 where skipped)
        const __m128d numerator = _mm_and_pd(differ, _mm_xor_pd(_mm_add_pd(sQ_kept, offset), _mm_set1_pd(-0.0)));
        const __m128d t = _mm_div_pd(numerator, denominator);  // t = -(sQ + offset) / (sP - sQ)
        const __m128d inside = _mm_and_pd(_mm_cmpge_pd(t, _mm_setzero_pd()), _mm_cmple_pd(t, one));  // 0 <= t <= 1
        return _mm_and_pd(differ, inside);
    }

    static StripHistory HistoryOf(const Projections& projections) {
        const __m128d p = projections.projection;
        return StripHistory{_mm_cvtsd_f64(p), _mm_cvtsd_f64(_mm_unpackhi_pd(p, p))};
    }

    Projections ProjectionsBefore(const ScanPlane& plane, const TriVertex* strip, int64_t k) const {
        const StripHistory history = HistoryBefore(plane, strip, k);
        return WithBand(_mm_setr_pd(history.before_previous, history.previous));
    }

    __m128d nx, ny, nz, offset;
    __m128i band_low, band_high;  // bit patterns of L and H
    __m128d band_flip;
};

}  // namespace
}  // namespace brimvale

BRIMVALE_KERNEL_OF_LANES(SsePointLanes, SseStripLanes)
