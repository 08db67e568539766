// The scaled plane in binary32 that the x86 point lanes test points
// against: Lemma P of bounds.h.
#pragma once

#include <cstdint>

#include "queries/bit_patterns.h"
#include "queries/kernels/bounds.h"
#include "queries/scan_plane.h"

namespace brimvale {
// Internal linkage, for the same reason as in scan_plane.h.
namespace {

// The scaled plane in binary32, as the prefilter uses it.
struct PrefilterPlane {
    float nx, ny, nz, offset;
    float bound;  // B, or a NaN above every finite pattern when the test is off
};

inline PrefilterPlane MakePrefilterPlane(const ScanPlane& plane) {
    const auto nx = static_cast<float>(plane.nx);
    const auto ny = static_cast<float>(plane.ny);
    const auto nz = static_cast<float>(plane.nz);
    const auto offset = static_cast<float>(plane.offset);
    // Quiet comparisons, and products that neither overflow nor fall below
    // the normal range: setting up raises no flag.
    const bool unit_normal = __builtin_islessequal(__builtin_fabsf(nx) + __builtin_fabsf(ny) + __builtin_fabsf(nz),
                                                   kPrefilterUnitNormalSum);
    const bool offset_in_range = __builtin_isless(__builtin_fabsf(offset), kPrefilterOffsetLimit);
    if (!unit_normal || !offset_in_range) {
        return PrefilterPlane{nx, ny, nz, offset, FromBits<float>(kPrefilterOffBits)};
    }
    const float scaled_offset = offset * kPrefilterScale;
    const float bound = __builtin_isgreaterequal(__builtin_fabsf(scaled_offset), kPrefilterSmallOffset)
                            ? __builtin_fabsf(scaled_offset) * kPrefilterBoundSlope + kPrefilterBoundFloor
                            : kPrefilterSmallOffsetBound;
    return PrefilterPlane{nx * kPrefilterScale, ny * kPrefilterScale, nz * kPrefilterScale, scaled_offset, bound};
}

}  // namespace
}  // namespace brimvale
