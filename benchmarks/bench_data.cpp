#include "bench_data.h"

#include <cmath>
#include <cstdlib>
#include <iostream>
#include <limits>
#include <random>
#include <vector>

#include "geometry/tri_plane.h"
#include "queries/scan_plane.h"

namespace brimvale_bench {
namespace {

// Every coordinate in [2, 10] puts x/4 + y/2 + z at 3.5 or more, well clear
// of the plane at 1, whatever the rounding.
float Coordinate(std::mt19937& random) { return std::uniform_real_distribution<float>(2.0f, 10.0f)(random); }

// Only the upper limit is checked: 16777216 records pass, one more aborts. The accessors call this
// before they build anything.
void CheckSize(int64_t count) {
    if (count > kMaxRecords) {
        std::cerr << "benchmark data holds " << kMaxRecords << " records, " << count << " asked for\n";
        std::abort();
    }
}

const Tri& Reference();

// A point just above the plane: z lifted, an ulp at a time, from the plane
// until the binary64 distance the scans compute is positive.
Vec3 NearPlane(std::mt19937& random) {
    const brimvale::ScanPlane plane = brimvale::MakeScanPlane(brimvale::ComputeTriPlane(&Reference()));
    const float x = Coordinate(random);
    const float y = Coordinate(random);
    // The plane's equation solved for z: x = 4 and y = 6 give 1 - 1 - 3 = -3. Rounding can leave
    // this on, below or above the plane, so the loop tests it before moving it.
    float z = 1.0f - x / 4 - y / 2;
    // A distance of zero must keep the loop going, since the scans count it as a hit.
    while (!(brimvale::ProjectZYX(plane, x, y, z) + plane.offset > 0)) {
        z = std::nextafter(z, std::numeric_limits<float>::infinity());
    }
    return Vec3{x, y, z};
}

bool OneInFour(std::mt19937& random) { return random() % 4 == 0; }

const Tri& Reference() {
    // The vertices are where the plane meets the axes: 4/4, 2/2 and 1 each make 1. NearPlane only
    // ever raises z, so it needs a normal whose z component is positive.
    static const Tri reference{{4, 0, 0, {}}, {0, 2, 0, {}}, {0, 0, 1, {}}};
    return reference;
}

}  // namespace

const Tri& ReferenceTriangle() { return Reference(); }

const Vec3* PointsNearPlane(int64_t count) {
    CheckSize(count);
    static const std::vector<Vec3> points = [] {
        std::mt19937 random(3);
        std::vector<Vec3> all(static_cast<std::size_t>(kMaxRecords));
        for (Vec3& p : all) {
            // The one-in-four draw comes first, and the braces evaluate x, y, z from left to
            // right, so a seed gives the same sequence of draws each time.
            p = OneInFour(random) ? NearPlane(random)
                                  : Vec3{Coordinate(random), Coordinate(random), Coordinate(random)};
        }
        return all;
    }();
    return points.data();
}

// Every vertex lies on the plane's positive side, so no edge crosses.
const TriVertex* StripNearPlane(int64_t count) {
    CheckSize(count);
    static const std::vector<TriVertex> strip = [] {
        std::mt19937 random(4);
        std::vector<TriVertex> all(static_cast<std::size_t>(kMaxRecords));
        for (TriVertex& v : all) {
            const Vec3 p = OneInFour(random) ? NearPlane(random)
                                             : Vec3{Coordinate(random), Coordinate(random), Coordinate(random)};
            v = TriVertex{p.x, p.y, p.z, {}};
        }
        return all;
    }();
    return strip.data();
}

// As StripAbovePlane, but the first vertex lies just above the plane: the
// strip's band, taken from that vertex, then holds almost no vertex.
const TriVertex* StripFirstNearPlane(int64_t count) {
    CheckSize(count);
    static const std::vector<TriVertex> strip = [] {
        std::vector<TriVertex> all(StripAbovePlane(kMaxRecords), StripAbovePlane(kMaxRecords) + kMaxRecords);
        std::mt19937 random(5);
        const Vec3 first = NearPlane(random);
        all[0] = TriVertex{first.x, first.y, first.z, {}};
        return all;
    }();
    return strip.data();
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
