// Binary32 and binary64 values to and from their bit patterns, for tests
// that build NaN payloads and compare results bit for bit.
#pragma once

#include <cstdint>
#include <cstring>

namespace brimvale::testing {

inline float FromBits(uint32_t bits) {
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

inline uint32_t BitsOf(float value) {
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

inline uint64_t BitsOf(double value) {
    uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

}  // namespace brimvale::testing
