// Point scan, two binary64 lanes with SSE2: the x86-64 baseline.
#include "queries/block_scans.h"
#include "queries/point_lanes_sse.h"
#include "queries/point_scan.h"

namespace brimvale {

bool ScanPointsSse2(const ScanPlane& plane, const Vec3* points, int32_t count) {
    return ScanPointsInBlocks<SsePointLanes>(plane, points, count);
}

bool QueryPointsSse2(const Tri* reference, const Vec3* points, int32_t count) {
    return QueryPointsWith<ScanPointsSse2>(reference, points, count);
}

}  // namespace brimvale
