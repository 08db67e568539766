// The loops shared by the vector kernels. Each kernel file supplies its
// Lanes (how to load a block and test it in its instruction set) and
// instantiates these loops for them; internal linkage keeps every
// instantiation in its own file, built for its own instruction set.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "brimvale.h"
#include "queries/page_bounds.h"
#include "queries/point_scan.h"
#include "queries/scan_plane.h"
#include "queries/strip_scan.h"
#include "queries/strip_walk.h"

namespace brimvale {
namespace {

// Far enough ahead to cover the memory latency, and harmless past the end:
// a prefetch never faults.
constexpr std::ptrdiff_t kPrefetchBytes = 8192;

inline void PrefetchAhead(const void* at) {
    __builtin_prefetch(static_cast<const char*>(at) + kPrefetchBytes, 0, 3);
}

// Lanes: kBlock points per test, and bool AnyOnPlane(const Vec3*) for a
// whole block.
template <typename Lanes>
bool ScanPointsInBlocks(const ScanPlane& plane, const Vec3* points, int32_t count) {
    constexpr std::size_t kBlockBytes = Lanes::kBlock * sizeof(Vec3);
    if (count < kShortestVectorPointScan) {
        return ScanPointsScalar(plane, points, count);
    }
    const Lanes lanes(plane);
    int64_t i = 0;  // 64-bit: i + kBlock never overflows
    while (i + Lanes::kBlock <= count) {
        if (!OnOnePage(points + i, kBlockBytes)) {
            // Across a page seam, the plain way, point by point.
            if (ScanPointsScalar(plane, points + i, Lanes::kBlock)) {
                return true;
            }
            i += Lanes::kBlock;
            continue;
        }
        // The blocks up to the next seam, with no check each. Every lane is
        // a point before count, so any hit is the answer.
        const int64_t end = std::min<int64_t>(count, i + BlocksOnPage(points + i, kBlockBytes, kBlockBytes) * Lanes::kBlock);
        // Two blocks a turn, with one branch: | rather than || lets their
        // work overlap.
        for (; i + 2 * Lanes::kBlock <= end; i += 2 * Lanes::kBlock) {
            PrefetchAhead(points + i);
            const bool first = lanes.AnyOnPlane(points + i);
            const bool second = lanes.AnyOnPlane(points + i + Lanes::kBlock);
            if (first | second) {
                return true;
            }
        }
        for (; i + Lanes::kBlock <= end; i += Lanes::kBlock) {
            PrefetchAhead(points + i);
            if (lanes.AnyOnPlane(points + i)) {
                return true;
            }
        }
    }
    return ScanPointsScalar(plane, points + i, static_cast<int32_t>(count - i));
}

// Lanes: kBlock vertices per test, a Projections vector type holding the
// projections of the block's vertices, Project(const TriVertex*) for a block,
// AnyEdgeEndingHereCrosses(previous, current) for the edges that end at the
// block's vertices, and HistoryOf / ProjectionsOf to hand the last two
// projections to and from the plain walk.
template <typename Lanes>
bool ScanStripInBlocks(const ScanPlane& plane, const TriVertex* strip, int32_t count) {
    // A block's loads: 16 bytes from each of its records.
    constexpr std::size_t kBlockSpan = (Lanes::kBlock - 1) * sizeof(TriVertex) + 16;
    const int64_t vertices = StripVertexCount(count);
    if (vertices < 2 * Lanes::kBlock) {
        return ScanStripScalar(plane, strip, count);
    }
    const Lanes lanes(plane);
    typename Lanes::Projections previous = lanes.ProjectionsOf(StripHistory{});
    constexpr std::size_t kBlockStride = Lanes::kBlock * sizeof(TriVertex);
    int64_t k = 0;
    while (k + Lanes::kBlock <= vertices) {
        if (!OnOnePage(strip + k, kBlockSpan)) {
            // Across a page seam, the plain way: in order, position bytes only.
            StripHistory history = lanes.HistoryOf(previous);
            if (WalkStrip(plane, strip + k, Lanes::kBlock, history)) {
                return true;
            }
            previous = lanes.ProjectionsOf(history);
            k += Lanes::kBlock;
            continue;
        }
        // The blocks up to the next seam, with no check each.
        const int64_t end = std::min<int64_t>(vertices, k + BlocksOnPage(strip + k, kBlockSpan, kBlockStride) * Lanes::kBlock);
        // Two blocks a turn, with one branch, as for points.
        for (; k + 2 * Lanes::kBlock <= end; k += 2 * Lanes::kBlock) {
            PrefetchAhead(strip + k);
            const typename Lanes::Projections first = lanes.Project(strip + k);
            const typename Lanes::Projections second = lanes.Project(strip + k + Lanes::kBlock);
            const bool first_crosses = lanes.AnyEdgeEndingHereCrosses(previous, first);
            const bool second_crosses = lanes.AnyEdgeEndingHereCrosses(first, second);
            if (first_crosses | second_crosses) {
                return true;
            }
            previous = second;
        }
        for (; k + Lanes::kBlock <= end; k += Lanes::kBlock) {
            PrefetchAhead(strip + k);
            const typename Lanes::Projections current = lanes.Project(strip + k);
            if (lanes.AnyEdgeEndingHereCrosses(previous, current)) {
                return true;
            }
            previous = current;
        }
    }
    StripHistory history = lanes.HistoryOf(previous);
    return WalkStrip(plane, strip + k, vertices - k, history);
}

}  // namespace
}  // namespace brimvale
