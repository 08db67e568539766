// Strip scan, two triangles at a time with SSE2: the x86-64 baseline.
#include "queries/block_scans.h"
#include "queries/strip_lanes_sse.h"
#include "queries/strip_scan.h"

namespace brimvale {

bool ScanStripSse2(const ScanPlane& plane, const TriVertex* strip, int32_t count) {
    return ScanStripInBlocks<SseStripLanes>(plane, strip, count);
}

bool QueryStripSse2(const Tri* reference, const TriVertex* strip, int32_t count) {
    return QueryStripWith<ScanStripSse2>(reference, strip, count);
}

}  // namespace brimvale
