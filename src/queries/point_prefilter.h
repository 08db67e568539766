// A binary32 test that clears most points without the binary64 distance.
//
// For finite binary32 inputs, the distance D = nz*z + ny*y + nx*x + offset
// evaluated in binary32 (three products, three sums, round to nearest)
// differs from the exact D by at most 5u * M + 6 * 2^-126, where
// u = 2^-24 and M = |nz z| + |ny y| + |nx x| + |offset|: the relative error
// of five roundings, and less than 2^-126 for each of the six results that
// may fall below the normal range, whether it is kept as a subnormal or a
// host has set flush-to-zero. With K >= |nx| + |ny| + |nz| and
// m = max(|x|, |y|, |z|), M <= K m + |offset|. So when the binary32 distance
// exceeds
//     T = 2^-19 * (K m + |offset|) + 2^-122
// in magnitude (T itself rounded, which costs less than the margins), the
// exact D is at least 2^-20 M away from zero, and the binary64 distance the
// plain scan computes (products exact and never subnormal, three sums,
// error at most 3 * 2^-53 * M) cannot be zero: the point is certainly off
// the plane. NaN or infinite inputs, or a binary32 overflow anywhere, make
// the distance or T NaN or infinite, and the test fails, so such points go
// to the exact test. The test only ever clears points; a point it does not
// clear is decided by the exact binary64 test.
#pragma once

#include <cmath>

#include "queries/scan_plane.h"

namespace brimvale {
// Internal linkage, for the same reason as in scan_plane.h.
namespace {

constexpr float kPrefilterRelative = 0x1p-19f;
constexpr float kPrefilterAbsolute = 0x1p-122f;

// The plane in binary32, as the prefilter uses it.
struct PrefilterPlane {
    float nx, ny, nz, offset;
    float scaled_norm;    // 2^-19 * (|nx| + |ny| + |nz|), rounded up by a margin
    float scaled_offset;  // 2^-19 * |offset| + 2^-122
};

inline PrefilterPlane MakePrefilterPlane(const ScanPlane& plane) {
    const auto nx = static_cast<float>(plane.nx);
    const auto ny = static_cast<float>(plane.ny);
    const auto nz = static_cast<float>(plane.nz);
    const auto offset = static_cast<float>(plane.offset);
    // Two roundings of the sum are covered by the factor (1 + 2^-20).
    const float norm = (std::fabs(nx) + std::fabs(ny) + std::fabs(nz)) * (1.0f + 0x1p-20f);
    return PrefilterPlane{nx, ny, nz, offset, kPrefilterRelative * norm,
                          kPrefilterRelative * std::fabs(offset) + kPrefilterAbsolute};
}

}  // namespace
}  // namespace brimvale
