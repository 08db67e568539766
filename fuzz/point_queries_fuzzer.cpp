// The two point queries on arbitrary input: both entry points against the
// independent model, every point kernel against the scalar kernel (its
// answer, and the status flags its whole query leaves in every rounding and
// flush mode), and the caller's memory unchanged.
//
// Input: flags, seam selector, trap selector, reference triangle, the single
// point, then as many array points as the bytes left make (at most 400).
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "brimvale.h"
#include "fuzz_input.h"
#include "geometry/tri_plane.h"
#include "queries/scan_plane.h"
#include "reference_model.h"
#include "support/kernel_list.h"

namespace {

constexpr std::size_t kMaxPoints = 400;

Vec3 PointFrom(fuzz::ByteReader& in) {
    const float x = in.Coordinate();
    const float y = in.Coordinate();
    return Vec3{x, y, in.Coordinate()};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    using fuzz::Require;
    fuzz::ByteReader in(data, size);
    const uint16_t seam = in.Uint16();
    const int traps = fuzz::TrapsFrom(in.Byte());
    const Tri reference = in.Triangle();
    const std::vector<Tri> original_reference = {reference};
    const Vec3 single = PointFrom(in);

    std::vector<Vec3> points(std::min(in.CoordinatesLeft() / 3, kMaxPoints));
    for (Vec3& p : points) {
        p = PointFrom(in);
    }
    const int32_t count = static_cast<int32_t>(points.size());
    const fuzz::PagePlaced<Vec3> placed(points, seam);

    Require(CheckTriPointCollision(&reference, single.x, single.y, single.z) ==
                model::ModelCheckTriPointCollision(&reference, single.x, single.y, single.z),
            "CheckTriPointCollision differs from the model");

    const bool expected = model::ModelCheckTriPointArrayCollision(&reference, placed.data(), count);
    Require(CheckTriPointArrayCollision(&reference, placed.data(), count) == expected,
            "CheckTriPointArrayCollision differs from the model");

    const brimvale::ScanPlane plane = brimvale::MakeScanPlane(brimvale::ComputeTriPlane(&reference));
    for (const auto& kernel : brimvale::testing::KernelsRunningHere()) {
        Require(kernel.scan_points(plane, placed.data(), count) == expected, kernel.name);
        Require(kernel.query_points(&reference, placed.data(), count) == expected, kernel.name);
        fuzz::RequirePlainFlags(kernel.name, kernel.query_points, brimvale::kernels::scalar::QueryPoints, &reference, placed.data(),
                                count);
    }

    if (in.TrapsUnmasked()) {
        const bool trapping = fuzz::AnswerWithTrapsUnmasked(
            traps, [&] { return CheckTriPointArrayCollision(&reference, placed.data(), count); });
        Require(!trapping || expected, "CheckTriPointArrayCollision with traps unmasked found a hit the model did not");
    }

    Require(fuzz::Unchanged(placed.data(), points), "a point query wrote to the points");
    Require(fuzz::Unchanged(&reference, original_reference), "a point query wrote to the reference");
    return 0;
}
