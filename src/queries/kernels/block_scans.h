// The loops shared by the vector kernels. Each kernel file supplies its
// Lanes (how to load a block and test it in its instruction set) and makes
// its four functions of them with BRIMVALE_KERNEL_OF_LANES, at the end of
// this file; internal linkage keeps every instantiation in its own file,
// built for its own instruction set.
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <utility>

#include "brimvale.h"
#include "geometry/positions.h"
#include "geometry/tri_plane.h"
#include "queries/kernels/kernel_list.h"
#include "queries/kernels/loop_options.h"
#include "queries/kernels/page_bounds.h"
#include "queries/kernels/strip_prefilter.h"
#include "queries/plain_scans.h"
#include "queries/scan_plane.h"
#include "queries/status_flags.h"

namespace brimvale {
namespace {

// Below this many points, or strip triangles (counted as `count`), setting
// up vector lanes costs more than they save, whatever the kernel.
constexpr int32_t kShortestVectorPointScan = 16;
constexpr int32_t kShortestVectorStrip = 2;

// And for a kernel's strip lanes: fewer vertices than two blocks gain
// nothing from them.
template <typename Lanes>
constexpr int32_t kShortestStripFor =
    2 * Lanes::kBlock - 3 > kShortestVectorStrip ? 2 * Lanes::kBlock - 3 : kShortestVectorStrip;

// Not std::min, for the reason in scan_plane.h.
inline int64_t Smaller(int64_t a, int64_t b) { return a < b ? a : b; }

// Lanes::kPrefetchBytes ahead covers the memory latency. A prefetch never
// faults, but one aimed at an unmapped page can cost as much as a cache miss
// while the page walk fails, so it never aims past the last record.
constexpr std::uintptr_t kCacheLineBytes = 64;

// Whether the hot loops prefetch an array of `bytes` (kPrefetchFromBytes).
template <typename Lanes>
inline bool PrefetchesArrayOf(int64_t bytes) {
    return Lanes::kPrefetchFromBytes == 0 || bytes >= Lanes::kPrefetchFromBytes;
}

// One prefetch for each cache line a loop step of kStepBytes moves on by:
// with fewer, the lines left out arrive late whenever the hardware's own
// prefetcher falls behind. One clamp serves them all: the first line is
// held back far enough that the last stays at the last record. A step
// starts at least kStepBytes before the end of the last record, so the held
// back line is never before `at`.
template <typename Lanes, std::size_t kStepBytes>
inline void PrefetchAhead(const void* at, const void* last) {
    static_assert(kStepBytes >= kCacheLineBytes);
    const std::uintptr_t latest = reinterpret_cast<std::uintptr_t>(last) - (kStepBytes - kCacheLineBytes);
    const std::uintptr_t ahead = reinterpret_cast<std::uintptr_t>(at) + Lanes::kPrefetchBytes;
    const std::uintptr_t first_line = ahead < latest ? ahead : latest;
    for (std::uintptr_t line = 0; line < kStepBytes; line += kCacheLineBytes) {
        __builtin_prefetch(reinterpret_cast<const void*>(first_line + line), 0, 3);
    }
}

// Where turns of points go straight to the exact test (kExactRunTurns).
struct ExactRuns {
    int64_t turn;
    int64_t run_turns;
    int64_t last_failure;  // where the last turn the prefilter failed began
    int64_t until = 0;     // the run covers turns before this point

    bool Cover(int64_t at) const { return at < until; }

    // The turn at `at` failed the prefilter; a second in a row starts a run.
    void Failed(int64_t at) {
        if (last_failure == at - turn) {
            until = at + turn * (run_turns + 1);
        }
        last_failure = at;
    }

