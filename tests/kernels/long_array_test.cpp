// Arrays larger than the last-level cache, where the loops prefetch far
// ahead and the points' exact runs start and stop: the answer is the plain
// scan's with a hit anywhere around a point far into the array, on generic
// data and on data crowding the plane, and with no hit at all. And the
// module's strips answer as the plain scan does on either side of each
// length where it may hand them to another kernel (strips_to in the kernel
// list).
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "geometry/tri_plane.h"
#include "queries/kernel_choice.h"
#include "queries/plain_scans.h"
#include "queries/scan_plane.h"
#include "support/kernel_test.h"
#include "support/records.h"

namespace {

using brimvale::testing::KernelTest;

// 36 MiB of points or vertices: past the last-level cache.
constexpr int64_t kPoints = int64_t{3} << 20;
constexpr int64_t kVertices = int64_t{3} << 19;
constexpr int64_t kFarIn = int64_t{1} << 16;

// The plane y = 2; points at y = 3, and one in four near it when crowded.
const Tri kPlaneY2 = brimvale_test::MakeTri(brimvale_test::Vertex(0, 2, 0), brimvale_test::Vertex(1, 2, 0),
                                            brimvale_test::Vertex(0, 2, 1));

float Height(int64_t i, bool crowded) { return crowded && i % 4 == 1 ? 2.0000002f : 3.0f + static_cast<float>(i % 3); }

class LongArrays : public KernelTest {};

TEST_P(LongArrays, AgreeWithThePlainScanFarIntoTheArray) {
    const brimvale::ScanPlane plane = brimvale::MakeScanPlane(brimvale::ComputeTriPlane(&kPlaneY2));
    const int64_t hits[] = {-1, kFarIn - 3, kFarIn - 2, kFarIn - 1, kFarIn, kFarIn + 1, kFarIn + 17};
    for (const bool crowded : {false, true}) {
        std::vector<Vec3> points(static_cast<size_t>(kPoints));
        std::vector<TriVertex> strip(static_cast<size_t>(kVertices));
        for (int64_t i = 0; i < kPoints; ++i) {
            points[static_cast<size_t>(i)] = Vec3{static_cast<float>(i % 7), Height(i, crowded), 1};
        }
        for (int64_t i = 0; i < kVertices; ++i) {
            strip[static_cast<size_t>(i)] = brimvale_test::Vertex(static_cast<float>(i % 5), Height(i, crowded), 0);
        }
        for (const int64_t hit : hits) {
            if (hit >= 0) {
                points[static_cast<size_t>(hit)].y = 2;
                strip[static_cast<size_t>(hit)].y = 1;  // its edges cross
            }
            const auto point_count = static_cast<int32_t>(kPoints);
            const auto strip_count = static_cast<int32_t>(kVertices - 3);
            EXPECT_EQ(GetParam().scan_points(plane, points.data(), point_count),
                      brimvale::ScanPointsPlain(plane, points.data(), point_count))
                << "hit at " << hit << (crowded ? ", crowded" : "");
            EXPECT_EQ(GetParam().scan_strip(plane, strip.data(), strip_count),
                      brimvale::ScanStripPlain(plane, strip.data(), strip_count))
                << "hit at " << hit << (crowded ? ", crowded" : "");
            if (hit >= 0) {
                points[static_cast<size_t>(hit)].y = Height(hit, crowded);
                strip[static_cast<size_t>(hit)].y = Height(hit, crowded);
            }
        }
    }
}

// A strip below the plane up to a vertex far into it and above it after:
// only the edges there cross.
TEST_P(LongArrays, FindTheOneCrossingFarIntoTheStrip) {
    const brimvale::ScanPlane plane = brimvale::MakeScanPlane(brimvale::ComputeTriPlane(&kPlaneY2));
    std::vector<TriVertex> strip(static_cast<size_t>(kVertices));
    for (const int64_t side_change : {kFarIn - 2, kFarIn - 1, kFarIn, kFarIn + 1}) {
        for (int64_t i = 0; i < kVertices; ++i) {
            const float height = i < side_change ? 1.0f : 3.0f;
            strip[static_cast<size_t>(i)] = brimvale_test::Vertex(static_cast<float>(i % 5), height, 0);
        }
        const auto count = static_cast<int32_t>(kVertices - 3);
        EXPECT_TRUE(brimvale::ScanStripPlain(plane, strip.data(), count));
        EXPECT_TRUE(GetParam().scan_strip(plane, strip.data(), count)) << "side changes at " << side_change;
    }
}

BRIMVALE_TEST_EVERY_KERNEL(LongArrays);

// The module's own strip query, which may hand short and long strips to
// another kernel: on either side of each length, with the one crossing at
// the strip's end, and with none.
TEST(ModuleStrips, AnswerAsPlainOnEitherSideOfEachHandOver) {
    const brimvale::ScanPlane plane = brimvale::MakeScanPlane(brimvale::ComputeTriPlane(&kPlaneY2));
    const brimvale::StripQuery query = brimvale::ChooseKernel().query_strip;
    for (const int32_t count : {brimvale::kShortStripTriangles - 1, brimvale::kShortStripTriangles,
                                brimvale::kLongStripTriangles - 1, brimvale::kLongStripTriangles}) {
        std::vector<TriVertex> strip(static_cast<size_t>(count) + 3);
        for (size_t i = 0; i < strip.size(); ++i) {
            strip[i] = brimvale_test::Vertex(static_cast<float>(i % 5), 3.0f, 0);
        }
        EXPECT_FALSE(query(&kPlaneY2, strip.data(), count)) << count << " triangles";
        strip.back().y = 1;
        EXPECT_TRUE(brimvale::ScanStripPlain(plane, strip.data(), count));
        EXPECT_TRUE(query(&kPlaneY2, strip.data(), count)) << count << " triangles";
    }
}

}  // namespace
