// Every vector kernel must answer exactly as the plain scalar kernel on every
// input. The inputs here are built to hit the places where they could part:
// a hit in every lane and in the tail, NaN, infinities, signed zeros and
// subnormals in every coordinate, points a ulp off the plane, coplanar strips
// on sloped planes, t exactly 0 and 1, degenerate references, and arrays
// placed so that page seams fall at every lane. On the random inputs the
// whole queries also run in every rounding and flush mode, and must leave
// the plain query's status flags.
#include <gtest/gtest.h>
#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX  // keep std::min usable
#endif
#include <windows.h>
#else
#include <sys/mman.h>
#include <unistd.h>
#endif

#include <cfenv>
#include <cmath>
#if defined(__SSE__) || defined(_M_X64)
#include <xmmintrin.h>
#endif
#include <cstdint>
#include <algorithm>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "brimvale.h"
#include "geometry/tri_plane.h"
#include "queries/scan_plane.h"
#include "support/float_bits.h"
#include "support/fp_flags.h"
#include "support/kernel_test.h"
#include "support/adversarial.h"
#include "support/records.h"

namespace {

using brimvale_test::Adversarial;
using brimvale_test::OnPlaneInExactArithmetic;
using brimvale_test::PointNear;
using brimvale_test::PositionOf;
using brimvale_test::Reference;
using brimvale_test::StripVertexNear;

// A vertex whose host bytes are not zero, which no answer may depend on.
TriVertex Vertex(float x, float y, float z) { return brimvale_test::Vertex(x, y, z, 0xA5); }

using brimvale::testing::FromBits;

using brimvale::ScanPlane;
using brimvale::testing::Kernel;

ScanPlane PlaneOf(const Tri& reference) { return brimvale::MakeScanPlane(brimvale::ComputeTriPlane(&reference)); }

// Pages we can place arrays in at any offset from a page seam.
class PageArena {
public:
#ifdef _WIN32
    PageArena() : size_(4 * PageSize()) {
        base_ = static_cast<unsigned char*>(VirtualAlloc(nullptr, size_, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
    }
    ~PageArena() { VirtualFree(base_, 0, MEM_RELEASE); }
    static size_t PageSize() {
        SYSTEM_INFO info;
        GetSystemInfo(&info);
        return info.dwPageSize;
    }
#else
    PageArena() : size_(4 * static_cast<size_t>(sysconf(_SC_PAGESIZE))) {
        base_ = static_cast<unsigned char*>(
            mmap(nullptr, size_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
    }
    ~PageArena() { munmap(base_, size_); }
#endif
    PageArena(const PageArena&) = delete;
    PageArena& operator=(const PageArena&) = delete;

    // A copy of `records` that crosses the first page seam `before_seam`
    // bytes after it starts: records need no alignment, so the seam may
    // fall inside any field.
    template <typename Record>
    const Record* PlaceAcrossSeam(const std::vector<Record>& records, size_t before_seam) {
        const size_t page = size_ / 4;
        unsigned char* start = base_ + page - before_seam;
        if (!records.empty()) {
            std::memcpy(start, records.data(), records.size() * sizeof(Record));
        }
        return reinterpret_cast<const Record*>(start);
    }

private:
    size_t size_;
    unsigned char* base_;
};

// Each round runs the whole queries in one of the modes a host may set,
// with one of the flags a host may already have raised.
struct RoundMode {
    brimvale_test::FpMode mode;
    unsigned preset;
};

RoundMode ModeOfRound(int round) {
    static const std::vector<brimvale_test::FpMode> modes = brimvale_test::FpModesHere();
    static const unsigned presets[] = {0, brimvale_test::kInexact, brimvale_test::kInvalid, brimvale_test::kDenormal};
    const auto at = static_cast<size_t>(round);
    return RoundMode{modes[at % modes.size()], presets[(at / modes.size()) % 4]};
}

// A kernel's whole query against the plain one in the round's mode: the
// same answer, and the same flags but for inexact.
template <typename Record>
void ExpectQueryAsPlain(const char* kernel, bool (*query)(const Tri*, const Record*, int32_t),
                        bool (*plain)(const Tri*, const Record*, int32_t), const Tri& reference,
                        const Record* records, int32_t count, int round) {
    const RoundMode round_mode = ModeOfRound(round);
    brimvale_test::FlaggedAnswer expected{};
    brimvale_test::FlaggedAnswer got{};
    {
        const brimvale_test::ScopedFpMode scope(round_mode.mode);
        expected = brimvale_test::RunWithFlags(round_mode.preset, plain, &reference, records, count);
        got = brimvale_test::RunWithFlags(round_mode.preset, query, &reference, records, count);
    }
    ASSERT_EQ(got.answer, expected.answer)
        << kernel << " query, round " << round << " count " << count << ", " << round_mode.mode.Name();
    ASSERT_EQ(brimvale_test::FpFlagNames(got.flags & brimvale_test::kComparedFpFlags),
              brimvale_test::FpFlagNames(expected.flags & brimvale_test::kComparedFpFlags))
        << kernel << " query, round " << round << " count " << count << ", " << round_mode.mode.Name()
        << ", host had raised " << brimvale_test::FpFlagNames(round_mode.preset);
}

class KernelSameness : public brimvale::testing::KernelTest {};

TEST_P(KernelSameness, PointKernelsAgreeWithScalar) {
    const Kernel& k = GetParam();
    std::mt19937 rng(20261222);
    PageArena arena;
    for (int round = 0; round < 20000; ++round) {
        const Tri reference = Reference(rng);
        const ScanPlane plane = PlaneOf(reference);
        const size_t n = rng() % 40;
        std::vector<Vec3> points(n);
        for (Vec3& p : points) {
            p = (rng() % 8 == 0) ? PointNear(reference, rng) : Vec3{Adversarial(rng), 1e3f, Adversarial(rng)};
        }
        const Vec3* placed = arena.PlaceAcrossSeam(points, rng() % (n * sizeof(Vec3) + 1));
        for (int32_t count = -1; count <= static_cast<int32_t>(n); ++count) {
            const bool expected = brimvale::kernels::scalar::ScanPoints(plane, placed, count);
            ASSERT_EQ(k.scan_points(plane, placed, count), expected) << k.name << " round " << round << " count " << count;
            // The whole query derives the plane in the kernel's own
            // instruction set; it must still be this plane.
            ASSERT_EQ(k.query_points(&reference, placed, count), expected)
                << k.name << " query, round " << round << " count " << count;
            ASSERT_NO_FATAL_FAILURE(ExpectQueryAsPlain(k.name, k.query_points, brimvale::kernels::scalar::QueryPoints,
                                                       reference, placed, count, round));
        }
    }
}

TEST_P(KernelSameness, SingleHitFoundInEveryLaneAndTail) {
    const Kernel& k = GetParam();
    const Tri floor{Vertex(0, 2, 0), Vertex(1, 2, 0), Vertex(0, 2, 1)};
    const ScanPlane plane = PlaneOf(floor);
    const float on_plane_values[] = {2.0f, std::numeric_limits<float>::quiet_NaN()};
    for (int n = 1; n <= 37; ++n) {
        for (int hit = 0; hit < n; ++hit) {
            for (float y : on_plane_values) {
                std::vector<Vec3> points(static_cast<size_t>(n), Vec3{1.0f, std::nextafter(2.0f, 3.0f), 1.0f});
                points[static_cast<size_t>(hit)].y = y;
                EXPECT_TRUE(k.scan_points(plane, points.data(), n)) << k.name << " n " << n << " hit " << hit;
                EXPECT_FALSE(k.scan_points(plane, points.data(), hit)) << k.name << " n " << n << " hit " << hit;
            }
        }
    }
}

TEST_P(KernelSameness, StripKernelsAgreeWithScalar) {
    const Kernel& k = GetParam();
    std::mt19937 rng(7);
    PageArena arena;
    for (int round = 0; round < 20000; ++round) {
        const Tri reference = Reference(rng);
        const ScanPlane plane = PlaneOf(reference);
        const size_t n = 3 + rng() % 40;
        std::vector<TriVertex> strip(n);
        const int near_one_in = 1 + static_cast<int>(rng() % 6);
        for (TriVertex& v : strip) {
            v = (static_cast<int>(rng() % static_cast<unsigned>(near_one_in)) == 0)
                    ? StripVertexNear(reference, rng)
                    : Vertex(Adversarial(rng), 50.0f, Adversarial(rng));
        }
        const TriVertex* placed = arena.PlaceAcrossSeam(strip, rng() % (n * sizeof(TriVertex) + 1));
        for (int32_t count = -1; count <= static_cast<int32_t>(n) - 3; ++count) {
            const bool expected = brimvale::kernels::scalar::ScanStrip(plane, placed, count);
            ASSERT_EQ(k.scan_strip(plane, placed, count), expected) << k.name << " round " << round << " count " << count;
            // The whole query derives the plane in the kernel's own
            // instruction set; it must still be this plane.
            ASSERT_EQ(k.query_strip(&reference, placed, count), expected)
                << k.name << " query, round " << round << " count " << count;
            ASSERT_NO_FATAL_FAILURE(ExpectQueryAsPlain(k.name, k.query_strip, brimvale::kernels::scalar::QueryStrip,
                                                       reference, placed, count, round));
        }
    }
}

// Points whose binary32 distance is rounding noise around a binary64 zero,
// at every magnitude: where a coarse binary32 test could wrongly clear a
// point the plain scan finds on the plane.
TEST_P(KernelSameness, PointsAtRoundingDistanceFromThePlane) {
    const Kernel& k = GetParam();
    std::mt19937 rng(4242);
    auto coordinate = [&](int exponent) {
        const auto mantissa = static_cast<float>(static_cast<int>(rng() % (1u << 24)) - (1 << 23));
        return std::ldexp(mantissa, exponent - 23);
    };
    int hits = 0;
    for (int round = 0; round < 4000; ++round) {
        const int exponent = static_cast<int>(rng() % 240) - 160;  // subnormal to large
        const Tri reference = (round % 2 == 0)
                                  ? Tri{Vertex(0, coordinate(exponent), 0), Vertex(1, 0, 0), Vertex(0, 0, 1)}
                                  : Tri{Vertex(coordinate(exponent), coordinate(exponent), coordinate(exponent)),
                                        Vertex(coordinate(exponent), coordinate(exponent), coordinate(exponent)),
                                        Vertex(coordinate(exponent), coordinate(exponent), coordinate(exponent))};
        const ScanPlane plane = PlaneOf(reference);
        std::vector<Vec3> points(16 + rng() % 17);
        for (Vec3& p : points) {
            p = (rng() % 2 == 0) ? PositionOf(reference.v0) : OnPlaneInExactArithmetic(reference, rng);
            const int ulps = static_cast<int>(rng() % 5) - 2;
            for (int step = 0; step < std::abs(ulps); ++step) {
                p.y = std::nextafter(p.y, ulps > 0 ? 1e38f : -1e38f);
            }
        }
        const auto count = static_cast<int32_t>(points.size());
        const bool expected = brimvale::kernels::scalar::ScanPoints(plane, points.data(), count);
        hits += expected ? 1 : 0;
        ASSERT_EQ(k.scan_points(plane, points.data(), count), expected) << k.name << " round " << round;
    }
    EXPECT_GT(hits, 400) << "too few points landed on the plane";
}

// Integer points exactly on planes whose normal components are small odd
// multiples of 1/16: every product and sum is exact, so the plain distance
// is zero, but ratios such as 5/7 are not binary32 values. A prefilter that
// works with such ratios carries their rounding into its distance, and one
// whose margin fell short of that noise would clear the one hit of the
// array. Every axis takes the largest component, and the solved coordinate,
// in turn.
TEST_P(KernelSameness, PointsOnPlanesWithInexactComponentRatios) {
    const Kernel& k = GetParam();
    std::mt19937 rng(16);
    auto integer = [&](int bits) { return static_cast<int64_t>(rng() % (2u << bits)) - (int64_t{1} << bits); };
    for (int round = 0; round < 30000; ++round) {
        int64_t normal[3] = {1 + 2 * static_cast<int64_t>(rng() % 6), 1 + 2 * static_cast<int64_t>(rng() % 6),
                             1 + 2 * static_cast<int64_t>(rng() % 6)};
        const int solved = round % 3;  // the coordinate that puts the point on the plane
        const int bits = 2 + static_cast<int>(rng() % 17);  // every coordinate below 2^24, exact
        // Half the points lie far from the origin along one axis only, where
        // the plane's offset dominates the distance.
        const int free_bits = (round % 2 == 0) ? bits : 1 + static_cast<int>(rng() % 3);
        int64_t offset = 0;
        int64_t p[3] = {};
        do {
            offset = integer(bits);
            for (int64_t& c : p) {
                c = integer(free_bits);
            }
            p[solved] = 0;
        } while ((normal[0] * p[0] + normal[1] * p[1] + normal[2] * p[2] + offset) % normal[solved] != 0);
        p[solved] = -(normal[0] * p[0] + normal[1] * p[1] + normal[2] * p[2] + offset) / normal[solved];
        const ScanPlane plane{normal[0] / 16.0, normal[1] / 16.0, normal[2] / 16.0, static_cast<double>(offset) / 16.0};
        const Vec3 on_plane{static_cast<float>(p[0]), static_cast<float>(p[1]), static_cast<float>(p[2])};
        std::vector<Vec3> points(16 + rng() % 49);
        for (Vec3& off_plane : points) {
            off_plane = Vec3{on_plane.x, on_plane.y, on_plane.z + static_cast<float>(int64_t{1} << bits) + 1.0f};
        }
        const size_t hit = rng() % points.size();
        points[hit] = on_plane;
        const auto count = static_cast<int32_t>(points.size());
        ASSERT_TRUE(brimvale::kernels::scalar::ScanPoints(plane, points.data(), count)) << "round " << round;
        ASSERT_TRUE(k.scan_points(plane, points.data(), count))
            << k.name << " round " << round << ", point " << hit << " of " << count << " at (" << on_plane.x << ", "
            << on_plane.y << ", " << on_plane.z << ")";
    }
}

// Huge coordinates on the plane -x + y + z = Y: the binary32 sum of the
// first two products overflows, yet the binary64 distance is exactly zero.
// A binary32 test that took the overflow for a large distance would clear
// the point.
TEST_P(KernelSameness, Binary32OverflowDoesNotHideAHit) {
    const Kernel& k = GetParam();
    const float big_y = 0x1.8p127f;
    const float step = 0x1p104f;  // an ulp of big_y
    const Tri reference{Vertex(0, big_y, 0), Vertex(1, big_y, 1), Vertex(0, big_y - step, step)};
    const ScanPlane plane = PlaneOf(reference);
    const float huge = 2.96e38f;
    const Vec3 on_plane{static_cast<float>(2.0 * huge - double{big_y}), huge, huge};
    ASSERT_EQ(double{on_plane.x}, 2.0 * huge - double{big_y});
    ASSERT_TRUE(brimvale::kernels::scalar::ScanPoints(plane, &on_plane, 1)) << "the point must lie on the plane";
    for (int n = 1; n <= 40; ++n) {
        std::vector<Vec3> points(static_cast<size_t>(n), Vec3{huge, huge, -huge});
        points.back() = on_plane;
        EXPECT_TRUE(k.scan_points(plane, points.data(), n)) << k.name << " n " << n;
    }
}

// `on_plane`, the last of arrays of 16 to 40 points, found as the plain scan
// finds it in every rounding direction.
void ExpectFoundInEveryRoundingDirection(const Kernel& k, const ScanPlane& plane, const Vec3& on_plane) {
    for (const int direction : {FE_TONEAREST, FE_TOWARDZERO, FE_DOWNWARD, FE_UPWARD}) {
        for (int n = 16; n <= 40; n += 8) {
            std::vector<Vec3> points(static_cast<size_t>(n), Vec3{1, 1, 1});
            points.back() = on_plane;
            std::fesetround(direction);
            const bool answer = k.scan_points(plane, points.data(), n);
            const bool expected = brimvale::kernels::scalar::ScanPoints(plane, points.data(), n);
            std::fesetround(FE_TONEAREST);
            EXPECT_TRUE(expected);
            EXPECT_EQ(answer, expected) << k.name << " n " << n << " rounding " << direction << " point ("
                                        << on_plane.x << ", " << on_plane.y << ", " << on_plane.z << ")";
        }
    }
}

// Huge points exactly on a plane through the origin. Rounding toward zero,
// or toward the infinity of the other sign, turns a binary32 product that
// overflows into the largest finite value rather than an infinity; a
// binary32 test that took the resulting finite sum for a distance would
// clear a point the plain scan finds on the plane.
TEST_P(KernelSameness, OverflowInAnyRoundingDirectionDoesNotHideAHit) {
    const double c = 0.57735026f;  // 1/sqrt(3) in binary32
    const ScanPlane plane{c, c, c, 0.0};
    for (int exponent = 100; exponent <= 126; exponent += 2) {
        const float a = std::ldexp(1.0f, exponent);
        for (const Vec3 on_plane : {Vec3{a, a, -2 * a}, Vec3{-a, -a, 2 * a}, Vec3{2 * a, -a, -a}}) {
            ExpectFoundInEveryRoundingDirection(GetParam(), plane, on_plane);
        }
    }
}

// A point exactly on x + y + z = 2^123 whose first binary32 partial sum,
// FLT_MAX + 2^123, overflows: rounding toward zero leaves FLT_MAX, the next
// term cancels it, and what remains is a finite 2^123 where the distance is
// zero. A test that trusted a large finite distance would clear the point.
TEST_P(KernelSameness, AnOverflowThatCancelsDoesNotHideAHit) {
    const float most = std::numeric_limits<float>::max();
    ExpectFoundInEveryRoundingDirection(GetParam(), ScanPlane{1.0, 1.0, 1.0, -0x1p123}, Vec3{most, 0x1p123f, -most});
}

#if defined(BRIMVALE_TEST_FLAGS_IN_MXCSR) || defined(BRIMVALE_TEST_FLAGS_IN_FPSR)
#if defined(BRIMVALE_TEST_FLAGS_IN_FPSR)
constexpr bool kFlushToZeroFlushesInputs = true;
#else
constexpr bool kFlushToZeroFlushesInputs = false;
#endif

// A host may set flush-to-zero. The plain scan's binary64 products of
// binary32 values never fall below the normal range, but binary32 ones do:
// at some of these magnitudes two of them flush to zero, and a binary32 test
// must not take the remaining term for a distance. The points lie exactly on
// a plane through the origin with a unit normal.
TEST_P(KernelSameness, FlushToZeroDoesNotHideAHit) {
    const Kernel& k = GetParam();
    const double c = 0.57735026f;  // 1/sqrt(3) in binary32
    const ScanPlane plane{c, c, c, 0.0};
    for (int exponent = -147; exponent <= -100; ++exponent) {
        const float t = std::ldexp(1.0f, exponent);
        const Vec3 on_plane{-1.5f * t, 0.75f * t, 0.75f * t};
        for (int n = 1; n <= 40; n += 13) {
            std::vector<Vec3> points(static_cast<size_t>(n), Vec3{1, 1, 1});
            points.back() = on_plane;
            bool answer = false;
            bool expected = false;
            {
                // Results flushed; on aarch64 FPCR.FZ takes subnormal
                // inputs as zero too.
                const brimvale_test::ScopedFpMode flush({FE_TONEAREST, true, kFlushToZeroFlushesInputs});
                answer = k.scan_points(plane, points.data(), n);
                expected = brimvale::kernels::scalar::ScanPoints(plane, points.data(), n);
            }
            // With the coordinates flushed too, at 2^-126 only the first
            // stays, and the point is off the plane.
            EXPECT_EQ(expected, !kFlushToZeroFlushesInputs || exponent != -126) << "2^" << exponent;
            EXPECT_EQ(answer, expected) << k.name << " n " << n << " 2^" << exponent;
        }
    }
}
#endif

// A vertex far closer to the floor than its neighbours, on the same side:
// from it to a neighbour, t = 1 / (1 - 2^-k) rounds to 1 once k > 53, a hit
// by rounding alone. The first vertex sits at the geometric middle, where a
// band test that allowed too wide a ratio between distances would clear
// both ends of that edge.
TEST_P(KernelSameness, RoundingHitsAcrossTheBand) {
    const Kernel& kernel = GetParam();
    const Tri floor{Vertex(0, 0, 0), Vertex(1, 0, 0), Vertex(0, 0, 1)};
    const ScanPlane plane = PlaneOf(floor);
    for (float side : {1.0f, -1.0f}) {
        for (int k = 10; k <= 80; k += 7) {
            const float huge = side * 0x1p20f;
            const float close = std::ldexp(huge, -k);
            for (int at = 1; at < 24; ++at) {
                std::vector<TriVertex> strip(24, Vertex(1, huge, 2));
                strip[0].y = std::ldexp(huge, -k / 2);
                strip[static_cast<size_t>(at)].y = close;
                const auto count = static_cast<int32_t>(strip.size() - 3);
                const bool expected = brimvale::kernels::scalar::ScanStrip(plane, strip.data(), count);
                EXPECT_EQ(expected, k > 53) << "k " << k;
                EXPECT_EQ(kernel.scan_strip(plane, strip.data(), count), expected)
                    << "side " << side << " k " << k << " at " << at;
            }
        }
    }
}

// One edge in a long strip ends on the plane, at every position: the
// kernels must see t = 0 and t = 1 there exactly as the scalar kernel does,
// in either edge direction, and find nothing else.
TEST_P(KernelSameness, EdgeEndingOnPlaneFoundAtEveryPosition) {
    const Kernel& k = GetParam();
    const Tri floor{Vertex(0, 2, 0), Vertex(1, 2, 0), Vertex(0, 2, 1)};
    const ScanPlane plane = PlaneOf(floor);
    for (int n = 3; n <= 30; ++n) {
        for (int touch = 0; touch < n; ++touch) {
            std::vector<TriVertex> strip;
            for (int i = 0; i < n; ++i) {
                strip.push_back(Vertex(static_cast<float>(i), 3.0f + static_cast<float>(i % 3), 0.0f));
            }
            strip[static_cast<size_t>(touch)].y = 2.0f;
            const int32_t count = n - 3;
            EXPECT_EQ(k.scan_strip(plane, strip.data(), count), brimvale::kernels::scalar::ScanStrip(plane, strip.data(), count))
                << k.name << " n " << n << " touch " << touch;
            EXPECT_TRUE(k.scan_strip(plane, strip.data(), count)) << k.name << " n " << n << " touch " << touch;
        }
    }
}

// The last edges of a strip take their back ends from the vertices just
// before, after a long run that the band clears: those lie 1 above the
// floor, the first eight 16 above, and the last vertex 2^56 above. From the
// vertex 1 above to it, t = (2^56 - 2) / (2^56 - 3) rounds to 1, a hit; from
// one 16 above it would round to 1 + 2^-52, a miss. So a kernel that kept
// the first vertices' projections as the ones before the tail misses it.
TEST_P(KernelSameness, TheTailTakesTheVerticesJustBeforeIt) {
    const Kernel& k = GetParam();
    const Tri floor{Vertex(0, 2, 0), Vertex(1, 2, 0), Vertex(0, 2, 1)};
    const ScanPlane plane = PlaneOf(floor);
    for (int n = 12; n <= 48; ++n) {
        std::vector<TriVertex> strip;
        for (int i = 0; i < n; ++i) {
            strip.push_back(Vertex(static_cast<float>(i % 5), i < 8 ? 18.0f : 3.0f, 0.0f));
        }
        strip.back().y = 0x1p56f;
        const int32_t count = n - 3;
        ASSERT_TRUE(brimvale::kernels::scalar::ScanStrip(plane, strip.data(), count)) << "n " << n;
        EXPECT_TRUE(k.scan_strip(plane, strip.data(), count)) << k.name << " n " << n;
    }
}

// A run of vertices with an infinite coordinate, at every position. An edge
// from one of them to a finite vertex gives t = -0 or +0, a hit, although
// both ends lie on the same side of the plane; edges between two of them
// are skipped.
TEST_P(KernelSameness, InfiniteVerticesAtEveryPosition) {
    const Kernel& k = GetParam();
    const Tri floor{Vertex(0, 2, 0), Vertex(1, 2, 0), Vertex(0, 2, 1)};
    const ScanPlane plane = PlaneOf(floor);
    const float infinity = std::numeric_limits<float>::infinity();
    for (const float y : {infinity, -infinity}) {
        for (int n = 3; n <= 30; ++n) {
            for (int run = 1; run <= 3; ++run) {
                for (int first = 0; first + run <= n; ++first) {
                    std::vector<TriVertex> strip;
                    for (int i = 0; i < n; ++i) {
                        const bool infinite = i >= first && i < first + run;
                        strip.push_back(Vertex(static_cast<float>(i), infinite ? y : 3.0f + static_cast<float>(i % 3), 0.0f));
                    }
                    const int32_t count = n - 3;
                    EXPECT_EQ(k.scan_strip(plane, strip.data(), count), brimvale::kernels::scalar::ScanStrip(plane, strip.data(), count))
                        << k.name << " n " << n << " infinite vertices from " << first << ", " << run << " of them, y " << y;
                }
            }
        }
    }
}

// Strips through a sloped reference triangle's own corners: the corners lie
// on the plane up to rounding, so rounding alone, in the order the
// projections are summed, decides which edges at them count.
TEST_P(KernelSameness, CoplanarStripsOnSlopedPlanes) {
    const Kernel& k = GetParam();
    std::mt19937 rng(99);
    // Full mantissas over mixed magnitudes, so the projections' sums round.
    auto coordinate = [&] {
        const auto mantissa = static_cast<float>(static_cast<int>(rng() % (1u << 24)) - (1 << 23));
        return std::ldexp(mantissa, static_cast<int>(rng() % 41) - 40);
    };
    int hits = 0;
    int misses = 0;
    for (int round = 0; round < 10000; ++round) {
        const Tri reference{Vertex(coordinate(), coordinate(), coordinate()),
                            Vertex(coordinate(), coordinate(), coordinate()),
                            Vertex(coordinate(), coordinate(), coordinate())};
        const ScanPlane plane = PlaneOf(reference);
        const TriVertex* corners[] = {&reference.v0, &reference.v1, &reference.v2};
        // Off the plane by a few units, all on one side, but for a short
        // run of corners somewhere along the strip: the edges into and
        // within that run decide, wherever the vector blocks fall.
        std::vector<TriVertex> strip(8 + rng() % 40);
        const float side = rng() % 2 == 0 ? 1.0f : -1.0f;
        for (TriVertex& v : strip) {
            const TriVertex& c = *corners[rng() % 3];
            const float lift = side * static_cast<float>(1 + rng() % 3);
            v = Vertex(c.x + lift * static_cast<float>(plane.nx), c.y + lift * static_cast<float>(plane.ny),
                       c.z + lift * static_cast<float>(plane.nz));
        }
        const size_t run = rng() % strip.size();
        for (size_t i = run; i < std::min(strip.size(), run + 1 + rng() % 3); ++i) {
            strip[i] = *corners[rng() % 3];
        }
        // Every prefix of the strip, so that each edge's own answer shows.
        for (int32_t count = 0; count <= static_cast<int32_t>(strip.size()) - 3; ++count) {
            const bool expected = brimvale::kernels::scalar::ScanStrip(plane, strip.data(), count);
            (expected ? hits : misses) += 1;
            ASSERT_EQ(k.scan_strip(plane, strip.data(), count), expected) << k.name << " round " << round;
        }
    }
    // Both answers must be common, or the case decides nothing.
    EXPECT_GT(hits, 3000) << "too few hits were generated";
    EXPECT_GT(misses, 3000) << "too few misses were generated";
}


BRIMVALE_TEST_EVERY_KERNEL(KernelSameness);

}  // namespace
