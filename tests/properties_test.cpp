// Properties that hold for every input: the orientation of the reference
// triangle never matters, and no call writes the caller's memory.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "brimvale.h"
#include "geometry/tri_plane.h"

namespace {

constexpr int kCases = 20000;

struct Input {
    Tri reference;
    Tri second;
    std::vector<TriVertex> strip;  // queried with every count from -1 to size - 3
    std::vector<Vec3> points;      // queried one by one and with every count from 0 to size
};

// Coordinates mostly small integers, so planes are often axis-aligned and
// points and edges often lie exactly on them; some inputs are spread over
// the whole binary32 range, NaN and infinities included.
class InputGenerator {
public:
    explicit InputGenerator(uint32_t seed) : rng_(seed) {}

    Input Next() {
        style_ = Uniform(0, 9);
        Input input;
        input.reference = NextTri();
        input.second = NextTri();
        input.strip.resize(static_cast<size_t>(Uniform(3, 7)));
        for (TriVertex& v : input.strip) v = NextVertex();
        input.points.resize(static_cast<size_t>(Uniform(1, 5)));
        for (Vec3& p : input.points) p = NextPoint();
        return input;
    }

private:
    int Uniform(int low, int high) { return std::uniform_int_distribution<int>(low, high)(rng_); }

    float NextCoordinate() {
        if (style_ < 7) return static_cast<float>(Uniform(-3, 3));
        if (style_ < 9) return std::ldexp(std::uniform_real_distribution<float>(-1, 1)(rng_), Uniform(-140, 120));
        const uint32_t bits = static_cast<uint32_t>(rng_());
        float value;
        std::memcpy(&value, &bits, sizeof value);
        return value;
    }

    Vec3 NextPoint() { return Vec3{NextCoordinate(), NextCoordinate(), NextCoordinate()}; }

    // The host's bytes get a pattern of their own, to be found unchanged.
    TriVertex NextVertex() {
        const Vec3 p = NextPoint();
        TriVertex v{p.x, p.y, p.z, {}};
        for (unsigned char& byte : v.host_data) byte = static_cast<unsigned char>(rng_());
        return v;
    }

    Tri NextTri() { return Tri{NextVertex(), NextVertex(), NextVertex()}; }

    std::mt19937 rng_;
    int style_ = 0;
};

Tri WithV1AndV2Swapped(const Tri& tri) { return Tri{tri.v0, tri.v2, tri.v1}; }

// Every answer of all four queries for one reference, as a readable string.
std::string AllAnswers(const Tri& reference, const Input& in) {
    std::string answers = "tri:" + std::to_string(CheckTriTriCollision(&reference, &in.second));
    const int32_t strip_size = static_cast<int32_t>(in.strip.size());
    for (int32_t count = -1; count <= strip_size - 3; ++count) {
        answers += " strip" + std::to_string(count) + ":" +
                   std::to_string(CheckTriTriArrayCollision(&reference, in.strip.data(), count));
    }
    const int32_t point_count = static_cast<int32_t>(in.points.size());
    for (const Vec3& p : in.points) {
        answers += " point:" + std::to_string(CheckTriPointCollision(&reference, p.x, p.y, p.z));
    }
    for (int32_t count = 0; count <= point_count; ++count) {
        answers += " points" + std::to_string(count) + ":" +
                   std::to_string(CheckTriPointArrayCollision(&reference, in.points.data(), count));
    }
    return answers;
}

std::string Hex(float value) {
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    char text[16];
    std::snprintf(text, sizeof text, "%08x", bits);
    return text;
}

std::string Describe(float x, float y, float z) { return "(" + Hex(x) + " " + Hex(y) + " " + Hex(z) + ")"; }
std::string Describe(const TriVertex& v) { return Describe(v.x, v.y, v.z); }
std::string Describe(const Tri& t) { return Describe(t.v0) + Describe(t.v1) + Describe(t.v2); }

std::string Describe(const Input& in) {
    std::string text = "reference " + Describe(in.reference) + "\nsecond " + Describe(in.second) + "\nstrip ";
    for (const TriVertex& v : in.strip) text += Describe(v);
    text += "\npoints ";
    for (const Vec3& p : in.points) text += Describe(p.x, p.y, p.z);
    return text;
}

// Negated exactly; a zero may keep its sign and a NaN stays a NaN.
template <typename Float>
bool IsNegationOf(Float original, Float negated) {
    if (std::isnan(original)) return std::isnan(negated);
    if (original == 0) return negated == 0;
    const Float expected = -original;
    return std::memcmp(&expected, &negated, sizeof expected) == 0;
}

TEST(Properties, SwappingV1AndV2NegatesThePlaneAndChangesNoAnswer) {
    InputGenerator generator(20240611);
    for (int i = 0; i < kCases; ++i) {
        const Input in = generator.Next();
        const Tri swapped = WithV1AndV2Swapped(in.reference);

        const brimvale::Plane plane = brimvale::ComputeTriPlane(&in.reference);
        const brimvale::Plane negated = brimvale::ComputeTriPlane(&swapped);
        const bool plane_negated = IsNegationOf(plane.normal.x, negated.normal.x) &&
                                   IsNegationOf(plane.normal.y, negated.normal.y) &&
                                   IsNegationOf(plane.normal.z, negated.normal.z) &&
                                   IsNegationOf(plane.offset, negated.offset);
        ASSERT_TRUE(plane_negated) << "case " << i << "\n" << Describe(in);
        ASSERT_EQ(AllAnswers(in.reference, in), AllAnswers(swapped, in)) << "case " << i << "\n" << Describe(in);
    }
}

// Copies of every byte handed to the library, the host's bytes included.
struct Snapshot {
    explicit Snapshot(const Input& in)
        : reference(in.reference), second(in.second), strip(in.strip), points(in.points) {}

    bool SameBytesAs(const Input& in) const {
        return std::memcmp(&reference, &in.reference, sizeof reference) == 0 &&
               std::memcmp(&second, &in.second, sizeof second) == 0 &&
               std::memcmp(strip.data(), in.strip.data(), strip.size() * sizeof(TriVertex)) == 0 &&
               std::memcmp(points.data(), in.points.data(), points.size() * sizeof(Vec3)) == 0;
    }

    Tri reference;
    Tri second;
    std::vector<TriVertex> strip;
    std::vector<Vec3> points;
};

TEST(Properties, NoCallChangesAnyInputByte) {
    InputGenerator generator(7);
    for (int i = 0; i < kCases; ++i) {
        Input in = generator.Next();
        const Snapshot before(in);
        AllAnswers(in.reference, in);
        // The second triangle as a reference, so its bytes are read that way too.
        AllAnswers(in.second, in);
        ASSERT_TRUE(before.SameBytesAs(in)) << "case " << i << "\n" << Describe(in);
    }
}

}  // namespace
