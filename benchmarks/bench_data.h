// The inputs every benchmark scans: one reference triangle on a sloped plane
// and arrays that never touch that plane, so every scan reads to the end.
#pragma once

#include <cstdint>

#include "brimvale.h"

namespace brimvale_bench {

// The plane x/4 + y/2 + z = 1: all three normal components nonzero, so no
// product in a projection is trivially zero.
const Tri& ReferenceTriangle();

// The first `count` of a shared array of points strictly above the plane,
// with varied coordinates. Built once, on first use, for the largest size.
const Vec3* PointsOffPlane(int64_t count);

// The first `count` vertices of a shared strip lying wholly above the plane.
// Neighbouring vertices project differently, so every edge of the plain scan
// reaches its division and lands outside [0, 1].
const TriVertex* StripAbovePlane(int64_t count);

// The same, but one record in four (at random) lies a few ulps above the
// plane: too near for any prefilter to clear, never on it.
const Vec3* PointsNearPlane(int64_t count);
const TriVertex* StripNearPlane(int64_t count);
// As StripAbovePlane, but its first vertex lies just above the plane, as in
// StripNearPlane: the band taken from it holds almost no vertex.
const TriVertex* StripFirstNearPlane(int64_t count);

// The largest array any benchmark asks for, in records.
constexpr int64_t kMaxRecords = int64_t{16} << 20;

}  // namespace brimvale_bench
