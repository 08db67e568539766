#include "bench_data.h"

#include <cstdlib>
#include <iostream>
#include <random>
#include <vector>

namespace brimvale_bench {
namespace {

// Every coordinate in [2, 10] puts x/4 + y/2 + z at 3.5 or more, well clear
// of the plane at 1, whatever the rounding.
float Coordinate(std::mt19937& random) { return std::uniform_real_distribution<float>(2.0f, 10.0f)(random); }

void CheckSize(int64_t count) {
    if (count > kMaxRecords) {
        std::cerr << "benchmark data holds " << kMaxRecords << " records, " << count << " asked for\n";
        std::abort();
    }
}

}  // namespace

const Tri& ReferenceTriangle() {
    static const Tri reference{{4, 0, 0, {}}, {0, 2, 0, {}}, {0, 0, 1, {}}};
    return reference;
}

const Vec3* PointsOffPlane(int64_t count) {
    CheckSize(count);
    static const std::vector<Vec3> points = [] {
        std::mt19937 random(1);
        std::vector<Vec3> all(static_cast<std::size_t>(kMaxRecords));
        for (Vec3& p : all) {
            p = Vec3{Coordinate(random), Coordinate(random), Coordinate(random)};
        }
        return all;
    }();
    return points.data();
}

const TriVertex* StripAbovePlane(int64_t count) {
    CheckSize(count);
    static const std::vector<TriVertex> strip = [] {
        std::mt19937 random(2);
        std::vector<TriVertex> all(static_cast<std::size_t>(kMaxRecords));
        for (TriVertex& v : all) {
            v = TriVertex{Coordinate(random), Coordinate(random), Coordinate(random), {}};
        }
        return all;
    }();
    return strip.data();
}

}  // namespace brimvale_bench
