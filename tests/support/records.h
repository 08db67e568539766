// The library's records, built the way the tests need them.
#pragma once

#include <cstring>

#include "brimvale.h"

namespace brimvale_test {

// A vertex at (x, y, z) whose host bytes all hold `host_byte`: bytes no
// answer may depend on.
inline TriVertex Vertex(float x, float y, float z, unsigned char host_byte = 0) {
    TriVertex v{x, y, z, {}};
    std::memset(v.host_data, host_byte, sizeof v.host_data);
    return v;
}

inline TriVertex Vertex(Vec3 p) { return Vertex(p.x, p.y, p.z); }

inline Vec3 PositionOf(const TriVertex& v) { return Vec3{v.x, v.y, v.z}; }

inline Tri MakeTri(TriVertex v0, TriVertex v1, TriVertex v2) { return Tri{v0, v1, v2}; }

inline Tri TriThrough(Vec3 a, Vec3 b, Vec3 c) { return Tri{Vertex(a), Vertex(b), Vertex(c)}; }

}  // namespace brimvale_test
