// The two edge-crossing queries on arbitrary input: both entry points against
// the independent model, every strip kernel against the scalar kernel (its
// answer, and the status flags its whole query leaves in every rounding and
// flush mode), and the caller's memory unchanged.
//
// Input: flags, seam selector, trap selector, reference triangle, second
// triangle, then as many strip vertices as the bytes left make (at most
// 400); the strip count uses them all (count + 3 vertices, or -1 for fewer
// than three).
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

constexpr std::size_t kMaxVertices = 400;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    using fuzz::Require;
    fuzz::ByteReader in(data, size);
    const uint16_t seam = in.Uint16();
    const int traps = fuzz::TrapsFrom(in.Byte());
    const std::vector<Tri> triangles = {in.Triangle(), in.Triangle()};
    const std::vector<Tri> originals = triangles;
    const Tri& reference = triangles[0];
    const Tri& second = triangles[1];

    std::vector<TriVertex> strip(std::min(in.CoordinatesLeft() / 3, kMaxVertices));
    for (TriVertex& v : strip) {
        v = in.Vertex();
    }
    if (strip.size() < 3) {
        strip.clear();
    }
    const int32_t count = static_cast<int32_t>(strip.size()) - 3 + (strip.empty() ? 2 : 0);
    const fuzz::PagePlaced<TriVertex> placed(strip, seam);

    Require(CheckTriTriCollision(&reference, &second) == model::ModelCheckTriTriCollision(&reference, &second),
            "CheckTriTriCollision differs from the model");

    const bool expected = model::ModelCheckTriTriArrayCollision(&reference, placed.data(), count);
    Require(CheckTriTriArrayCollision(&reference, placed.data(), count) == expected,
            "CheckTriTriArrayCollision differs from the model");

    const brimvale::ScanPlane plane = brimvale::MakeScanPlane(brimvale::ComputeTriPlane(&reference));
    for (const auto& kernel : brimvale::testing::KernelsRunningHere()) {
        Require(kernel.scan_strip(plane, placed.data(), count) == expected, kernel.name);
        Require(kernel.query_strip(&reference, placed.data(), count) == expected, kernel.name);
        fuzz::RequirePlainFlags(kernel.name, kernel.query_strip, brimvale::kernels::scalar::QueryStrip, &reference, placed.data(),
                                count);
    }

    if (in.TrapsUnmasked()) {
        const bool trapping = fuzz::AnswerWithTrapsUnmasked(
            traps, [&] { return CheckTriTriArrayCollision(&reference, placed.data(), count); });
        Require(!trapping || expected, "CheckTriTriArrayCollision with traps unmasked found a hit the model did not");
    }

    Require(fuzz::Unchanged(placed.data(), strip), "an edge query wrote to the strip");
    Require(fuzz::Unchanged(triangles.data(), originals), "an edge query wrote to its triangles");
    return 0;
}
