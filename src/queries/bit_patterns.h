// Bit patterns of floating-point values, and back: the one bit cast the
// scans and every kernel use where a test works on the patterns.
#pragma once

namespace brimvale {
// Internal linkage, for the same reason as in scan_plane.h.
namespace {

template <typename Bits, typename Value>
inline Bits BitsOf(Value value) {
    static_assert(sizeof(Bits) == sizeof(Value));
    Bits bits = 0;
    __builtin_memcpy(&bits, &value, sizeof bits);
    return bits;
}

template <typename Value, typename Bits>
inline Value FromBits(Bits bits) {
    static_assert(sizeof(Bits) == sizeof(Value));
    Value value = 0;
    __builtin_memcpy(&value, &bits, sizeof value);
    return value;
}

}  // namespace
}  // namespace brimvale
