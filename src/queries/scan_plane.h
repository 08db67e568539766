// The plane as the scans use it: the binary32 normal and the offset rounded
// to binary32, both widened (exactly) to binary64 once, before any scan.
#pragma once

#include "brimvale.h"
#include "geometry/tri_plane.h"

namespace brimvale {

struct ScanPlane {
    double nx;
    double ny;
    double nz;
    double offset;
};

// Internal linkage: this header is compiled into kernels for several
// instruction sets, and the linker must never hand one kernel's copy of a
// helper to code built for another. For the same reason the headers kernels
// include call builtins, not the standard library's inline functions
// (std::fabs, std::isless, std::min, ...): each of those would leave a weak
// copy, encoded for the file's instruction set, that the linker may pick for
// baseline code. The build checks the kernels' objects for such symbols.
namespace {

inline ScanPlane MakeScanPlane(const Plane& plane) {
    return ScanPlane{plane.normal.x, plane.normal.y, plane.normal.z, static_cast<float>(plane.offset)};
}

// normal . p summed z, y, x: the order of the point and strip scans.
inline double ProjectZYX(const ScanPlane& plane, float x, float y, float z) {
    return plane.nz * z + plane.ny * y + plane.nx * x;
}

}  // namespace

}  // namespace brimvale
