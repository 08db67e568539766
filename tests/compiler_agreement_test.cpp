// The module built from the same source by GCC and by Clang, loaded side by
// side, must give the same answers and leave the same status flags in every
// rounding direction and flush mode. A compiler that reorders an operation
// whose result depends on the rounding direction (that rounds a negated
// value as the negation of the rounded one, say) agrees with the other only
// in round-to-nearest.
#include <dlfcn.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "brimvale.h"
#include "support/adversarial.h"
#include "support/fp_flags.h"

namespace {

using brimvale_test::FlaggedAnswer;
using brimvale_test::FpFlagNames;
using brimvale_test::FpMode;
using brimvale_test::kComparedFpFlags;
using brimvale_test::RunWithFlags;

struct Module {
    const char* file;
    void* handle;
    decltype(&CheckTriTriCollision) tri_tri;
    decltype(&CheckTriPointCollision) tri_point;
    decltype(&CheckTriTriArrayCollision) tri_strip;
    decltype(&CheckTriPointArrayCollision) tri_points;
};

// Both modules carry the same soname; loaded by path, each is its own.
Module Load(const char* file) {
    void* handle = dlopen(file, RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        return Module{file, nullptr, nullptr, nullptr, nullptr, nullptr};
    }
    return Module{file,
                  handle,
                  reinterpret_cast<decltype(&CheckTriTriCollision)>(dlsym(handle, "CheckTriTriCollision")),
                  reinterpret_cast<decltype(&CheckTriPointCollision)>(dlsym(handle, "CheckTriPointCollision")),
                  reinterpret_cast<decltype(&CheckTriTriArrayCollision)>(dlsym(handle, "CheckTriTriArrayCollision")),
                  reinterpret_cast<decltype(&CheckTriPointArrayCollision)>(dlsym(handle, "CheckTriPointArrayCollision"))};
}

// The flags the host had raised: none, or one of those compared.
const unsigned kPresets[] = {0, brimvale_test::kInvalid};

// The flags of IEEE 754 but inexact. Denormal operand is x86's own, and no
// compiler keeps it: GCC rounds the binary64 difference of two binary32
// values as one binary32 subtraction, which is the same value in every
// rounding direction, while Clang converts both first; with a NaN beside a
// subnormal only the conversion raises it.
constexpr unsigned kIeeeFlagsCompared = kComparedFpFlags & ~brimvale_test::kDenormal;

// One query of both modules, in `mode`, from the same preset flags.
template <typename Query, typename... Args>
void ExpectAlike(const FpMode& mode, const char* query, Query mine, Query other, const std::string& what,
                 Args... args) {
    for (unsigned preset : kPresets) {
        FlaggedAnswer got{};
        FlaggedAnswer expected{};
        {
            const brimvale_test::ScopedFpMode scope(mode);
            got = RunWithFlags(preset, mine, args...);
            expected = RunWithFlags(preset, other, args...);
        }
        ASSERT_EQ(got.answer, expected.answer) << query << ", " << what << ", " << mode.Name();
        ASSERT_EQ(FpFlagNames(got.flags & kIeeeFlagsCompared), FpFlagNames(expected.flags & kIeeeFlagsCompared))
            << query << ", " << what << ", " << mode.Name() << ", host had raised " << FpFlagNames(preset);
    }
}

TEST(CompilerAgreement, AnswersAndFlagsInEveryMode) {
    const Module mine = Load(BRIMVALE_MODULE_FILE);
    const Module other = Load(BRIMVALE_OTHER_MODULE_FILE);
    ASSERT_NE(mine.handle, nullptr) << dlerror();
    ASSERT_NE(other.handle, nullptr) << dlerror();
    ASSERT_NE(mine.handle, other.handle) << "the loader took " << other.file << " for " << mine.file;
    std::mt19937 rng(20270101);
    for (const FpMode& mode : brimvale_test::FpModesHere()) {
        for (int round = 0; round < 10000; ++round) {
            const Tri reference = brimvale_test::Reference(rng);
            const Vec3 point = brimvale_test::PointNear(reference, rng);
            std::vector<Vec3> points(rng() % 40);
            for (Vec3& p : points) {
                p = brimvale_test::PointNear(reference, rng);
            }
            std::vector<TriVertex> strip(3 + rng() % 40);
            for (TriVertex& v : strip) {
                v = brimvale_test::StripVertexNear(reference, rng);
            }
            const Tri second{strip[0], strip[1], strip[2]};
            const std::string what = "round " + std::to_string(round);
            ASSERT_NO_FATAL_FAILURE(ExpectAlike(mode, "CheckTriPointCollision", mine.tri_point, other.tri_point, what,
                                                &reference, point.x, point.y, point.z));
            ASSERT_NO_FATAL_FAILURE(ExpectAlike(mode, "CheckTriTriCollision", mine.tri_tri, other.tri_tri, what,
                                                &reference, &second));
            ASSERT_NO_FATAL_FAILURE(ExpectAlike(mode, "CheckTriPointArrayCollision", mine.tri_points, other.tri_points,
                                                what, &reference, points.data(), static_cast<int32_t>(points.size())));
            ASSERT_NO_FATAL_FAILURE(ExpectAlike(mode, "CheckTriTriArrayCollision", mine.tri_strip, other.tri_strip,
                                                what, &reference, strip.data(), static_cast<int32_t>(strip.size()) - 3));
        }
    }
    dlclose(other.handle);
    dlclose(mine.handle);
}

}  // namespace
