// The concrete outcomes the library promises, through the public entry points
// and the plane derivation they share.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "brimvale.h"
#include "geometry/tri_plane.h"
#include "support/float_bits.h"
#include "support/records.h"

namespace {

using brimvale_test::TriThrough;
using brimvale_test::Vertex;

using brimvale::testing::BitsOf;

// As an input this poisons a coordinate; as an expected value it makes SameValue accept any NaN,
// whatever its payload.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();


// Keeps the order of the points, which decides the triangles: triangle k is made of points k, k+1
// and k+2, so n points give n - 2 triangles.
std::vector<TriVertex> MakeStrip(const std::vector<Vec3>& points) {
    std::vector<TriVertex> strip;
    for (const Vec3& p : points) strip.push_back(Vertex(p));
    return strip;
}

// Lies in z = 0 with both legs on the axes, so the cross product of its edges is (0, 0, leg *
// leg). The leg alone therefore decides whether that product underflows, fits or overflows in
// binary32.
Tri RightTriangle(float leg) { return TriThrough({0, 0, 0}, {leg, 0, 0}, {0, leg, 0}); }

// The plane y = 2, normal (0, -1, 0), offset 2.
const Tri kLevel = TriThrough({0, 2, 0}, {1, 2, 0}, {0, 2, 1});
// Its edges (1, 1, 1) and (2, 2, 2) have a zero cross product, so the plane has no direction and
// becomes NaN. The cases below expect point queries against it to hit and triangle queries to
// miss.
const Tri kCollinear = TriThrough({0, 0, 0}, {1, 1, 1}, {2, 2, 2});

// NaN in an expectation stands for any NaN; every other value is compared
// bit for bit, so the sign of a zero counts.
template <typename Float>
::testing::AssertionResult SameValue(Float expected, Float actual) {
    // Plain == would take 0.0 and -0.0 as equal and would never match a NaN. A NaN result where a
    // number is expected still fails, because the bits differ.
    if (std::isnan(expected) ? std::isnan(actual) : BitsOf(expected) == BitsOf(actual)) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "expected " << expected << ", got " << actual;
}

// SameValue deduces one type from both arguments, so the normal must stay float and the offset
// double, as in the plane they are compared with.
struct PlaneCase {
    const char* name;
    Tri tri;
    Vec3 normal;
    double offset;
};

TEST(StatedPlanes, NormalAndOffsetAreExact) {
    // The signs of the zeros are what the stated arithmetic produces.
    const PlaneCase cases[] = {
        {"level y=2", kLevel, {-0.0f, -1.0f, -0.0f}, 2.0},
        {"in y=0, sloped vertices", TriThrough({0, 0, 0}, {1, 0, 1}, {1, 0, 0}), {0.0f, 1.0f, 0.0f}, -0.0},
        {"45 degrees", TriThrough({0, 0, 0}, {1, 0, 0}, {0, 1, 1}), {0.0f, -0.70710677f, 0.70710677f}, -0.0},
        {"legs 1e-23 underflow", RightTriangle(1e-23f), {kNaN, kNaN, kNaN}, kNaN},
        {"legs 3e-23", RightTriangle(3e-23f), {0.0f, 0.0f, 1.0f}, -0.0},
        {"legs 1.8e19", RightTriangle(1.8e19f), {0.0f, 0.0f, 1.0f}, -0.0},
        {"legs 1.9e19 overflow", RightTriangle(1.9e19f), {0.0f, 0.0f, kNaN}, kNaN},
        {"collinear", kCollinear, {kNaN, kNaN, kNaN}, kNaN},
        {"v0 == v1", TriThrough({1, 2, 3}, {1, 2, 3}, {4, 5, 7}), {kNaN, kNaN, kNaN}, kNaN},
        {"v1 == v2", TriThrough({1, 2, 3}, {4, 5, 7}, {4, 5, 7}), {kNaN, kNaN, kNaN}, kNaN},
        {"NaN vertex", TriThrough({0, 0, 0}, {1, 0, 0}, {0, kNaN, 0}), {kNaN, kNaN, kNaN}, kNaN},
    };
    for (const PlaneCase& c : cases) {
        SCOPED_TRACE(c.name);
        const brimvale::Plane plane = brimvale::ComputeTriPlane(&c.tri);
        EXPECT_TRUE(SameValue(c.normal.x, plane.normal.x));
        EXPECT_TRUE(SameValue(c.normal.y, plane.normal.y));
        EXPECT_TRUE(SameValue(c.normal.z, plane.normal.z));
        EXPECT_TRUE(SameValue(c.offset, plane.offset));
    }
}

// Two expectations, because the single and array queries may disagree on the same point: the first
// vertex of the sloped triangle hits in one and misses in the other.
struct PointCase {
    const char* name;
    Tri reference;
    Vec3 point;
    bool single;  // CheckTriPointCollision
    bool array;   // CheckTriPointArrayCollision on the one-point array
};

// The plane is unbounded and a hit needs a distance of exactly zero, or NaN. For kLevel the
// distance is 2 - y when x and z are finite, so (5, 2, -7) hits far outside the edges and y =
// 2.0001 misses. Rounding can keep even a triangle's own vertices off its plane, as the sloped
// cases show.
TEST(StatedPoints, SingleAndOnePointArray) {
    const Tri sloped = TriThrough({1, 2, 3}, {4, 6, 5}, {2, 7, 1});
    const PointCase cases[] = {
        {"on y=2 outside the edges", kLevel, {5, 2, -7}, true, true},
        {"just above y=2", kLevel, {0, 2.0001f, 0}, false, false},
        {"own vertex, offset unrounded", sloped, {1, 2, 3}, true, false},
        {"own second vertex", sloped, {4, 6, 5}, false, false},
        {"own third vertex", sloped, {2, 7, 1}, false, false},
        {"collinear reference", kCollinear, {3, -4, 5}, true, true},
        {"collinear reference, point at infinity", kCollinear, {kInf, 0, 0}, true, true},
        {"NaN coordinate", kLevel, {0, kNaN, 0}, true, true},
        {"infinitely far off the plane", kLevel, {0, kInf, 0}, false, false},
        // 0 * infinity in the distance is NaN, which counts as a hit.
        {"infinite along the plane", kLevel, {kInf, 2, 0}, true, true},
    };
    for (const PointCase& c : cases) {
        SCOPED_TRACE(c.name);
        const Vec3& p = c.point;
        EXPECT_EQ(c.single, CheckTriPointCollision(&c.reference, p.x, p.y, p.z));
        EXPECT_EQ(c.array, CheckTriPointArrayCollision(&c.reference, &c.point, 1));
    }
}

TEST(StatedPoints, ArrayCountsOnlyTheFirstCountPoints) {
    // Against kLevel only the middle point, at y = 2, is a hit, so the answer turns from false to
    // true between count 1 and count 2.
    const Vec3 points[] = {{0, 0, 0}, {3, 2, 3}, {0, 5, 0}};
    EXPECT_TRUE(CheckTriPointArrayCollision(&kLevel, points, 3));
    EXPECT_TRUE(CheckTriPointArrayCollision(&kLevel, points, 2));
    EXPECT_FALSE(CheckTriPointArrayCollision(&kLevel, points, 1));
    EXPECT_TRUE(CheckTriPointArrayCollision(&kCollinear, points, 1));
    // No point is read for a count below 1, so no array is needed at all,
    // even where every point would be a hit.
    for (const int32_t count : {0, -1, INT32_MIN}) {
        SCOPED_TRACE(count);
        EXPECT_FALSE(CheckTriPointArrayCollision(&kLevel, nullptr, count));
        EXPECT_FALSE(CheckTriPointArrayCollision(&kCollinear, nullptr, count));
    }
}

// The roles are not interchangeable: the reference supplies an unbounded plane, the second
// triangle the edges tested against it. kLevel hits kBRaised, but not the other way round.
struct TriangleCase {
    const char* name;
    Tri reference;
    Tri second;
    bool expected;
};

// Two triangles whose first edges meet the plane only after rounding of their
// own (coplanar) vertices.
const Tri kSlopedT1 = TriThrough({2, 0, 0}, {3, 3, 2}, {2, 4, 5});
const Tri kSlopedT2 = TriThrough({1, 4, 5}, {4, -2, 5}, {2, -2, -2});
// Its first edge runs from y = 3 to y = 1, so it meets y = 2 halfway. Its own plane is z = 0,
// which kLevel touches with two vertices.
const Tri kB = TriThrough({0, 3, 0}, {0, 1, 0}, {1, 3, 0});
// The same shape moved to the plane z = 10. It still crosses y = 2, but kLevel reaches only from z
// = 0 to z = 1 and cannot touch its plane.
const Tri kBRaised = TriThrough({0, 3, 10}, {0, 1, 10}, {1, 3, 10});

// The reference (0,0,0), (1,0,0), (0,1,1) and a triangle whose first vertex
// sits 2^-23 above it. Only the direction the end point on the plane is
// approached from decides the answer.
const Tri kDiagonal = TriThrough({0, 0, 0}, {1, 0, 0}, {0, 1, 1});
// The plane of kDiagonal is y = z, and this z is the next binary32 value above 1.
const Vec3 kNearDiagonal = {0, 1, 1 + 0x1p-23f};
// Here z - y is 1e9 and in kFarHigh it is 2e9, so both lie on the same side of the plane as
// kNearDiagonal. Nothing really crosses, and a hit comes from rounding alone: near 1e9 binary32
// values are 64 apart, so the near vertex's coordinates vanish in a difference.
const Vec3 kFarLow = {-1e9f, -1e9f, 0};
const Vec3 kFarHigh = {-1e9f, -1e9f, 1e9f};

// The position t on an edge is 1 at its first vertex and 0 at its second, and both ends count as
// hits. An edge lying in the plane gives no answer, which is why a coplanar triangle misses.
// Swapping the last two vertices of the second triangle can change the result, as the two near-end
// cases show.
TEST(StatedTriangles, SingleTriangleQuery) {
    const TriangleCase cases[] = {
        {"first edge crosses at t=0.5", kLevel, kB, true},
        {"wholly above", kLevel, TriThrough({0, 3, 0}, {1, 3, 0}, {0, 4, 0}), false},
        {"touches with its first vertex, t=1", kLevel, TriThrough({0, 2, 0}, {1, 3, 0}, {0, 3, 0}), true},
        {"touches with its second vertex, t=0", kLevel, TriThrough({1, 3, 0}, {0, 2, 0}, {0, 3, 0}), true},
        {"crosses far from the reference", kLevel, TriThrough({50, 1, 50}, {50, 3, 50}, {51, 3, 50}), true},
        {"coplanar and overlapping", kLevel, TriThrough({0, 2, 0}, {5, 2, 0}, {0, 2, 5}), false},
        {"level reference against itself", kLevel, kLevel, false},
        {"sloped T1 against itself", kSlopedT1, kSlopedT1, true},
        {"sloped T2 against itself", kSlopedT2, kSlopedT2, true},
        {"edge in the plane skipped, next gives t=1", kLevel, TriThrough({0, 2, 0}, {5, 2, 0}, {0, 7, 0}), true},
        {"swapped: A touches the plane of B", kB, kLevel, true},
        {"swapped: B raised to z=10", kBRaised, kLevel, false},
        {"raised B against A", kLevel, kBRaised, true},
        {"near end approached from afar", kDiagonal, Tri{Vertex(kNearDiagonal), Vertex(kFarLow), Vertex(kFarHigh)},
         false},
        {"near end approached from itself", kDiagonal,
         Tri{Vertex(kNearDiagonal), Vertex(kFarHigh), Vertex(kFarLow)}, true},
        {"collinear reference", kCollinear, kB, false},
        {"collinear reference, reference as second", kCollinear, kCollinear, false},
        {"NaN in the reference", TriThrough({0, kNaN, 0}, {1, 2, 0}, {0, 2, 1}), kB, false},
        // Edges through the NaN vertex are skipped; the third edge still crosses.
        {"NaN vertex in the second", kLevel, TriThrough({0, 3, 0}, {0, kNaN, 0}, {1, 1, 0}), true},
        {"all of the second NaN", kLevel, TriThrough({kNaN, kNaN, kNaN}, {kNaN, kNaN, kNaN}, {kNaN, kNaN, kNaN}), false},
        {"reaches to infinity across the plane", kLevel, TriThrough({0, kInf, 0}, {0, 0, 0}, {1, 0, 0}), true},
    };
    for (const TriangleCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.expected, CheckTriTriCollision(&c.reference, &c.second));
    }
}

