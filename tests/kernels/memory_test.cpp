// The vector kernels read ahead in blocks, but must never touch a page the
// plain scan would not. Each case ends the readable bytes flush against an
// inaccessible page, right after the record where the plain scan stops, at
// every lane position; a kernel that reads one byte too far faults.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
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

// Records need no alignment, so an array may start at any byte and a page
// seam may fall inside any field of a record. Arrays over two pages long,
// whose readable bytes end 0 to 11 bytes (points) or 0 to 23 bytes (strips)
// after the last position the plain scan reads, put both the seam inside
// the array and the guard page after the hit at every offset inside a
// record; the hit takes every lane of a run of 32 records, and the count
// reaches well past it.
constexpr int kFirstHitPastASeam = 341;  // a point array 4 KiB in: past one seam
constexpr int kFirstStripHitPastASeam = 170;
constexpr int kHitsInARow = 32;
constexpr int kCountedPastTheHit = 59;

TEST_P(KernelMemory, PointScansStopAtTheHitWhereverTheArrayStarts) {
    const auto& kernel = GetParam();
    for (std::size_t tail = 0; tail < sizeof(Vec3); ++tail) {
        SCOPED_TRACE(::testing::Message() << tail << " bytes readable after the last point read");
        for (int hit = kFirstHitPastASeam; hit < kFirstHitPastASeam + kHitsInARow; ++hit) {
            std::vector<Vec3> readable(static_cast<size_t>(hit) + 1, Vec3{1, 3, 1});
            readable.back().y = 2;
            const auto guarded = GuardPoints(readable, tail);
            ExpectAnswer(true, kernel.scan_points, kernel.query_points, guarded.As<Vec3>(), hit + 1 + kCountedPastTheHit, hit);
        }
        const std::vector<Vec3> points(kFirstHitPastASeam + kHitsInARow, Vec3{1, 3, 1});
        ExpectAnswer(false, kernel.scan_points, kernel.query_points, GuardPoints(points, tail).As<Vec3>(),
                     static_cast<int32_t>(points.size()), -1);
    }
}

TEST_P(KernelMemory, StripScansStopAtTheHitWhereverTheArrayStarts) {
    const auto& kernel = GetParam();
    auto vertex = [](int i) { return TriVertex{static_cast<float>(i % 7), 3.0f + static_cast<float>(i % 2), 0, {}}; };
    for (std::size_t tail = 0; tail < sizeof(TriVertex); ++tail) {
        SCOPED_TRACE(::testing::Message() << tail << " bytes readable after the last position read");
        for (int below = kFirstStripHitPastASeam; below < kFirstStripHitPastASeam + kHitsInARow; ++below) {
            std::vector<TriVertex> readable;
            for (int i = 0; i <= below; ++i) {
                readable.push_back(vertex(i));
            }
            readable.back().y = 1;  // the edge that ends here crosses the plane
            const auto guarded = GuardVertexPositions(readable, tail);
            ExpectAnswer(true, kernel.scan_strip, kernel.query_strip, guarded.As<TriVertex>(),
                         below + kCountedPastTheHit, below);
        }
        std::vector<TriVertex> strip;
        for (int i = 0; i < kFirstStripHitPastASeam + kHitsInARow; ++i) {
            strip.push_back(vertex(i));
        }
        ExpectAnswer(false, kernel.scan_strip, kernel.query_strip, GuardVertexPositions(strip, tail).As<TriVertex>(),
                     static_cast<int32_t>(strip.size()) - 3, -1);
    }
}

BRIMVALE_TEST_EVERY_KERNEL(KernelMemory);

}  // namespace
