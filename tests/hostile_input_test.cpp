// Every entry point on every kind of hostile binary32 value, in every
// coordinate of the reference and of the subject: the answer is the
// independent model's, nothing crashes, and the caller's bytes (the host's
// 12 bytes of each vertex included) are unchanged.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "brimvale.h"
#include "reference_model.h"
#include "support/float_bits.h"
#include "support/records.h"

namespace {

// Host bytes not zero, which no answer may depend on.
TriVertex Vertex(float x, float y, float z) { return brimvale_test::Vertex(x, y, z, 0xC0); }

using brimvale::testing::FromBits;

struct Hostile {
    const char* name;
    float value;
    bool is_nan;
};

const std::vector<Hostile> kHostile = {
    {"quiet NaN", FromBits(0x7fc00000u), true},
    {"negative NaN with payload", FromBits(0xffc12345u), true},
    {"signalling NaN", FromBits(0x7f800001u), true},
    {"signalling NaN with payload", FromBits(0x7fa5a5a5u), true},
    {"+inf", std::numeric_limits<float>::infinity(), false},
    {"-inf", -std::numeric_limits<float>::infinity(), false},
    {"+0", 0.0f, false},
    {"-0", -0.0f, false},
    {"smallest subnormal", std::numeric_limits<float>::denorm_min(), false},
    {"largest negative subnormal", FromBits(0x807fffffu), false},
    {"smallest normal", std::numeric_limits<float>::min(), false},
    {"largest finite", std::numeric_limits<float>::max(), false},
    {"most negative finite", -std::numeric_limits<float>::max(), false},
};

float& Coordinate(TriVertex& v, int axis) { return axis == 0 ? v.x : axis == 1 ? v.y : v.z; }
float& Coordinate(Vec3& p, int axis) { return axis == 0 ? p.x : axis == 1 ? p.y : p.z; }
float& Coordinate(Tri& t, int index) {
    TriVertex* vertices[] = {&t.v0, &t.v1, &t.v2};
    return Coordinate(*vertices[index / 3], index % 3);
}

// The subjects every case starts from: each has hits and misses in it.
struct Subjects {
    Tri second;
    std::vector<Vec3> points;
    std::vector<TriVertex> strip;  // count = size - 3
};

constexpr int kArrayLength = 37;  // more than one vector's worth, plus a tail

Subjects BaseSubjects() {
    Subjects s;
    s.second = Tri{Vertex(0, 3, 0), Vertex(0, 1, 0), Vertex(1, 3, 0)};
    for (int i = 0; i < kArrayLength; ++i) {
        const float f = static_cast<float>(i);
        s.points.push_back(Vec3{f, 3.0f + static_cast<float>(i % 3), -f});
        s.strip.push_back(Vertex(static_cast<float>(i % 2), 3.0f + static_cast<float>(i % 4), f));
    }
    s.points.back() = Vec3{5, 2, -7};
    s.strip.back() = Vertex(0, 1, 0);
    return s;
}

// The plane y = 2, and a sloped plane whose arithmetic rounds.
const std::vector<Tri> kReferences = {
    Tri{Vertex(0, 2, 0), Vertex(1, 2, 0), Vertex(0, 2, 1)},
    Tri{Vertex(1, 2, 3), Vertex(4, 6, 5), Vertex(2, 7, 1)},
};

struct Answers {
    bool triangle;
    bool point;
    bool strip;
    bool points;
};

bool operator==(const Answers& a, const Answers& b) {
    return a.triangle == b.triangle && a.point == b.point && a.strip == b.strip && a.points == b.points;
}

std::ostream& operator<<(std::ostream& out, const Answers& a) {
    return out << "{tri " << a.triangle << ", point " << a.point << ", strip " << a.strip << ", points " << a.points
               << "}";
}

template <typename T>
bool SameBytes(const T* a, const T* b, std::size_t count) {
    return std::memcmp(a, b, count * sizeof(T)) == 0;
}

// All four queries, checked against the model and for untouched inputs.
Answers CheckEveryQuery(const Tri& reference, const Subjects& s) {
    const Tri reference_copy = reference;
    const Subjects copy = s;
    const Vec3& p = s.points.front();
    const int32_t points = static_cast<int32_t>(s.points.size());
    const int32_t strip_count = static_cast<int32_t>(s.strip.size()) - 3;

    const Answers got{
        CheckTriTriCollision(&reference, &s.second),
        CheckTriPointCollision(&reference, p.x, p.y, p.z),
        CheckTriTriArrayCollision(&reference, s.strip.data(), strip_count),
        CheckTriPointArrayCollision(&reference, s.points.data(), points),
    };
    const Answers model{
        model::ModelCheckTriTriCollision(&reference, &s.second),
        model::ModelCheckTriPointCollision(&reference, p.x, p.y, p.z),
        model::ModelCheckTriTriArrayCollision(&reference, s.strip.data(), strip_count),
        model::ModelCheckTriPointArrayCollision(&reference, s.points.data(), points),
    };
    EXPECT_EQ(got, model);
    EXPECT_TRUE(SameBytes(&reference, &reference_copy, 1)) << "reference written";
    EXPECT_TRUE(SameBytes(&s.second, &copy.second, 1)) << "second triangle written";
    EXPECT_TRUE(SameBytes(s.points.data(), copy.points.data(), s.points.size())) << "points written";
    EXPECT_TRUE(SameBytes(s.strip.data(), copy.strip.data(), s.strip.size())) << "strip written";
    return got;
}

// A NaN anywhere in the reference makes the whole plane NaN: every distance
// counts as zero, every projection as equal.
TEST(HostileInput, InTheReference) {
    const Subjects subjects = BaseSubjects();
    for (const Tri& base : kReferences) {
        for (const Hostile& h : kHostile) {
            for (int coordinate = 0; coordinate < 9; ++coordinate) {
                SCOPED_TRACE(std::string(h.name) + " in reference coordinate " + std::to_string(coordinate));
                Tri reference = base;
                Coordinate(reference, coordinate) = h.value;
                const Answers got = CheckEveryQuery(reference, subjects);
                if (h.is_nan) {
                    EXPECT_EQ(got, (Answers{false, true, false, true}));
                }
            }
        }
    }
}

// In the subject, at every position of the arrays (every vector lane, the
// tail) and in every coordinate.
TEST(HostileInput, InTheSubject) {
    const Subjects base = BaseSubjects();
    for (const Tri& reference : kReferences) {
        for (const Hostile& h : kHostile) {
            for (int axis = 0; axis < 3; ++axis) {
                for (int index = 0; index < kArrayLength; ++index) {
                    SCOPED_TRACE(std::string(h.name) + " in coordinate " + std::to_string(axis) + " of record " +
                                 std::to_string(index));
                    Subjects s = base;
                    Coordinate(s.points[static_cast<std::size_t>(index)], axis) = h.value;
                    Coordinate(s.strip[static_cast<std::size_t>(index)], axis) = h.value;
                    if (index < 9) {
                        Coordinate(s.second, index) = h.value;
                    }
                    const Answers got = CheckEveryQuery(reference, s);
                    // A NaN coordinate makes its point's distance NaN: a hit.
                    if (h.is_nan && index == 0) {
                        EXPECT_TRUE(got.point);
                        EXPECT_TRUE(got.points);
                    }
                }
            }
        }
    }
}

// An edge with a NaN end is skipped, not taken as a crossing: the strip
// (NaN, 3, 0), (0, 1, 0), (1, 3, 0) is found through its middle edge alone,
// and with that edge above the plane nothing crosses.
TEST(HostileInput, EdgesWithANaNEndAreSkipped) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const Tri& plane_y2 = kReferences[0];
    const std::vector<TriVertex> crossing_middle = {Vertex(nan, 3, 0), Vertex(0, 1, 0), Vertex(1, 3, 0)};
    const std::vector<TriVertex> no_clean_crossing = {Vertex(nan, 1, 0), Vertex(0, 3, 0), Vertex(1, 3, 0)};
    EXPECT_TRUE(CheckTriTriArrayCollision(&plane_y2, crossing_middle.data(), 0));
    EXPECT_FALSE(CheckTriTriArrayCollision(&plane_y2, no_clean_crossing.data(), 0));
    const Tri second{crossing_middle[0], crossing_middle[1], crossing_middle[2]};
    const Tri second_no_crossing{no_clean_crossing[0], no_clean_crossing[1], no_clean_crossing[2]};
    EXPECT_TRUE(CheckTriTriCollision(&plane_y2, &second));
    EXPECT_FALSE(CheckTriTriCollision(&plane_y2, &second_no_crossing));
}

}  // namespace
