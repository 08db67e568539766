// Inputs drawn to stress the arithmetic, for tests that compare two ways of
// answering on many of them: special values and extremes in every
// coordinate, points on, next to and far from the reference plane, and
// references axis-aligned, sloped, degenerate and random.
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>
#include <random>

#include "brimvale.h"
#include "support/float_bits.h"
#include "support/records.h"

namespace brimvale_test {

// A vertex whose host bytes are not zero, which no answer may depend on.
inline TriVertex HostedVertex(float x, float y, float z) { return Vertex(x, y, z, 0xA5); }

// Values that stress the arithmetic: specials, extremes and small integers.
inline float Adversarial(std::mt19937& rng) {
    static const float kSpecial[] = {
        0.0f, -0.0f, 1.0f, -1.0f, 2.0f, 0.5f,
        std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(),
        std::numeric_limits<float>::quiet_NaN(), brimvale::testing::FromBits(0x7fa00001u) /* signalling NaN */,
        brimvale::testing::FromBits(0xffc12345u) /* NaN with payload and sign */,
        std::numeric_limits<float>::denorm_min(), -std::numeric_limits<float>::denorm_min(),
        std::numeric_limits<float>::min(), std::numeric_limits<float>::max(), -std::numeric_limits<float>::max(),
        1e-23f, 1.9e19f,
    };
    switch (rng() % 4) {
        case 0:
            return kSpecial[rng() % (sizeof kSpecial / sizeof kSpecial[0])];
        case 1:
            return brimvale::testing::FromBits(static_cast<uint32_t>(rng()));
        default:
            return static_cast<float>(static_cast<int>(rng() % 9) - 4);
    }
}

// Reference triangles: axis-aligned, sloped, degenerate and random.
inline Tri Reference(std::mt19937& rng) {
    auto small = [&] { return static_cast<float>(static_cast<int>(rng() % 11) - 5); };
    switch (rng() % 5) {
        case 0:
            return Tri{HostedVertex(0, 2, 0), HostedVertex(1, 2, 0), HostedVertex(0, 2, 1)};
        case 1:
            return Tri{HostedVertex(0, 0, 0), HostedVertex(1, 0, 0), HostedVertex(0, 1, 1)};
        case 2:
            return Tri{HostedVertex(small(), small(), small()), HostedVertex(small(), small(), small()),
                       HostedVertex(small(), small(), small())};
        case 3:
            return Tri{HostedVertex(0, 0, 0), HostedVertex(1, 1, 1), HostedVertex(2, 2, 2)};
        default:
            return Tri{HostedVertex(Adversarial(rng), Adversarial(rng), Adversarial(rng)),
                       HostedVertex(Adversarial(rng), Adversarial(rng), Adversarial(rng)),
                       HostedVertex(Adversarial(rng), Adversarial(rng), Adversarial(rng))};
    }
}

// An integer combination of the reference's vertices: on its plane in
// exact arithmetic, so rounding, and the order of summation, decide.
inline Vec3 OnPlaneInExactArithmetic(const Tri& reference, std::mt19937& rng) {
    const Vec3 a = PositionOf(reference.v0);
    const Vec3 b = PositionOf(reference.v1);
    const Vec3 c = PositionOf(reference.v2);
    const float u = static_cast<float>(static_cast<int>(rng() % 5) - 2);
    const float w = static_cast<float>(static_cast<int>(rng() % 5) - 2);
    return Vec3{a.x + u * (b.x - a.x) + w * (c.x - a.x), a.y + u * (b.y - a.y) + w * (c.y - a.y),
                a.z + u * (b.z - a.z) + w * (c.z - a.z)};
}

// A point drawn to lie on, next to, or far from the reference's plane.
inline Vec3 PointNear(const Tri& reference, std::mt19937& rng) {
    const TriVertex* corners[] = {&reference.v0, &reference.v1, &reference.v2};
    Vec3 p = PositionOf(*corners[rng() % 3]);
    switch (rng() % 5) {
        case 4:
            return OnPlaneInExactArithmetic(reference, rng);
        case 0:
            return p;  // a vertex of the reference: often exactly on its plane
        case 1:
            p.y = std::nextafter(p.y, std::numeric_limits<float>::infinity());  // one ulp off
            return p;
        case 2:
            p.x += static_cast<float>(static_cast<int>(rng() % 7) - 3);  // slides along an axis-aligned plane
            p.z -= static_cast<float>(static_cast<int>(rng() % 7) - 3);
            return p;
        default:
            return Vec3{Adversarial(rng), Adversarial(rng), Adversarial(rng)};
    }
}

// A strip vertex on the reference plane (integer combination of its
// vertices), next to it, or anywhere.
inline TriVertex StripVertexNear(const Tri& reference, std::mt19937& rng) {
    const Vec3 a = PositionOf(reference.v0);
    switch (rng() % 4) {
        case 0: {
            const Vec3 p = OnPlaneInExactArithmetic(reference, rng);
            return HostedVertex(p.x, p.y, p.z);
        }
        case 1: {
            const Vec3 p = PointNear(reference, rng);
            return HostedVertex(p.x, p.y, p.z);
        }
        case 2:
            return HostedVertex(a.x + static_cast<float>(rng() % 3), a.y + 1.0f, a.z);  // above an axis-aligned floor
        default:
            return HostedVertex(Adversarial(rng), Adversarial(rng), Adversarial(rng));
    }
}

}  // namespace brimvale_test
