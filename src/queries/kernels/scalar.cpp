// The scalar kernel: the plain scans over the whole array, nothing read
// ahead. Every other kernel is tested against it, and the trap path runs it.
#include "geometry/tri_plane.h"
#include "queries/kernels/kernel_list.h"
#include "queries/plain_scans.h"

namespace brimvale::kernels::scalar {

bool ScanPoints(const ScanPlane& plane, const Vec3* points, int32_t count) {
    return ScanPointsPlain(plane, points, count);
}

bool QueryPoints(const Tri* reference, const Vec3* points, int32_t count) {
    return !ReadsNoPoint(count) && ScanPointsPlain(MakeScanPlane(ComputeTriPlane(reference)), points, count);
}

bool ScanStrip(const ScanPlane& plane, const TriVertex* strip, int32_t count) {
    return ScanStripPlain(plane, strip, count);
}

bool QueryStrip(const Tri* reference, const TriVertex* strip, int32_t count) {
    return !ReadsNoVertex(count) && ScanStripPlain(MakeScanPlane(ComputeTriPlane(reference)), strip, count);
}

}  // namespace brimvale::kernels::scalar
