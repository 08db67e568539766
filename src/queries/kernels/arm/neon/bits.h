// Bit patterns of the NEON lanes' scalars, which both scans compare.
#pragma once

#include <cstring>

namespace brimvale {
// Internal linkage, for the same reason as in scan_plane.h.
namespace {

template <typename Bits, typename Value>
inline Bits BitsOf(Value value) {
    static_assert(sizeof(Bits) == sizeof(Value));
    Bits bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

}  // namespace
}  // namespace brimvale
