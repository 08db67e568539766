/*
 * Runs the plain vertex walk over a whole strip with an empty history, and gives that scan to the
 * shared query wrapper.
 */
#include "queries/strip_scan.h"
#include "queries/strip_walk.h"

namespace brimvale {

bool ScanStripScalar(const ScanPlane& plane, const TriVertex* strip, int32_t count) {
    StripHistory history;
    return WalkStrip(plane, strip, StripVertexCount(count), history);
}

bool QueryStripScalar(const Tri* reference, const TriVertex* strip, int32_t count) {
    return QueryStripWith<ScanStripScalar>(reference, strip, count);
}

}  // namespace brimvale
