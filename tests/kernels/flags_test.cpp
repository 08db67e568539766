// The status flags a host sees after an array query: every kernel's whole
// query must leave invalid, denormal, divide-by-zero, overflow and underflow
// exactly as the plain query leaves them on the same input (inexact may
// differ), in every rounding direction, with subnormals flushed or not, and
// keep every flag the host had raised before. The fixtures are the inputs on
// which the vector kernels once parted from the plain scan: lanes the plain
// scan never computes, binary32 arithmetic that overflows where binary64
// does not, and records read after the first hit.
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
#include "support/float_bits.h"
#include "support/fp_flags.h"
#include "support/kernel_test.h"
#include "support/records.h"

namespace {

using brimvale::testing::FromBits;
using brimvale_test::FpFlagNames;
using brimvale_test::Vertex;
using brimvale_test::FpMode;
using brimvale_test::kComparedFpFlags;

const float kQuietNaN = std::numeric_limits<float>::quiet_NaN();
const float kSignallingNaN = FromBits(0x7fa00001U);
const float kInf = std::numeric_limits<float>::infinity();
const float kSubnormal = FromBits(0x00000005U);
const float kHuge = 3e38f;

// Host bytes holding `host_bits` three times over: binary32 patterns that
// would raise flags, were any arithmetic to touch them.
TriVertex WithHostBits(TriVertex v, uint32_t host_bits) {
    for (size_t i = 0; i < sizeof v.host_data; i += sizeof host_bits) {
        std::memcpy(v.host_data + i, &host_bits, sizeof host_bits);
    }
    return v;
}

// The plane y = 2: normal and offset exact, and every distance of an
// integer point too, so the plain scan raises nothing on integer data.
const Tri kFloor{Vertex(0, 2, 0), Vertex(1, 2, 0), Vertex(0, 2, 1)};
// A sloped plane through integer corners: its normal rounds.
const Tri kSloped{Vertex(1, 2, 3), Vertex(4, 6, 5), Vertex(2, 7, 1)};
// Nearly the plane z = 0: a normal component of about 1e-10, whose binary32
// products with small coordinates fall below the normal range.
const Tri kAlmostLevel{Vertex(0, 0, 0), Vertex(1, 0, 0), Vertex(0, 1, 1e-10f)};

// The flags a host may already have raised when it calls: none, only
// inexact (almost every host), or one of the compared flags.
const unsigned kPresets[] = {0, brimvale_test::kInexact, brimvale_test::kInvalid, brimvale_test::kUnderflow};

// A kernel's whole query against the plain one, in every mode and with
// every preset, on one input.
template <typename Record>
void ExpectFlagsAsPlain(bool (*query)(const Tri*, const Record*, int32_t),
                        bool (*plain)(const Tri*, const Record*, int32_t), const Tri& reference,
                        const std::vector<Record>& records, int32_t count, const std::string& what) {
    for (const FpMode& mode : brimvale_test::FpModesHere()) {
        for (unsigned preset : kPresets) {
            brimvale_test::FlaggedAnswer expected{};
            brimvale_test::FlaggedAnswer got{};
            {
                const brimvale_test::ScopedFpMode scope(mode);
                expected = brimvale_test::RunWithFlags(preset, plain, &reference, records.data(), count);
                got = brimvale_test::RunWithFlags(preset, query, &reference, records.data(), count);
            }
            ASSERT_EQ(expected.flags & preset, preset) << "the plain query dropped a host's flag";
            EXPECT_EQ(got.answer, expected.answer) << what << ", " << mode.Name();
            EXPECT_EQ(FpFlagNames(got.flags & kComparedFpFlags), FpFlagNames(expected.flags & kComparedFpFlags))
                << what << ", count " << count << ", " << mode.Name() << ", host had raised " << FpFlagNames(preset);
        }
    }
}

class KernelFlags : public brimvale::testing::KernelTest {
protected:
    void ExpectPointFlagsAsPlain(const Tri& reference, const std::vector<Vec3>& points, const std::string& what) {
        ExpectFlagsAsPlain(GetParam().query_points, brimvale::kernels::scalar::QueryPoints, reference, points,
                           static_cast<int32_t>(points.size()), what);
    }