// count is the index of the last triangle to test, not a number of vertices or triangles, so strip
// must hold count + 3 points.
struct StripCase {
    const char* name;
    Tri reference;
    std::vector<Vec3> strip;
    int32_t count;
    bool expected;
};

// Cases with a smaller count drop points from the end of late_crossing, so the array holds just
// what the count covers. Without its last point, every y is 3 or 4 and nothing reaches y = 2.
TEST(StatedTriangles, StripQuery) {
    // Its only crossing is in triangle 2, made of the last three vertices.
    const std::vector<Vec3> late_crossing = {{0, 3, 0}, {1, 3, 0}, {0, 4, 0}, {1, 4, 0}, {0, 1, 0}};
    const StripCase cases[] = {
        {"count 2 reaches triangle 2", kLevel, late_crossing, 2, true},
        {"count 1 stops before it", kLevel, {late_crossing.begin(), late_crossing.end() - 1}, 1, false},
        {"count 0, one triangle", kLevel, {late_crossing.begin(), late_crossing.end() - 2}, 0, false},
        {"crossing in triangle 0, count 0", kLevel, {{0, 3, 0}, {0, 1, 0}, {1, 3, 0}}, 0, true},
        {"near end approached from afar", kDiagonal, {kNearDiagonal, kFarLow, kFarHigh}, 0, false},
        {"near end approached from itself", kDiagonal, {kNearDiagonal, kFarHigh, kFarLow}, 0, true},
        {"collinear reference", kCollinear, late_crossing, 2, false},
        {"sloped T1 as a strip", kSlopedT1, {{2, 0, 0}, {3, 3, 2}, {2, 4, 5}}, 0, true},
    };
    for (const StripCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<TriVertex> strip = MakeStrip(c.strip);
        // Checked before the call because a count too large for the strip would send the query
        // past the end of the array. ASSERT leaves the test at once, so the call is not reached.
        ASSERT_EQ(strip.size(), static_cast<size_t>(c.count) + 3);
        EXPECT_EQ(c.expected, CheckTriTriArrayCollision(&c.reference, strip.data(), c.count));
    }
}

// Count 0 already means one triangle here, so the first empty count is -1, whereas for point
// arrays it is 0. The null pointer would expose a read, and INT32_MIN covers the lowest count
// there is.
TEST(StatedTriangles, NegativeStripCountReadsNothing) {
    for (const int32_t count : {-1, -2, INT32_MIN}) {
        SCOPED_TRACE(count);
        EXPECT_FALSE(CheckTriTriArrayCollision(&kLevel, nullptr, count));
        EXPECT_FALSE(CheckTriTriArrayCollision(&kCollinear, nullptr, count));
    }
}

}  // namespace
