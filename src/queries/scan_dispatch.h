// The scans the array entry points run: each resolves to the fastest kernel
// this CPU supports, all of which give the scalar kernel's answers.
#pragma once

#include <cstdint>

#include "brimvale.h"
#include "queries/scan_plane.h"

namespace brimvale {

bool ScanPoints(const ScanPlane& plane, const Vec3* points, int32_t count);
bool ScanStrip(const ScanPlane& plane, const TriVertex* strip, int32_t count);

}  // namespace brimvale
