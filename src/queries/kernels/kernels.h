// The kernels built into this library, each in its own namespace
// brimvale::kernels::<name>, declared from the one list of kernels
// (kernel_list.cmake, which writes kernel_list.inc for this build).
//
// Every kernel defines the same four functions and gives the plain scans'
// answers (plain_scans.h) on every input; kernels differ only in speed.
// The Scan functions take a plane; the Query functions derive it from the
// reference triangle in the kernel's own instruction set, which is most of
// a short array's cost. A vector kernel may read records after a hit, but
// only on pages the plain scan reads by then: never past points[count - 1],
// nor past strip[count + 2] (whose host bytes it may read and discard).
#pragma once

#include <cstdint>

#include "brimvale.h"
#include "queries/kernels/kernel_list.inc"
#include "queries/scan_plane.h"

namespace brimvale {

using PointScan = bool (*)(const ScanPlane& plane, const Vec3* points, int32_t count);
using PointQuery = bool (*)(const Tri* reference, const Vec3* points, int32_t count);
using StripScan = bool (*)(const ScanPlane& plane, const TriVertex* strip, int32_t count);
using StripQuery = bool (*)(const Tri* reference, const TriVertex* strip, int32_t count);

#define BRIMVALE_KERNEL(name, runs_here, preferred)                                \
    namespace kernels::name {                                                      \
    bool ScanPoints(const ScanPlane& plane, const Vec3* points, int32_t count);    \
    bool QueryPoints(const Tri* reference, const Vec3* points, int32_t count);     \
    bool ScanStrip(const ScanPlane& plane, const TriVertex* strip, int32_t count); \
    bool QueryStrip(const Tri* reference, const TriVertex* strip, int32_t count);  \
    }
BRIMVALE_KERNELS
#undef BRIMVALE_KERNEL

}  // namespace brimvale
