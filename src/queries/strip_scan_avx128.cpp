// Strip scan, the SSE2 lanes built for AVX: the same 128-bit operations in
// the three-operand encoding, for CPUs that split 256-bit operations or
// lack AVX2.
#include "queries/block_scans.h"
#include "queries/strip_lanes_sse.h"
#include "queries/strip_scan.h"

namespace brimvale {

bool ScanStripAvx128(const ScanPlane& plane, const TriVertex* strip, int32_t count) {
    return ScanStripInBlocks<SseStripLanes>(plane, strip, count);
}

bool QueryStripAvx128(const Tri* reference, const TriVertex* strip, int32_t count) {
    return QueryStripWith<ScanStripAvx128>(reference, strip, count);
}

}  // namespace brimvale
