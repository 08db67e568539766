// The NEON kernel, for every aarch64 CPU: pairs of binary64 lanes, each
// doing exactly the plain scan's operations in its order, behind
// prefilters that only ever clear records. The point scan is in
// neon/point_lanes.h, sixteen points a block behind a binary32 test; the
// strip scan in neon/strip_lanes.h, four vertices a block behind the band
// and edge tests of bounds.h (Lemmas B and E).
// Nothing here may fuse a multiply-add: GCC contracts a*b+c on aarch64
// unless told not to, and the library's flags tell it (the disassembly check
// of the module proves it).
//
// Every comparison that may meet a NaN is an equality, which is quiet, or
// works on bit patterns: NaN inputs, NaN projections (a degenerate
// reference) and the NaN before a strip's first vertex raise no flag, as in
// the plain scans. What the lanes may still raise on rare inputs that the
// plain scan would not is caught on the way out (status_flags.h), from the
// host's FPSR; the prefilters' bounds hold in every rounding direction the
// host's FPCR may set, and with FPCR.FZ.
#include <cstdint>

#include "brimvale.h"
#include "queries/kernels/arm/neon/point_lanes.h"
#include "queries/kernels/arm/neon/strip_lanes.h"
#include "queries/kernels/block_scans.h"
#include "queries/kernels/kernel_list.h"

namespace brimvale::kernels::BRIMVALE_KERNEL_NAME {

bool ScanPoints(const ScanPlane& plane, const Vec3* points, int32_t count) {
    return ScanPointsWith<ScanPointsNeon>(plane, points, count);
}

bool QueryPoints(const Tri* reference, const Vec3* points, int32_t count) {
    return QueryPointsThrough<ScanPointsNeon>(reference, points, count);
}

bool ScanStrip(const ScanPlane& plane, const TriVertex* strip, int32_t count) {
    return ScanStripWith<ScanStripInBlocks<NeonStripLanes>, kShortestStripFor<NeonStripLanes>>(plane, strip, count);
}

bool QueryStrip(const Tri* reference, const TriVertex* strip, int32_t count) {
    return QueryStripThrough<ScanStripInBlocks<NeonStripLanes>, kShortestStripFor<NeonStripLanes>>(reference, strip,
                                                                                                  count);
}

}  // namespace brimvale::kernels::BRIMVALE_KERNEL_NAME