    // Strip triangles 0 to count: count + 3 vertices.
    void ExpectStripFlagsAsPlain(const Tri& reference, const std::vector<TriVertex>& strip, const std::string& what) {
        ExpectFlagsAsPlain(GetParam().query_strip, brimvale::kernels::scalar::QueryStrip, reference, strip,
                           static_cast<int32_t>(strip.size()) - 3, what);
    }
};

// Integer vertices above an integer floor: exact arithmetic throughout, no
// hit, and the plain scan raises nothing. The vector kernels once left
// invalid here, from an ordered comparison with the NaN that stands for the
// missing vertices before the strip's first.
TEST_P(KernelFlags, ExactStripWithoutHitRaisesNothing) {
    for (int n = 3; n <= 40; ++n) {
        std::vector<TriVertex> strip;
        for (int i = 0; i < n; ++i) {
            strip.push_back(Vertex(static_cast<float>(i), 3.0f + static_cast<float>(i % 3), static_cast<float>(i % 2)));
        }
        ExpectStripFlagsAsPlain(kFloor, strip, "integer strip of " + std::to_string(n));
    }
    // The case first seen: 16 vertices, count 13.
    std::vector<TriVertex> strip;
    for (int i = 0; i < 16; ++i) {
        strip.push_back(Vertex(static_cast<float>(i % 4), 1.0f + static_cast<float>(i % 5), static_cast<float>(i / 4)));
    }
    ExpectStripFlagsAsPlain(Tri{Vertex(0, 0, 0), Vertex(4, 0, 1), Vertex(1, 0, 3)}, strip, "16 integer vertices");
}

// Near-plane strips, crossing and not, with edges the plain scan skips
// (equal projections) next to edges it divides for.
TEST_P(KernelFlags, NearPlaneStripsRaiseWhatThePlainScanRaises) {
    std::mt19937 rng(11);
    for (int round = 0; round < 300; ++round) {
        const size_t n = 3 + rng() % 65;
        std::vector<TriVertex> strip;
        for (size_t i = 0; i < n; ++i) {
            const float y = 2.0f + static_cast<float>(static_cast<int>(rng() % 5) - 1) * 0.25f;
            strip.push_back(Vertex(static_cast<float>(rng() % 7), y, static_cast<float>(rng() % 3)));
        }
        ExpectStripFlagsAsPlain(round % 2 == 0 ? kFloor : kSloped, strip, "near-plane strip, round " + std::to_string(round));
    }
}

// A quiet NaN is a hit, and the plain scan's quiet comparison raises
// nothing for it. A binary32 prefilter whose max saw the NaN left invalid.
TEST_P(KernelFlags, QuietNaNPointRaisesNothing) {
    for (int n = 16; n <= 40; n += 3) {
        for (int at = 0; at < n; ++at) {
            std::vector<Vec3> points(static_cast<size_t>(n), Vec3{1, 5, 1});
            points[static_cast<size_t>(at)].z = kQuietNaN;
            ExpectPointFlagsAsPlain(kFloor, points, "quiet NaN at " + std::to_string(at));
        }
    }
}

// A quiet NaN vertex only makes its edges skipped.
TEST_P(KernelFlags, QuietNaNVerticesRaiseNothing) {
    for (int n = 4; n <= 30; ++n) {
        for (int at = 0; at < n; ++at) {
            std::vector<TriVertex> strip;
            for (int i = 0; i < n; ++i) {
                strip.push_back(Vertex(static_cast<float>(i), 3.0f + static_cast<float>(i % 2), 0.0f));
            }
            strip[static_cast<size_t>(at)].y = kQuietNaN;
            ExpectStripFlagsAsPlain(kFloor, strip, "quiet NaN vertex at " + std::to_string(at));
        }
    }
}

// What follows the first hit is never read by the plain scan: a signalling
// NaN, an infinity on a zero normal component or a subnormal there raises
// nothing, wherever it sits after the hit.
TEST_P(KernelFlags, NothingAfterTheFirstHitRaises) {
    const float kAfterHit[] = {kSignallingNaN, kInf, kSubnormal, kHuge};
    for (const float bad : kAfterHit) {
        for (int hit = 0; hit < 20; ++hit) {
            for (int at = hit + 1; at < 40; at += 1 + hit % 3) {
                std::vector<Vec3> points(40, Vec3{1, 5, 1});
                points[static_cast<size_t>(hit)].y = 2.0f;
                points[static_cast<size_t>(at)].x = bad;
                ExpectPointFlagsAsPlain(kFloor, points, "hit at " + std::to_string(hit) + ", " +
                                                            std::to_string(bad) + " at " + std::to_string(at));
            }
        }
    }
    for (const float bad : kAfterHit) {
        for (int hit = 0; hit < 16; ++hit) {
            for (int at = hit + 3; at < 30; at += 1 + hit % 3) {
                std::vector<TriVertex> strip;
                for (int i = 0; i < 30; ++i) {
                    strip.push_back(Vertex(static_cast<float>(i), 3.0f + static_cast<float>(i % 2), 0.0f));
                }
                strip[static_cast<size_t>(hit)].y = 1.0f;  // triangle hit - 2 .. hit crosses
                strip[static_cast<size_t>(at)].x = bad;
                ExpectStripFlagsAsPlain(kFloor, strip, "crossing at vertex " + std::to_string(hit) + ", " +
                                                           std::to_string(bad) + " at " + std::to_string(at));
            }
        }
    }
}

// Twelve bytes of each vertex are the host's: no value there may raise a
// flag, with a hit or without.
TEST_P(KernelFlags, HostBytesNeverRaise) {
    const uint32_t kHostBits[] = {0x7fa00001U /* signalling NaN */, 0x7f7fffffU /* largest */,
                                  0x00000001U /* subnormal */, 0x7f800000U /* infinity */, 0xffc00000U /* NaN */};
    for (const uint32_t bits : kHostBits) {
        for (int n = 3; n <= 30; ++n) {
            std::vector<TriVertex> strip;
            for (int i = 0; i < n; ++i) {
                strip.push_back(WithHostBits(Vertex(static_cast<float>(i), 3.0f + static_cast<float>(i % 2), 0.0f), bits));
            }
            ExpectStripFlagsAsPlain(kFloor, strip, "host bytes " + std::to_string(bits) + ", no hit");
            strip[static_cast<size_t>(n / 2)].y = 2.0f;
            ExpectStripFlagsAsPlain(kFloor, strip, "host bytes " + std::to_string(bits) + ", a hit");
        }
    }
}

// Binary32 prefilter arithmetic overflows, or falls below the normal range,
// where the plain scan's binary64 does not.
TEST_P(KernelFlags, ExtremeMagnitudesRaiseWhatThePlainScanRaises) {
    for (int n = 16; n <= 40; n += 8) {
        ExpectPointFlagsAsPlain(kSloped, std::vector<Vec3>(static_cast<size_t>(n), Vec3{kHuge, -kHuge, kHuge}),
                                "huge points");
        ExpectPointFlagsAsPlain(kAlmostLevel, std::vector<Vec3>(static_cast<size_t>(n), Vec3{1e-33f, 1e-33f, 1}),
                                "binary32 products below the normal range");
        ExpectPointFlagsAsPlain(kSloped, std::vector<Vec3>(static_cast<size_t>(n), Vec3{kSubnormal, 1, kSubnormal}),
                                "subnormal points");
        std::vector<TriVertex> strip;
        for (int i = 0; i < n; ++i) {
            strip.push_back(Vertex(kHuge, (i % 2 == 0) ? kHuge : -kHuge, static_cast<float>(i)));
        }
        ExpectStripFlagsAsPlain(kSloped, strip, "huge vertices");
    }
}

// Runs of infinite vertices: an edge between two of them has equal
// projections and is skipped, one to a finite vertex divides by infinity.
TEST_P(KernelFlags, InfiniteVerticesRaiseWhatThePlainScanRaises) {
    for (int n = 4; n <= 24; ++n) {
        for (int run = 1; run <= 3; ++run) {
            for (int first = 0; first + run <= n; ++first) {
                std::vector<TriVertex> strip;
                for (int i = 0; i < n; ++i) {
                    const bool infinite = i >= first && i < first + run;
                    strip.push_back(Vertex(static_cast<float>(i), infinite ? kInf : 3.0f + static_cast<float>(i % 3), 0));
                }
                ExpectStripFlagsAsPlain(kFloor, strip, "infinite from " + std::to_string(first) + ", " +
                                                           std::to_string(run) + " of them");
            }
        }
    }
}

// References whose plane is NaN (degenerate) or whose offset overflows
// binary32: the plane's own flags are the plain query's too.
TEST_P(KernelFlags, DegenerateAndHugeReferences) {
    const Tri kDegenerate{Vertex(0, 0, 0), Vertex(1, 1, 1), Vertex(2, 2, 2)};
    const Tri kFarAway{Vertex(kHuge, kHuge, kHuge), Vertex(kHuge, 0, kHuge), Vertex(0, kHuge, kHuge)};
    const Tri kInfiniteCorner{Vertex(kInf, 0, 0), Vertex(1, 0, 0), Vertex(0, 1, 0)};
    for (const Tri& reference : {kDegenerate, kFarAway, kInfiniteCorner}) {
        for (int n = 3; n <= 30; n += 9) {
            std::vector<TriVertex> strip;
            std::vector<Vec3> points;
            for (int i = 0; i < n; ++i) {
                strip.push_back(Vertex(static_cast<float>(i), static_cast<float>(i % 3), 1.0f));
                points.push_back(Vec3{static_cast<float>(i), static_cast<float>(i % 3), 1.0f});
            }
            ExpectStripFlagsAsPlain(reference, strip, "strip of " + std::to_string(n));
            ExpectPointFlagsAsPlain(reference, points, "points, " + std::to_string(n));
        }
    }
}

BRIMVALE_TEST_EVERY_KERNEL(KernelFlags);

// The entry points as a host calls them, with the kernel this CPU was given,
// on one input of each kind above.
TEST(EntryPointFlags, LeaveThePlainQueriesFlags) {
    std::vector<TriVertex> strip;
    std::vector<Vec3> points;
    for (int i = 0; i < 40; ++i) {
        strip.push_back(Vertex(static_cast<float>(i % 4), 3.0f + static_cast<float>(i % 5), static_cast<float>(i / 4)));
        points.push_back(Vec3{static_cast<float>(i), 5, 1});
    }
    const auto strip_count = static_cast<int32_t>(strip.size()) - 3;
    const auto point_count = static_cast<int32_t>(points.size());
    ExpectFlagsAsPlain(CheckTriTriArrayCollision, brimvale::kernels::scalar::QueryStrip, kFloor, strip, strip_count,
                       "integer strip");
    points[20].y = kQuietNaN;
    points[30].x = kSignallingNaN;
    ExpectFlagsAsPlain(CheckTriPointArrayCollision, brimvale::kernels::scalar::QueryPoints, kFloor, points, point_count,
                       "quiet NaN, then a signalling NaN");
    strip[9].y = 1.0f;
    strip[20].z = kSignallingNaN;
    ExpectFlagsAsPlain(CheckTriTriArrayCollision, brimvale::kernels::scalar::QueryStrip, kFloor, strip, strip_count,
                       "a crossing, then a signalling NaN");
    const Tri degenerate{Vertex(0, 0, 0), Vertex(1, 1, 1), Vertex(2, 2, 2)};
    ExpectFlagsAsPlain(CheckTriTriArrayCollision, brimvale::kernels::scalar::QueryStrip, degenerate, strip,
                       strip_count, "degenerate reference");
}

}  // namespace
