#pragma once

#include <cstdint>

#include "brimvale.h"
#include "geometry/tri_plane.h"
#include "queries/scan_plane.h"
#include "queries/strip_walk.h"

namespace brimvale {

// Every strip-scan kernel answers: does an edge of one of the strip
// triangles 0 to count (inclusive) cross the plane or end on it? Triangle i
// is strip[i], strip[i + 1], strip[i + 2] with edges (i, i+1), (i+1, i+2),
// (i+2, i). At most strip[0 .. count + 2] is read, nothing for a negative
// count. All kernels give the same answer on every input.
using StripScanKernel = bool (*)(const ScanPlane& plane, const TriVertex* strip, int32_t count);

// The whole array query: the reference's plane, then the scan.
using StripQuery = bool (*)(const Tri* reference, const TriVertex* strip, int32_t count);

// Strips of fewer triangles are done before a vector kernel would be set up.
constexpr int32_t kShortestVectorStrip = 2;  // in triangles, counted as `count`

// The plain scan: reads only position bytes, and nothing past the vertices
// of the first triangle that hits.
bool ScanStripScalar(const ScanPlane& plane, const TriVertex* strip, int32_t count);

// Internal linkage, for the same reason as in scan_plane.h.
namespace {

// The whole query, built into each kernel's file, as QueryPointsWith is.
template <StripScanKernel scan>
inline bool QueryStripWith(const Tri* reference, const TriVertex* strip, int32_t count) {
    const ScanPlane plane = MakeScanPlane(ComputeTriPlane(reference));
    if (count < kShortestVectorStrip) {
        StripHistory history;
        return WalkStrip(plane, strip, StripVertexCount(count), history);
    }
    return scan(plane, strip, count);
}

}  // namespace

// The plain query: the plain scan, nothing read ahead.
bool QueryStripScalar(const Tri* reference, const TriVertex* strip, int32_t count);

#if defined(BRIMVALE_X86_KERNELS)
// Vector kernels, and the whole queries built with them. They may read host
// bytes and vertices after a hit, but only on pages the plain scan reads by
// then, and never past strip[count + 2].
bool ScanStripSse2(const ScanPlane& plane, const TriVertex* strip, int32_t count);
bool ScanStripAvx128(const ScanPlane& plane, const TriVertex* strip, int32_t count);
bool ScanStripAvx2(const ScanPlane& plane, const TriVertex* strip, int32_t count);
bool QueryStripSse2(const Tri* reference, const TriVertex* strip, int32_t count);
bool QueryStripAvx128(const Tri* reference, const TriVertex* strip, int32_t count);
bool QueryStripAvx2(const Tri* reference, const TriVertex* strip, int32_t count);
#endif

}  // namespace brimvale