    // A run went as far as `at`. When no whole turn of it is left, it is
    // over, and one more failed turn starts the next.
    void StoppedAt(int64_t at) {
        if (at + turn > until) {
            until = at;
            last_failure = at - turn;
        }
    }
};

// For lanes that move blocks back (kMovesBackAtSeams): where a block at
// point i would cross onto a page not yet read, or past the last point, the
// block that ends at the last point it may load, there or at count, is
// tested instead, and i moves to its end. The points before i in it were
// tested already; testing them again changes no answer and no flag. Near
// an array's start there may be no such block: those points go the plain
// way.
template <typename Lanes>
[[gnu::always_inline]] inline bool PointBlockMovedBack(const Lanes& lanes, const ScanPlane& plane, const Vec3* points,
                                                       int64_t count, int64_t& i) {
    constexpr unsigned kAllLanes = (1U << Lanes::kBlock) - 1;
    // Point i's bytes are read, so at least it fits: end > i.
    const int64_t fitting = SpansBefore(points, sizeof(Vec3), sizeof(Vec3), ReadPagesEnd(points + i, kPositionBytes));
    const int64_t end = Smaller(count, Smaller(fitting, i + Lanes::kBlock));
    const int64_t start = end - Lanes::kBlock;
    const bool hit = start < 0
                         ? ScanPointsPlain(plane, points + i, static_cast<int32_t>(end - i))
                         : lanes.CertainlyOffLanes(points + start) != kAllLanes && lanes.AnyOnPlane(points + start);
    i = end;
    return hit;
}

// Lanes: kBlock points per test; kBlocksPerTurn, 1 or 2, the blocks the hot
// loop tests before its one branch (one where a block fills the registers);
// unsigned CertainlyOffLanes(const Vec3*), all kBlock bits set exactly when
// the prefilter clears the whole block (the x86 lanes give a bit per point
// cleared; only a whole block counts here); and bool AnyOnPlane(const
// Vec3*), the exact test of a block.
template <typename Lanes>
[[gnu::noinline]] bool ScanPointsInBlocks(const ScanPlane& plane, const Vec3* points, int32_t count) {
    // What the lanes must be (README.md in this folder).
    static_assert(Lanes::kBlock >= 2 && Lanes::kBlock <= 16, "a block's lanes fit one bit each in an unsigned");
    static_assert(Lanes::kBlocksPerTurn == 1 || Lanes::kBlocksPerTurn == 2);
    static_assert(Lanes::kBlock * sizeof(Vec3) * Lanes::kBlocksPerTurn <= kPageBytes / 2,
                  "a turn far shorter than a page, or the seams would take most blocks");
    static_assert(std::is_same_v<decltype(std::declval<const Lanes&>().CertainlyOffLanes(points)), unsigned>);
    static_assert(std::is_same_v<decltype(std::declval<const Lanes&>().AnyOnPlane(points)), bool>);
    constexpr std::size_t kBlockBytes = Lanes::kBlock * sizeof(Vec3);
    constexpr unsigned kAllLanes = (1U << Lanes::kBlock) - 1;
    constexpr int kTurn = Lanes::kBlocksPerTurn * Lanes::kBlock;
    const Lanes lanes(plane);
    const Vec3* last = points + (count - 1);
    const bool prefetch = PrefetchesArrayOf<Lanes>(int64_t{count} * int64_t{sizeof(Vec3)});
    ExactRuns exact{kTurn, Lanes::kExactRunTurns, -2 * kTurn};
    int64_t i = 0;  // 64-bit: i + kBlock never overflows
    while (i + Lanes::kBlock <= count) {
        // The blocks on the pages point i is read from, with no check each.
        const int64_t blocks =
            SpansBefore(points + i, kBlockBytes, kBlockBytes, ReadPagesEnd(points + i, kPositionBytes));
        if (blocks == 0) {
            if constexpr (Lanes::kMovesBackAtSeams) {
                if (PointBlockMovedBack(lanes, plane, points, count, i)) {
                    return true;
                }
                continue;
            }
            // Across a page seam, the plain way, point by point.
            if (ScanPointsPlain(plane, points + i, Lanes::kBlock)) {
                return true;
            }
            i += Lanes::kBlock;
            continue;
        }
        // Every lane is a point before count, so any hit is the answer.
        const int64_t end = Smaller(count, i + blocks * Lanes::kBlock);
        // A turn of blocks and one branch, while the prefilter clears them;
        // the rare turn it cannot clear takes the exact test outside the hot
        // loop, which then keeps its constants in registers.
        while (i + kTurn <= end) {
            if (Lanes::kExactRunTurns > 0 && exact.Cover(i)) {
                for (const int64_t stop = Smaller(end, exact.until); i + kTurn <= stop; i += kTurn) {
                    if (prefetch) {
                        PrefetchAhead<Lanes, Lanes::kBlocksPerTurn * kBlockBytes>(points + i, last);
                    }
                    if (lanes.AnyOnPlane(points + i) ||
                        (Lanes::kBlocksPerTurn == 2 && lanes.AnyOnPlane(points + i + Lanes::kBlock))) {
                        return true;
                    }
                }
                exact.StoppedAt(i);
                continue;
            }
            for (; i + kTurn <= end; i += kTurn) {
                if (prefetch) {
                    PrefetchAhead<Lanes, Lanes::kBlocksPerTurn * kBlockBytes>(points + i, last);
                }
                unsigned off = lanes.CertainlyOffLanes(points + i);
                if constexpr (Lanes::kBlocksPerTurn == 2) {
                    off &= lanes.CertainlyOffLanes(points + i + Lanes::kBlock);
                }
                if (off != kAllLanes) {
                    break;
                }
            }
            if (i + kTurn <= end) {
                if (lanes.AnyOnPlane(points + i) ||
                    (Lanes::kBlocksPerTurn == 2 && lanes.AnyOnPlane(points + i + Lanes::kBlock))) {
                    return true;
                }
                exact.Failed(i);
                i += kTurn;
            }
        }
        for (; i + Lanes::kBlock <= end; i += Lanes::kBlock) {
            if (lanes.CertainlyOffLanes(points + i) != kAllLanes && lanes.AnyOnPlane(points + i)) {
                return true;
            }
        }
    }
    if constexpr (Lanes::kMovesBackAtSeams) {
        while (i < count) {
            if (PointBlockMovedBack(lanes, plane, points, count, i)) {
                return true;
            }
        }
    }
    return ScanPointsPlain(plane, points + i, static_cast<int32_t>(count - i));
}

// The plain walk of vertices [k, end), after the block `previous` and
// before the block at end, which it leaves in `previous`; k moves to end.
template <typename Lanes>
bool WalkStripFrom(const Lanes& lanes, const ScanPlane& plane, const TriVertex* strip, int64_t& k, int64_t end,
                   typename Lanes::Projections& previous) {
    StripHistory history = lanes.HistoryOf(previous);
    if (WalkStrip(plane, strip + k, end - k, history)) {
        return true;
    }
    previous = lanes.ProjectionsBefore(plane, strip, end);
    k = end;
    return false;
}

// For lanes that move blocks back (kMovesBackAtSeams), as for points: the
// block ending at the last vertex whose loads stay on the pages read by
// vertex k, or at the strip's last vertex. Its edges ending before k were
// tested already, so when it starts two vertices or more before k, its own
// vertices from two before k on decide the band; only where they do not
// are the two vertices before it projected again. Where vertex k's own host
// bytes lie on a page not yet read, that vertex goes the plain way, and so
// do the vertices near a strip's start that no block ends at.
template <typename Lanes>
[[gnu::always_inline]] inline bool StripBlockMovedBack(const Lanes& lanes, const ScanPlane& plane,
                                                       const TriVertex* strip, int64_t vertices, int64_t& k,
                                                       typename Lanes::Projections& previous) {
    const int64_t fitting =
        SpansBefore(strip, Lanes::kBytesLoadedPerRecord, sizeof(TriVertex), ReadPagesEnd(strip + k, kPositionBytes));
    const int64_t end = Smaller(vertices, Smaller(fitting, k + Lanes::kBlock));
    const int64_t start = end - Lanes::kBlock;
    if (end <= k || start < 0) {
        return WalkStripFrom(lanes, plane, strip, k, end <= k ? k + 1 : end, previous);
    }
    const int64_t tested = k - start;  // vertices of the block tested already
    previous = lanes.Project(strip + start);
    k = end;
    if (tested >= 2 && lanes.AllInBandFrom(previous, static_cast<int>(tested - 2))) {
        return false;
    }
    const typename Lanes::Projections before = lanes.ProjectionsBefore(plane, strip, start);
    return !lanes.AllInBand(previous, lanes.ReachBackOf(before)) && lanes.AnyEdgeEndingHereCrosses(before, previous);
}

// Lanes: kBlock vertices per test; a Projections record for a block's
// vertices; Project(const TriVertex*) for a block; the band tests of
// strip_prefilter.h (Lemma B of bounds.h) on them: ReachBackOf(block), what the blocks after it
// need of the band, as their edges reach back to its last two vertices, and
// AllInBand(block, reach_back) and AllInBand(block, next, reach_back), true
// when every vertex lies in the strip's band and so do those two;
// AnyEdgeEndingHereCrosses(previous, current) for the edges that end at the
// block's vertices; HistoryOf(block), its last two projections for the plain
// walk; and ProjectionsBefore(plane, strip, k), a record whose last two
// vertices are strip[k - 2] and strip[k - 1], for the block at k.
template <typename Lanes>
[[gnu::noinline]] bool ScanStripInBlocks(const ScanPlane& plane, const TriVertex* strip, int32_t count) {
    // What the lanes must be (README.md in this folder): a block holds the
    // two vertices the next block's edges reach back to.
    static_assert(Lanes::kBlock >= 2 && Lanes::kBlock <= 16);
    static_assert(std::is_same_v<decltype(std::declval<const Lanes&>().Project(strip)), typename Lanes::Projections>);
    static_assert(
        std::is_same_v<decltype(std::declval<const Lanes&>().AnyEdgeEndingHereCrosses(
                           std::declval<typename Lanes::Projections>(), std::declval<typename Lanes::Projections>())),
                       bool>);
    // A block's loads: the first kBytesLoadedPerRecord bytes of each record.
    static_assert(Lanes::kBytesLoadedPerRecord >= kPositionBytes && Lanes::kBytesLoadedPerRecord <= sizeof(TriVertex));
    constexpr std::size_t kBlockSpan = (Lanes::kBlock - 1) * sizeof(TriVertex) + Lanes::kBytesLoadedPerRecord;
    constexpr std::size_t kBlockStride = Lanes::kBlock * sizeof(TriVertex);
    constexpr int kTurn = 2 * Lanes::kBlock;  // two blocks a turn
    // Called for two blocks of vertices or more (kShortestStripFor).
    const int64_t vertices = StripVertexCount(count);
    const Lanes lanes(plane, MakeStripBand(plane, strip));
    const TriVertex* last = strip + (vertices - 1);
    const bool prefetch = PrefetchesArrayOf<Lanes>(vertices * int64_t{sizeof(TriVertex)});
    typename Lanes::Projections previous = lanes.ProjectionsBefore(plane, strip, 0);
    // What the next blocks need of the band, their edges reaching back to
    // the two vertices before them. Only a block outside the band changes
    // it, so the hot loop tests the band on its own vertices alone. The
    // first block's reach back to no vertex: the plain walk skips those
    // edges.
    auto reach_back = lanes.ReachBackAtStart();
    int64_t k = 0;
    while (k + Lanes::kBlock <= vertices) {
        // The blocks on the pages vertex k's position is read from, with no
        // check each.
        const int64_t blocks =
            SpansBefore(strip + k, kBlockSpan, kBlockStride, ReadPagesEnd(strip + k, kPositionBytes));
        if (blocks == 0) {
            if constexpr (Lanes::kMovesBackAtSeams) {
                if (StripBlockMovedBack(lanes, plane, strip, vertices, k, previous)) {
                    return true;
                }
            } else {
                // Across a page seam, the plain way: in order, position bytes only.
                if (WalkStripFrom(lanes, plane, strip, k, k + Lanes::kBlock, previous)) {
                    return true;
                }
            }
            reach_back = lanes.ReachBackOf(previous);
            continue;
        }
        const int64_t end = Smaller(vertices, k + blocks * Lanes::kBlock);
        // Two blocks a turn and one branch, while every vertex their edges
        // touch lies in the band; the rare pair outside it takes the edge
        // tests outside the hot loop, which then keeps its constants in
        // registers.
        while (k + kTurn <= end) {
            typename Lanes::Projections first;
            typename Lanes::Projections second;
            for (; k + kTurn <= end; k += kTurn) {
                if (prefetch) {
                    PrefetchAhead<Lanes, kTurn * sizeof(TriVertex)>(strip + k, last);
                }
                first = lanes.Project(strip + k);
                second = lanes.Project(strip + k + Lanes::kBlock);
                if (!lanes.AllInBand(first, second, reach_back)) {
                    break;
                }
                previous = second;
            }
            if (k + kTurn > end) {
                break;
            }
            if (lanes.AnyEdgeEndingHereCrosses(previous, first) || lanes.AnyEdgeEndingHereCrosses(first, second)) {
                return true;
            }
            reach_back = lanes.ReachBackOf(second);
            previous = second;
            k += kTurn;
        }
        for (; k + Lanes::kBlock <= end; k += Lanes::kBlock) {
            const typename Lanes::Projections current = lanes.Project(strip + k);
            if (!lanes.AllInBand(current, reach_back)) {
                if (lanes.AnyEdgeEndingHereCrosses(previous, current)) {
                    return true;
                }
                reach_back = lanes.ReachBackOf(current);
            }
            previous = current;
        }
    }
    if constexpr (Lanes::kMovesBackAtSeams) {
        while (k < vertices) {
            if (StripBlockMovedBack(lanes, plane, strip, vertices, k, previous)) {
                return true;
            }
        }
        return false;
    }
    StripHistory history = lanes.HistoryOf(previous);
    return WalkStrip(plane, strip + k, vertices - k, history);
}

// The one short-array test: a short array takes the plain loop, inlined
// with the plane in registers; a longer one the kernel's blocks.
template <bool (*kBlocks)(const ScanPlane&, const Vec3*, int32_t)>
[[gnu::always_inline]] inline bool ScanPointsWith(const ScanPlane& plane, const Vec3* points, int32_t count) {
    return count < kShortestVectorPointScan ? ScanPointsPlain(plane, points, count) : kBlocks(plane, points, count);
}

template <bool (*kBlocks)(const ScanPlane&, const TriVertex*, int32_t), int32_t kShortest = kShortestVectorStrip>
[[gnu::always_inline]] inline bool ScanStripWith(const ScanPlane& plane, const TriVertex* strip, int32_t count) {
    return count < kShortest ? ScanStripPlain(plane, strip, count) : kBlocks(plane, strip, count);
}

// The plain query's answer and flags, from the flags as they were before
// the blocks ran (status_flags.h). It derives the plane afresh: should the
// compiler have moved any of the plane's arithmetic past the first reading
// of the flags, its flags are raised again here.
template <typename Record>
[[gnu::noinline, gnu::cold]] bool AnswerPlainly(StatusFlags before,
                                                bool (*plain_query)(const Tri*, const Record*, int32_t),
                                                const Tri* reference, const Record* records, int32_t count) {
    RestoreStatusFlags(before);
    return plain_query(reference, records, count);
}

// The blocks' answer, leaving the flags the plain query leaves.
template <typename Record>
[[gnu::always_inline]] inline bool WithPlainFlags(bool (*blocks)(const ScanPlane&, const Record*, int32_t),
                                                  bool (*plain_query)(const Tri*, const Record*, int32_t),
                                                  const ScanPlane& plane, const Tri* reference, const Record* records,
                                                  int32_t count) {
    const StatusFlags before = StatusFlagsNow();
    bool answer = blocks(plane, records, count);
    // The blocks' arithmetic is done before the flags are read again.
    asm volatile("" : "+r"(answer)::"memory");
    if (!RaisedBeyondInexactSince(before)) {
        return answer;
    }
    return AnswerPlainly(before, plain_query, reference, records, count);
}

// The whole queries around a kernel's scan of the blocks: nothing for an
// empty scan (plain_scans.h), else the plane in this kernel's instruction
// set, then the plain loop or the blocks.
template <bool (*kBlocks)(const ScanPlane&, const Vec3*, int32_t)>
[[gnu::always_inline]] inline bool QueryPointsThrough(const Tri* reference, const Vec3* points, int32_t count) {
    if (ReadsNoPoint(count)) {
        return false;
    }
    const ScanPlane plane = MakeScanPlane(ComputeTriPlane(reference));
    if (count < kShortestVectorPointScan) {
        return ScanPointsPlain(plane, points, count);
    }
    return WithPlainFlags(kBlocks, kernels::scalar::QueryPoints, plane, reference, points, count);
}

template <bool (*kBlocks)(const ScanPlane&, const TriVertex*, int32_t), int32_t kShortest = kShortestVectorStrip>
[[gnu::always_inline]] inline bool QueryStripThrough(const Tri* reference, const TriVertex* strip, int32_t count) {
    if (ReadsNoVertex(count)) {
        return false;
    }
    const ScanPlane plane = MakeScanPlane(ComputeTriPlane(reference));
    if (count < kShortest) {
        return ScanStripPlain(plane, strip, count);
    }
    return WithPlainFlags(kBlocks, kernels::scalar::QueryStrip, plane, reference, strip, count);
}

}  // namespace
}  // namespace brimvale

