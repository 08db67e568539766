// The strip's band (Lemma B of bounds.h) as the binary32 bit patterns that
// the AVX-512 strip lanes test Lemma P's binary32 distance against: Lemma
// B32 of bounds.h.
#pragma once

#include <cstdint>

#include "queries/kernels/bounds.h"
#include "queries/kernels/point_prefilter.h"
#include "queries/kernels/strip_prefilter.h"
#include "queries/kernels/x86/avx512/primitives.h"

namespace brimvale {
namespace {

// Binary32 bit patterns of the band's ends, for the test of Lemma B32.
struct Binary32Band {
    int32_t flip;  // the sign bit when the band lies below the plane
    int32_t low;   // max(B, L2)
    int32_t high;  // H2
};

constexpr int32_t kInfinityBits = 0x7f800000;
constexpr int32_t kLargestFloatBits = 0x7f7fffff;
constexpr int32_t kSmallestNormalBits = 0x00800000;
constexpr double kLargestFloat = 0x1.fffffep127;
constexpr double kSmallestNormalFloat = 0x1p-126;

// The pattern of the least binary32 value >= x (x >= 0 or NaN, which gets
// infinity), computed without a flag beyond inexact in any rounding mode.
inline int32_t AtLeastAsBinary32(double x) {
    if (!__builtin_islessequal(x, kLargestFloat)) {
        return kInfinityBits;
    }
    if (__builtin_isless(x, kSmallestNormalFloat)) {
        return kSmallestNormalBits;
    }
    const auto f = static_cast<float>(x);
    return BitsOf<int32_t>(f) + (__builtin_isless(static_cast<double>(f), x) ? 1 : 0);
}

// The pattern of the greatest binary32 value <= y (y >= 0 or NaN, which
// gets zero), likewise.
inline int32_t AtMostAsBinary32(double y) {
    if (__builtin_isgreaterequal(y, kLargestFloat)) {
        return kLargestFloatBits;
    }
    if (!__builtin_isgreaterequal(y, kSmallestNormalFloat)) {
        return 0;
    }
    const auto f = static_cast<float>(y);
    return BitsOf<int32_t>(f) - (__builtin_isgreater(static_cast<double>(f), y) ? 1 : 0);
}

inline Binary32Band MakeBinary32Band(const StripBand& band, const PrefilterPlane& coarse) {
    // 2^16 H (5/8) overflows nothing: H is capped first.
    const double high =
        __builtin_isless(band.high, kBinary32BandCapHigh) ? band.high * kBinary32BandHighScale : kLargestFloat;
    const int32_t low = AtLeastAsBinary32(band.low * kBinary32BandLowScale);
    const int32_t bound = BitsOf<int32_t>(coarse.bound);  // a NaN pattern when the test is off
    return Binary32Band{__builtin_signbit(band.flip) ? INT32_MIN : 0, low > bound ? low : bound,
                        AtMostAsBinary32(high)};
}

}  // namespace
}  // namespace brimvale
