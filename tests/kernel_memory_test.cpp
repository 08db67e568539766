// The vector kernels read ahead in blocks, but must never touch a page the
// plain scan would not. Each case ends the readable bytes flush against an
// inaccessible page, right after the record where the plain scan stops, at
// every lane position; a kernel that reads one byte too far faults.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "brimvale.h"
#include "geometry/tri_plane.h"
#include "queries/scan_plane.h"
#include "support/guarded_memory.h"
#include "support/kernel_test.h"

namespace {

using brimvale_test::GuardPoints;
using brimvale_test::GuardVertexPositions;

constexpr int kLongest = 72;  // past several blocks of the widest kernel (16 records)

const Tri kPlaneY2{{0, 2, 0, {}}, {1, 2, 0, {}}, {0, 2, 1, {}}};

brimvale::ScanPlane PlaneY2() { return brimvale::MakeScanPlane(brimvale::ComputeTriPlane(&kPlaneY2)); }

// The kernel, and the whole query built with it, on the same guarded bytes.
template <typename Scan, typename Query, typename Record>
void ExpectAnswer(bool expected, Scan scan, Query query, const Record* records, int32_t count, int at) {
    EXPECT_EQ(scan(PlaneY2(), records, count), expected) << "count " << count << " at " << at;
    EXPECT_EQ(query(&kPlaneY2, records, count), expected) << "query, count " << count << " at " << at;
}

class KernelMemory : public brimvale::testing::KernelTest {};

TEST_P(KernelMemory, PointScansReadNothingAfterTheHitOrTheArray) {
    const auto& kernel = GetParam();
    for (int count = 1; count <= kLongest; ++count) {
        std::vector<Vec3> points(static_cast<size_t>(count), Vec3{1, 3, 1});
        // No hit: exactly count points are readable.
        ExpectAnswer(false, kernel.scan_points, kernel.query_points, GuardPoints(points).As<Vec3>(), count, -1);
        for (int hit = 0; hit < count; ++hit) {
            std::vector<Vec3> readable(points.begin(), points.begin() + hit + 1);
            readable.back().y = 2;
            ExpectAnswer(true, kernel.scan_points, kernel.query_points, GuardPoints(readable).As<Vec3>(), count, hit);
        }
    }
}

TEST_P(KernelMemory, StripScansReadNothingAfterTheHitOrTheLastPosition) {
    const auto& kernel = GetParam();
    for (int vertices = 3; vertices <= kLongest; ++vertices) {
        const int32_t count = vertices - 3;
        std::vector<TriVertex> strip;
        for (int i = 0; i < vertices; ++i) {
            strip.push_back(TriVertex{static_cast<float>(i), 3.0f + static_cast<float>(i % 2), 0, {}});
        }
        // No hit: all positions readable, the last record's host bytes not.
        ExpectAnswer(false, kernel.scan_strip, kernel.query_strip, GuardVertexPositions(strip).As<TriVertex>(), count, -1);
        // One vertex dips below the plane; the plain scan stops at the
        // vertex that closes the first crossing edge.
        for (int below = 0; below < vertices; ++below) {
            std::vector<TriVertex> dipping = strip;
            dipping[static_cast<size_t>(below)].y = 1;
            const auto stop = static_cast<size_t>(std::max(below, 1));
            const std::vector<TriVertex> readable(dipping.begin(), dipping.begin() + static_cast<long>(stop) + 1);
            ExpectAnswer(true, kernel.scan_strip, kernel.query_strip, GuardVertexPositions(readable).As<TriVertex>(), count, below);
        }
    }
}

BRIMVALE_TEST_EVERY_KERNEL(KernelMemory);

}  // namespace