// A kernel's four functions (kernel_list.h), made of its point and strip lanes,
// under the name the list gives the kernel's object (BRIMVALE_KERNEL_NAME):
// one source may be built as two kernels.
#define BRIMVALE_KERNEL_OF_LANES(PointLanes, StripLanes)                                                         \
    namespace brimvale::kernels::BRIMVALE_KERNEL_NAME {                                                          \
    bool ScanPoints(const ScanPlane& plane, const Vec3* points, int32_t count) {                                 \
        return ScanPointsWith<ScanPointsInBlocks<PointLanes>>(plane, points, count);                             \
    }                                                                                                            \
    bool QueryPoints(const Tri* reference, const Vec3* points, int32_t count) {                                  \
        return QueryPointsThrough<ScanPointsInBlocks<PointLanes>>(reference, points, count);                     \
    }                                                                                                            \
    bool ScanStrip(const ScanPlane& plane, const TriVertex* strip, int32_t count) {                              \
        return ScanStripWith<ScanStripInBlocks<StripLanes>, kShortestStripFor<StripLanes>>(plane, strip, count); \
    }                                                                                                            \
    bool QueryStrip(const Tri* reference, const TriVertex* strip, int32_t count) {                               \
        return QueryStripThrough<ScanStripInBlocks<StripLanes>, kShortestStripFor<StripLanes>>(reference, strip, \
                                                                                               count);           \
    }                                                                                                            \
    }
