// The reference plane of a triangle, the one thing every query tests against.
#pragma once

#include "brimvale.h"

namespace brimvale {

// A point p lies on the plane when normal . p + offset is zero.
struct Plane {
    Vec3 normal;    // unit normal, each component rounded to binary32
    double offset;  // -(normal . v0), binary64; most queries round it to binary32
};

// Reads only the three position triples of `tri`. A pointer, not a
// reference: a reference would promise the compiler all 72 bytes, and it may
// then widen loads into the host's bytes of v2, which may not be readable.
Plane ComputeTriPlane(const Tri* tri);

}  // namespace brimvale
