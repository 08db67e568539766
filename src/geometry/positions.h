// Positions read from the host's records. Records need no alignment: a host
// may pack them at any byte. So a position is read with memcpy, which the
// language defines at any address and compilers turn into plain loads, and
// vector loads take a record's bytes as floats without a member access.
#pragma once

#include <cstddef>

#include "brimvale.h"

namespace brimvale {
// Internal linkage, for the same reason as in tri_plane.h.
namespace {

// The bytes of a record the queries read: its position, first in a Vec3 and
// in a TriVertex alike.
constexpr std::size_t kPositionBytes = sizeof(Vec3);

// A coordinate at a time: GCC copies a whole 12-byte record through the
// stack, but makes each 4-byte copy one load.
inline float FloatAt(const unsigned char* bytes) {
    float value;
    __builtin_memcpy(&value, bytes, sizeof value);
    return value;
}

inline Vec3 PositionAt(const void* record) {
    const auto* bytes = static_cast<const unsigned char*>(record);
    return Vec3{FloatAt(bytes), FloatAt(bytes + sizeof(float)), FloatAt(bytes + 2 * sizeof(float))};
}

// For unaligned vector loads of records from their first byte.
inline const float* FloatsAt(const void* record) { return static_cast<const float*>(record); }

// The three vertex records of a triangle, back to back.
inline const TriVertex* CornersOf(const Tri* tri) { return reinterpret_cast<const TriVertex*>(tri); }

}  // namespace
}  // namespace brimvale
