// Point scan, the SSE2 lanes built for AVX: the same 128-bit operations in
// the three-operand encoding, which saves the register copies that limit
// the two-lane scan on CPUs that split 256-bit operations or lack AVX2.
#include "queries/block_scans.h"
#include "queries/point_lanes_sse.h"
#include "queries/point_scan.h"

namespace brimvale {

bool ScanPointsAvx128(const ScanPlane& plane, const Vec3* points, int32_t count) {
    return ScanPointsInBlocks<SsePointLanes>(plane, points, count);
}

bool QueryPointsAvx128(const Tri* reference, const Vec3* points, int32_t count) {
    return QueryPointsWith<ScanPointsAvx128>(reference, points, count);
}

}  // namespace brimvale
