// The four queries as a good engineer would write them plainly, kept as the
// reference every ratio is taken against. Same answers as the library; no
// vectors, no shared projections, no reading ahead. Each is a whole query:
// it derives the plane on every call, as the entry points do.
#pragma once

#include <cstdint>

#include "brimvale.h"

namespace brimvale_bench {

// Point by point; a hit is a distance of zero or NaN.
bool PlainPointArrayQuery(const Tri* reference, const Vec3* points, int32_t count);

// Triangle by triangle: six projections and up to three divisions each.
bool PlainStripQuery(const Tri* reference, const TriVertex* strip, int32_t count);

bool PlainPointQuery(const Tri* reference, float x, float y, float z);
bool PlainTriQuery(const Tri* reference, const Tri* second);

// What a call costs with no work in it: same signatures, never inlined.
bool EmptyPointQuery(const Tri* reference, float x, float y, float z);
bool EmptyTriQuery(const Tri* reference, const Tri* second);

}  // namespace brimvale_bench
