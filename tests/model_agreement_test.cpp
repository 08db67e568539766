// The library against the independent model of its arithmetic, on random and
// adversarial inputs: the plane bit for bit and every answer of all four
// queries. This is what catches a compiler that folds away a binary32 store
// or reorders a sum.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <limits>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "brimvale.h"
#include "geometry/tri_plane.h"
#include "reference_model.h"
#include "support/float_bits.h"
#include "support/records.h"

namespace {

using brimvale_test::PositionOf;
using brimvale_test::TriThrough;
using brimvale_test::Vertex;

using brimvale::testing::FromBits;
using brimvale::testing::BitsOf;

constexpr int kScenariosPerGenerator = 8000;

using Rng = std::mt19937;

// A reference triangle and the points its subjects are built from: points
// the generator chose to sit on, near or far from the reference's plane.
struct Scenario {
    Tri reference;
    std::vector<Vec3> pool;
};

int Uniform(Rng& rng, int low, int high) { return std::uniform_int_distribution<int>(low, high)(rng); }
bool OneIn(Rng& rng, int n) { return Uniform(rng, 1, n) == 1; }


std::array<Vec3, 3> VerticesOf(const Tri& t) { return {PositionOf(t.v0), PositionOf(t.v1), PositionOf(t.v2)}; }

float SmallInteger(Rng& rng, int limit) { return static_cast<float>(Uniform(rng, -limit, limit)); }

// Uniform in [-2^e, 2^e] for a random e in [low, high]: magnitudes from
// subnormal to near overflow.
float Scaled(Rng& rng, int low, int high) {
    return std::ldexp(std::uniform_real_distribution<float>(-1, 1)(rng), Uniform(rng, low, high));
}

// Any bit pattern, with the special values made common.
float AnyFloat(Rng& rng) {
    static const float kSpecial[] = {0.0f,
                                     -0.0f,
                                     std::numeric_limits<float>::infinity(),
                                     -std::numeric_limits<float>::infinity(),
                                     std::numeric_limits<float>::quiet_NaN(),
                                     std::numeric_limits<float>::denorm_min(),
                                     -std::numeric_limits<float>::denorm_min(),
                                     std::numeric_limits<float>::min(),
                                     std::numeric_limits<float>::max(),
                                     -std::numeric_limits<float>::max(),
                                     1.0f};
    if (OneIn(rng, 4)) return kSpecial[Uniform(rng, 0, static_cast<int>(std::size(kSpecial)) - 1)];
    if (OneIn(rng, 3)) return SmallInteger(rng, 3);
    return FromBits(static_cast<uint32_t>(rng()));
}

float OneUlpAway(Rng& rng, float value) {
    return std::nextafter(value, OneIn(rng, 2) ? std::numeric_limits<float>::infinity()
                                               : -std::numeric_limits<float>::infinity());
}

template <typename Coordinate>
Vec3 Point(Rng& rng, Coordinate coordinate) {
    const float x = coordinate(rng);
    const float y = coordinate(rng);
    return Vec3{x, y, coordinate(rng)};
}

// Raw bit patterns overflow most cross products, so the reference mixes
// them with moderate values to leave it a plane often enough.
Scenario FromRawBits(Rng& rng) {
    auto mixed = [](Rng& r) { return OneIn(r, 2) ? AnyFloat(r) : Scaled(r, -10, 10); };
    Scenario s{TriThrough(Point(rng, mixed), Point(rng, mixed), Point(rng, mixed)), {}};
    for (int i = 0; i < 6; ++i) s.pool.push_back(Point(rng, AnyFloat));
    return s;
}

// Lots of exact zeros, axis-aligned and degenerate references.
Scenario FromSmallIntegers(Rng& rng) {
    auto small = [](Rng& r) { return SmallInteger(r, 3); };
    Scenario s{TriThrough(Point(rng, small), Point(rng, small), Point(rng, small)), {}};
    for (int i = 0; i < 8; ++i) s.pool.push_back(Point(rng, small));
    return s;
}

// A plane x, y or z = level, and points exactly on it, one ulp off and away.
Scenario OnAxisAlignedPlane(Rng& rng) {
    const int axis = Uniform(rng, 0, 2);
    const float level = OneIn(rng, 2) ? SmallInteger(rng, 4) : Scaled(rng, -30, 30);
    auto free_coordinate = [](Rng& r) { return OneIn(r, 2) ? SmallInteger(r, 5) : Scaled(r, -20, 20); };
    auto with_level = [&](Vec3 p, float value) {
        (axis == 0 ? p.x : axis == 1 ? p.y : p.z) = value;
        return p;
    };
    Scenario s;
    std::array<Vec3, 3> corners;
    for (Vec3& c : corners) c = with_level(Point(rng, free_coordinate), level);
    s.reference = TriThrough(corners[0], corners[1], corners[2]);
    for (int i = 0; i < 3; ++i) s.pool.push_back(with_level(Point(rng, free_coordinate), level));
    for (int i = 0; i < 3; ++i) s.pool.push_back(with_level(Point(rng, free_coordinate), OneUlpAway(rng, level)));
    for (int i = 0; i < 2; ++i) s.pool.push_back(Point(rng, free_coordinate));
    return s;
}

// Points in the plane of a sloped reference: integer combinations of its
// edges, midpoints, and its vertices nudged by an ulp.
Scenario OnSlopedPlane(Rng& rng) {
    auto coordinate = [](Rng& r) { return OneIn(r, 3) ? Scaled(r, -8, 8) : SmallInteger(r, 6); };
    Scenario s{TriThrough(Point(rng, coordinate), Point(rng, coordinate), Point(rng, coordinate)), {}};
    const auto [a, b, c] = VerticesOf(s.reference);
    for (int n = 0; n < 4; ++n) {
        const float i = SmallInteger(rng, 2);
        const float j = SmallInteger(rng, 2);
        s.pool.push_back(Vec3{a.x + i * (b.x - a.x) + j * (c.x - a.x), a.y + i * (b.y - a.y) + j * (c.y - a.y),
                              a.z + i * (b.z - a.z) + j * (c.z - a.z)});
    }
    s.pool.push_back(Vec3{(a.x + b.x) / 2, (a.y + b.y) / 2, (a.z + b.z) / 2});
    s.pool.push_back(Vec3{OneUlpAway(rng, b.x), OneUlpAway(rng, b.y), OneUlpAway(rng, b.z)});
    s.pool.push_back(Point(rng, coordinate));
    return s;
}

// Tiny and huge triangles, right triangles with legs around the underflow
// and overflow thresholds of the cross product among them.
Scenario AtExtremeScales(Rng& rng) {
    const int exponent = Uniform(rng, -149, 127);
    auto near_scale = [exponent](Rng& r) { return Scaled(r, exponent - 3, exponent); };
    Scenario s;
    if (OneIn(rng, 3)) {
        const float leg = OneIn(rng, 2) ? Scaled(rng, -78, -72) : Scaled(rng, 60, 66);
        s.reference = TriThrough({0, 0, 0}, {leg, 0, 0}, {0, leg, 0});
    } else {
        s.reference = TriThrough(Point(rng, near_scale), Point(rng, near_scale), Point(rng, near_scale));
    }
    for (int i = 0; i < 4; ++i) s.pool.push_back(Point(rng, near_scale));
    const Vec3 v0 = PositionOf(s.reference.v0);
    s.pool.push_back(Vec3{OneUlpAway(rng, v0.x), v0.y, OneUlpAway(rng, v0.z)});
    s.pool.push_back(Vec3{0, 0, 0});
    return s;
}

std::string Hex(float value) {
    char text[12];
    std::snprintf(text, sizeof text, "%08x", BitsOf(value));
    return text;
}

std::string Describe(const Vec3& p) { return "(" + Hex(p.x) + " " + Hex(p.y) + " " + Hex(p.z) + ")"; }
std::string Describe(const TriVertex& v) { return Describe(PositionOf(v)); }
std::string Describe(const Tri& t) { return Describe(t.v0) + Describe(t.v1) + Describe(t.v2); }

template <typename Record>
std::string Describe(const std::vector<Record>& records) {
    std::string text;
    for (const Record& r : records) text += Describe(r);
    return text;
}

// Any NaN matches any NaN: which NaN comes out is not part of the answer.
template <typename Float>
bool SameBits(Float library, Float model) {
    return (std::isnan(library) && std::isnan(model)) || BitsOf(library) == BitsOf(model);
}

::testing::AssertionResult PlanesAgree(const Tri& reference) {
    const brimvale::Plane library = brimvale::ComputeTriPlane(&reference);
    const model::ModelPlane model = model::ModelComputeTriPlane(reference);
    if (SameBits(library.normal.x, model.nx) && SameBits(library.normal.y, model.ny) &&
        SameBits(library.normal.z, model.nz) && SameBits(library.offset, model.offset)) {
        return ::testing::AssertionSuccess();
    }
    char text[160];
    std::snprintf(text, sizeof text, "library (%08x %08x %08x) %016llx, model (%08x %08x %08x) %016llx",
                  BitsOf(library.normal.x), BitsOf(library.normal.y), BitsOf(library.normal.z),
                  static_cast<unsigned long long>(BitsOf(library.offset)), BitsOf(model.nx), BitsOf(model.ny),
                  BitsOf(model.nz), static_cast<unsigned long long>(BitsOf(model.offset)));
    return ::testing::AssertionFailure() << "plane of " << Describe(reference) << ": " << text;
}

size_t AnyIndex(Rng& rng, size_t size) { return static_cast<size_t>(Uniform(rng, 0, static_cast<int>(size) - 1)); }
const Vec3& AnyOf(Rng& rng, const std::vector<Vec3>& pool) { return pool[AnyIndex(rng, pool.size())]; }

// 9 to 40 points the model finds off the plane, and now and then one it
// finds on it, at any position.
std::vector<Vec3> MostlyMissingPoints(Rng& rng, const Tri& ref, const std::vector<Vec3>& pool) {
    std::vector<Vec3> hits;
    std::vector<Vec3> misses;
    for (const Vec3& p : pool) {
        (model::ModelCheckTriPointArrayCollision(&ref, &p, 1) ? hits : misses).push_back(p);
    }
    std::vector<Vec3> points(static_cast<size_t>(Uniform(rng, 9, 40)));
    for (Vec3& p : points) p = AnyOf(rng, misses.empty() ? hits : misses);
    if (!hits.empty() && OneIn(rng, 2)) points[AnyIndex(rng, points.size())] = AnyOf(rng, hits);
    return points;
}

// Up to 40 vertices, grown one at a time and keeping a vertex only when the
// model finds the triangle it completes missing the plane; then now and then
// one vertex replaced by an arbitrary point of the pool.
std::vector<TriVertex> MostlyMissingStrip(Rng& rng, const Tri& ref, const std::vector<Vec3>& pool) {
    const size_t target = static_cast<size_t>(Uniform(rng, 8, 40));
    std::vector<TriVertex> strip;
    for (size_t attempt = 0; attempt < 8 * target && strip.size() < target; ++attempt) {
        strip.push_back(Vertex(AnyOf(rng, pool)));
        if (strip.size() >= 3 && model::ModelCheckTriTriArrayCollision(&ref, &strip[strip.size() - 3], 0)) {
            strip.pop_back();
        }
    }
    while (strip.size() < 3) strip.push_back(Vertex(AnyOf(rng, pool)));
    if (OneIn(rng, 2)) strip[AnyIndex(rng, strip.size())] = Vertex(AnyOf(rng, pool));
    return strip;
}

// The input is described only on a mismatch: formatting it is far dearer
// than the queries.
template <typename Describer>
void ExpectAgreement(const char* query, bool library, bool model, Describer describe_input) {
    if (library != model) {
        ADD_FAILURE() << query << ": library " << library << ", model " << model << " for " << describe_input();
    }
}

// Every query of the scenario's reference against subjects drawn from its
// pool (the reference's own vertices included).
void CheckScenario(Rng& rng, const Scenario& s) {
    const Tri& ref = s.reference;
    const std::array<Vec3, 3> corners = VerticesOf(ref);
    std::vector<Vec3> pool = s.pool;
    pool.insert(pool.end(), corners.begin(), corners.end());

    EXPECT_TRUE(PlanesAgree(ref));
    EXPECT_TRUE(PlanesAgree(Tri{ref.v0, ref.v2, ref.v1}));

    // The reference itself, a permutation of it, and triangles from the pool.
    std::array<Vec3, 3> permuted = corners;
    std::shuffle(permuted.begin(), permuted.end(), rng);
    std::vector<Tri> seconds = {ref, TriThrough(permuted[0], permuted[1], permuted[2])};
    for (int i = 0; i < 4; ++i) seconds.push_back(TriThrough(AnyOf(rng, pool), AnyOf(rng, pool), AnyOf(rng, pool)));
    for (const Tri& second : seconds) {
        ExpectAgreement("CheckTriTriCollision", CheckTriTriCollision(&ref, &second),
                        model::ModelCheckTriTriCollision(&ref, &second),
                        [&] { return "reference " + Describe(ref) + " second " + Describe(second); });
    }

    for (const Vec3& p : pool) {
        auto describe = [&] { return "reference " + Describe(ref) + " point " + Describe(p); };
        ExpectAgreement("CheckTriPointCollision", CheckTriPointCollision(&ref, p.x, p.y, p.z),
                        model::ModelCheckTriPointCollision(&ref, p.x, p.y, p.z), describe);
        ExpectAgreement("CheckTriPointArrayCollision", CheckTriPointArrayCollision(&ref, &p, 1),
                        model::ModelCheckTriPointArrayCollision(&ref, &p, 1), describe);
    }

    // Long arrays that mostly miss, so the scans run through whole vector
    // blocks (and now and then across a page seam) before a late hit or none.
    const std::vector<Vec3> points = MostlyMissingPoints(rng, ref, pool);
    const int32_t point_count = static_cast<int32_t>(points.size());
    for (const int32_t count : {-1, 0, Uniform(rng, 1, point_count), point_count}) {
        ExpectAgreement("CheckTriPointArrayCollision", CheckTriPointArrayCollision(&ref, points.data(), count),
                        model::ModelCheckTriPointArrayCollision(&ref, points.data(), count), [&] {
                            return "reference " + Describe(ref) + " points " + Describe(points) + " count " +
                                   std::to_string(count);
                        });
    }

    auto expect_strip_agreement = [&](const std::vector<TriVertex>& strip, int32_t count) {
        ExpectAgreement("CheckTriTriArrayCollision", CheckTriTriArrayCollision(&ref, strip.data(), count),
                        model::ModelCheckTriTriArrayCollision(&ref, strip.data(), count), [&] {
                            return "reference " + Describe(ref) + " strip " + Describe(strip) + " count " +
                                   std::to_string(count);
                        });
    };
    // Every array is exactly as long as the largest count needs, so a
    // sanitizer sees any read past it.
    std::vector<TriVertex> short_strip(static_cast<size_t>(Uniform(rng, 3, 9)));
    for (TriVertex& v : short_strip) v = Vertex(AnyOf(rng, pool));
    for (int32_t count = -1; count <= static_cast<int32_t>(short_strip.size()) - 3; ++count) {
        expect_strip_agreement(short_strip, count);
    }
    const std::vector<TriVertex> long_strip = MostlyMissingStrip(rng, ref, pool);
    const int32_t last_count = static_cast<int32_t>(long_strip.size()) - 3;
    for (const int32_t count : {Uniform(rng, 0, last_count), last_count}) {
        expect_strip_agreement(long_strip, count);
    }
}

struct Generator {
    const char* name;
    Scenario (*make)(Rng&);
    uint32_t seed;
};

// Names the generator in test listings instead of dumping its bytes.
void PrintTo(const Generator& generator, std::ostream* out) { *out << generator.name; }

class ModelAgreement : public ::testing::TestWithParam<Generator> {};

TEST_P(ModelAgreement, LibraryMatchesModel) {
    Rng rng(GetParam().seed);
    for (int i = 0; i < kScenariosPerGenerator && !HasFailure(); ++i) {
        CheckScenario(rng, GetParam().make(rng));
    }
}

INSTANTIATE_TEST_SUITE_P(Generators, ModelAgreement,
                         ::testing::Values(Generator{"RawBits", FromRawBits, 101u},
                                           Generator{"SmallIntegers", FromSmallIntegers, 102u},
                                           Generator{"AxisAlignedPlane", OnAxisAlignedPlane, 103u},
                                           Generator{"SlopedPlane", OnSlopedPlane, 104u},
                                           Generator{"ExtremeScales", AtExtremeScales, 105u}),
                         [](const ::testing::TestParamInfo<Generator>& info) { return info.param.name; });

}  // namespace
