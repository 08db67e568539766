// What the queries read and that they never write, as a host relies on it.
//
// Every input lives on read-only pages that end flush against an inaccessible
// page and hold exactly the bytes a query may read. A read one byte too far,
// or any write, kills the test with SIGSEGV.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <ostream>
#include <string>
#include <vector>

#include "brimvale.h"
#include "support/guarded_memory.h"
#include "support/records.h"

namespace {

using brimvale_test::MakeTri;
using brimvale_test::Vertex;

using brimvale_test::GuardedBytes;
using brimvale_test::GuardPoints;
using brimvale_test::GuardTriPositions;
using brimvale_test::GuardVertexPositions;

constexpr int32_t kMaxCount = std::numeric_limits<int32_t>::max();
constexpr int32_t kMinCount = std::numeric_limits<int32_t>::min();

// The plane y = 2 (normal (0, -1, 0), offset 2): distances are exact.
const Tri kPlaneY2 = MakeTri(Vertex(0, 2, 0), Vertex(1, 2, 0), Vertex(0, 2, 1));
// Collinear vertices: a not-a-number plane.
const Tri kDegenerate = MakeTri(Vertex(0, 0, 0), Vertex(1, 1, 1), Vertex(2, 2, 2));

// ---------------------------------------------------------------------------
// The guards themselves: without them every test below would pass vacuously.

void ReadByte(const unsigned char* at) { (void)*static_cast<const volatile unsigned char*>(at); }

void WriteByte(const unsigned char* at) { *const_cast<volatile unsigned char*>(at) = 0; }

TEST(GuardedBytesDeathTest, ReadingOneBytePastTheEndFaults) {
    const GuardedBytes bytes = GuardPoints({{1, 2, 3}});
    ReadByte(bytes.data() + bytes.size() - 1);
    EXPECT_DEATH(ReadByte(bytes.data() + bytes.size()), "");
}

TEST(GuardedBytesDeathTest, WritingFaults) {
    const GuardedBytes bytes = GuardPoints({{1, 2, 3}});
    EXPECT_DEATH(WriteByte(bytes.data()), "");
}

TEST(GuardedBytesDeathTest, ReadingBeforeAPageSizedRegionFaultsWithALeadingGuard) {
    const std::vector<unsigned char> page(4096, 7);
    const GuardedBytes bytes(page.data(), page.size(), GuardedBytes::Guard::kBeforeAndAfter);
    ReadByte(bytes.data());
    EXPECT_DEATH(ReadByte(bytes.data() - 1), "");
}

// ---------------------------------------------------------------------------
// The point array query reads points[0] up to the first hit, or all count
// points without one, and nothing for a count of zero or less.

std::vector<Vec3> OffPlanePoints(std::size_t n) {
    std::vector<Vec3> points;
    for (std::size_t i = 0; i < n; ++i) {
        points.push_back(Vec3{static_cast<float>(i), 3.0f + static_cast<float>(i % 5), -static_cast<float>(i)});
    }
    return points;
}

std::vector<Vec3> PointsWithHitAt(std::size_t k) {
    std::vector<Vec3> points = OffPlanePoints(k);
    points.push_back(Vec3{5, 2, -7});
    return points;
}

struct PointArrayCase {
    const char* name;
    Tri reference;
    std::vector<Vec3> readable;  // exactly the points the scan may read
    int32_t count;
    bool expected;
};

const PointArrayCase kPointArrayCases[] = {
    {"HitAt0Count1", kPlaneY2, PointsWithHitAt(0), 1, true},
    {"HitAt0Count1000", kPlaneY2, PointsWithHitAt(0), 1000, true},
    {"HitAt1Count3", kPlaneY2, PointsWithHitAt(1), 3, true},
    {"HitAt7AsLastOfCount", kPlaneY2, PointsWithHitAt(7), 8, true},
    {"HitAt999CountMax", kPlaneY2, PointsWithHitAt(999), kMaxCount, true},
    {"NoHitCount1", kPlaneY2, OffPlanePoints(1), 1, false},
    {"NoHitCount3", kPlaneY2, OffPlanePoints(3), 3, false},
    {"NoHitCount1000", kPlaneY2, OffPlanePoints(1000), 1000, false},
    {"Count0", kPlaneY2, {}, 0, false},
    {"CountMinus1", kPlaneY2, {}, -1, false},
    {"CountMin", kPlaneY2, {}, kMinCount, false},
    {"DegenerateCount0", kDegenerate, {}, 0, false},
    {"DegenerateCountMinus1", kDegenerate, {}, -1, false},
    {"DegenerateHitsFirstOfCount1", kDegenerate, OffPlanePoints(1), 1, true},
    {"DegenerateHitsFirstOfCount1000", kDegenerate, OffPlanePoints(1), 1000, true},
};

void PrintTo(const PointArrayCase& c, std::ostream* os) { *os << c.name; }

class PointArrayReads : public ::testing::TestWithParam<PointArrayCase> {};

TEST_P(PointArrayReads, OnlyUpToTheFirstHitOrCount) {
    const PointArrayCase& c = GetParam();
    const GuardedBytes reference = GuardTriPositions(c.reference);
    const GuardedBytes points = GuardPoints(c.readable);
    EXPECT_EQ(CheckTriPointArrayCollision(reference.As<Tri>(), points.As<Vec3>(), c.count), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, PointArrayReads, ::testing::ValuesIn(kPointArrayCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------
// The strip query reads strip[0] to strip[count + 2] without a hit, stops at
// the vertex that completes the first crossing edge, and reads nothing for a
// negative count. Only the positions are read: the last readable record's
// host bytes lie on the guard page.

// Vertices above y = 2, so no edge between them crosses it.
std::vector<TriVertex> AbovePlane(std::size_t n) {
    std::vector<TriVertex> strip;
    for (std::size_t i = 0; i < n; ++i) {
        strip.push_back(Vertex(static_cast<float>(i % 2), 3.0f + static_cast<float>(i % 4), static_cast<float>(i)));
    }
    return strip;
}

// The first crossing edge is (k - 1, k): vertex k is the first one below.
std::vector<TriVertex> FirstCrossingEndsAt(std::size_t k) {
    std::vector<TriVertex> strip = AbovePlane(k);
    strip.push_back(Vertex(0, 1, static_cast<float>(k)));
    return strip;
}

struct StripCase {
    const char* name;
    Tri reference;
    std::vector<TriVertex> readable;  // exactly the records the scan may read
    int32_t count;
    bool expected;
};

const StripCase kStripCases[] = {
    {"NoHitCount0", kPlaneY2, AbovePlane(3), 0, false},
    {"NoHitCount1", kPlaneY2, AbovePlane(4), 1, false},
    {"NoHitCount1000", kPlaneY2, AbovePlane(1003), 1000, false},
    {"FirstEdgeCrossesCount0", kPlaneY2, FirstCrossingEndsAt(1), 0, true},
    {"FirstEdgeCrossesCount1000", kPlaneY2, FirstCrossingEndsAt(1), 1000, true},
    {"ThirdVertexCrossesCount0", kPlaneY2, FirstCrossingEndsAt(2), 0, true},
    {"CrossingInLastTriangle", kPlaneY2, FirstCrossingEndsAt(4), 2, true},
    {"CrossingAtVertex500CountMax", kPlaneY2, FirstCrossingEndsAt(500), kMaxCount, true},
    {"CountMinus1", kPlaneY2, {}, -1, false},
    {"CountMin", kPlaneY2, {}, kMinCount, false},
    // A not-a-number plane skips every edge, the crossing ones too.
    {"DegenerateReadsAllOfCount0", kDegenerate, FirstCrossingEndsAt(2), 0, false},
    {"DegenerateReadsAllOfCount1000", kDegenerate, FirstCrossingEndsAt(1002), 1000, false},
    {"DegenerateCountMinus1", kDegenerate, {}, -1, false},
};

void PrintTo(const StripCase& c, std::ostream* os) { *os << c.name; }

class StripReads : public ::testing::TestWithParam<StripCase> {};

TEST_P(StripReads, OnlyPositionsUpToTheFirstCrossingOrCountPlus3) {
    const StripCase& c = GetParam();
    const GuardedBytes reference = GuardTriPositions(c.reference);
    const GuardedBytes strip = GuardVertexPositions(c.readable);
    EXPECT_EQ(CheckTriTriArrayCollision(reference.As<Tri>(), strip.As<TriVertex>(), c.count), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, StripReads, ::testing::ValuesIn(kStripCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------
// No query touches the host bytes of a Tri, whether reference or subject:
// v2's host bytes are on the guard page. The subject crosses the plane only
// through v2, so each answer needs v2's position.

TEST(TriHostBytes, AreReadByNoQuery) {
    const GuardedBytes reference = GuardTriPositions(kPlaneY2);
    const GuardedBytes second = GuardTriPositions(MakeTri(Vertex(0, 3, 0), Vertex(1, 3, 0), Vertex(0, 1, 0)));
    const GuardedBytes on_plane = GuardPoints({{5, 2, -7}});
    const Tri* ref = reference.As<Tri>();

    EXPECT_TRUE(CheckTriTriCollision(ref, second.As<Tri>()));
    EXPECT_TRUE(CheckTriPointCollision(ref, 5, 2, -7));
    // A Tri's three records are a strip of count 0.
    EXPECT_TRUE(CheckTriTriArrayCollision(ref, &second.As<Tri>()->v0, 0));
    EXPECT_TRUE(CheckTriPointArrayCollision(ref, on_plane.As<Vec3>(), 1));
}

}  // namespace
