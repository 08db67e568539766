// The queries in a thread that traps on floating-point exceptions, each run
// in a child process so that a trap kills only the child.
//
// With exceptions unmasked, an array query must deliver no signal, answer
// false exactly where its own operations (up to the first hit) raise an
// exception the caller unmasked and the usual answer elsewhere, and leave the
// caller's control and status bit for bit as they were. The single queries
// keep no guard: the trap reaches the caller.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cfenv>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#if defined(__x86_64__) || defined(__i386__)
#include <xmmintrin.h>
#endif

#include "brimvale.h"
#include "support/float_bits.h"
#include "support/fp_state.h"
#include "support/records.h"

// Under a sanitizer, its own SIGFPE handler would turn a trap into a report
// and an exit code; the single-query test wants the signal itself.
extern "C" __attribute__((used)) const char* __asan_default_options() { return "handle_sigfpe=0"; }
extern "C" __attribute__((used)) const char* __tsan_default_options() { return "handle_sigfpe=0"; }
extern "C" __attribute__((used)) const char* __ubsan_default_options() { return "handle_sigfpe=0"; }

namespace {

using brimvale_test::MakeTri;
using brimvale_test::Vertex;

using brimvale::testing::FromBits;

const float kQuietNaN = std::numeric_limits<float>::quiet_NaN();
const float kSignallingNaN = FromBits(0x7fa00001u);
const float kInf = std::numeric_limits<float>::infinity();
const float kSubnormal = std::numeric_limits<float>::denorm_min();

// The plane y = 2: its normal (0, -1, 0) and offset 2 are exact, and so is
// every distance of an integer point, so no exception at all is raised.
const Tri kPlaneY2 = MakeTri(Vertex(0, 2, 0), Vertex(1, 2, 0), Vertex(0, 2, 1));
// Collinear: normalising divides 0 by 0 (invalid).
const Tri kCollinear = MakeTri(Vertex(0, 0, 0), Vertex(1, 1, 1), Vertex(2, 2, 2));
// Legs of 1.9e19: a cross-product component overflows binary32, then inf/inf.
const Tri kHuge = MakeTri(Vertex(0, 0, 0), Vertex(1.9e19f, 0, 0), Vertex(0, 1.9e19f, 0));
// Legs of 3e-23: the cross product underflows to a subnormal (z = 0 plane).
const Tri kTiny = MakeTri(Vertex(0, 0, 0), Vertex(3e-23f, 0, 0), Vertex(0, 3e-23f, 0));

// What the child saw: the answer, and whether the environment came back.
struct ChildReport {
    bool exited = false;
    int signal = 0;
    bool answer = false;
    bool environment_restored = false;
};

// Runs `body` in a forked child; its result comes back in the exit status.
ChildReport RunInChild(const std::function<int()>& body) {
    const pid_t pid = fork();
    if (pid == 0) {
        _exit(body());
    }
    int status = 0;
    ChildReport report;
    if (pid < 0 || waitpid(pid, &status, 0) != pid) {
        ADD_FAILURE() << "fork or waitpid failed";
        return report;
    }
    report.exited = WIFEXITED(status);
    report.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    const int code = report.exited ? WEXITSTATUS(status) : 0;
    report.answer = (code & 1) != 0;
    report.environment_restored = (code & 2) != 0;
    return report;
}

// How a case's thread unmasks exceptions.
struct Unmasking {
    int feenable = 0;                 // through feenableexcept (x87 and MXCSR)
    unsigned int mxcsr_only_bits = 0;  // mask bits cleared with _mm_setcsr alone
};

// Unmasks as asked, with an unrelated masked flag already raised (so the
// status must come back with it), runs the query, and reports.
int QueryWithTraps(const Unmasking& unmasking, const std::function<bool()>& query) {
    feclearexcept(FE_ALL_EXCEPT);
    if ((unmasking.feenable & FE_INEXACT) == 0) {
        feraiseexcept(FE_INEXACT);
    }
    if (unmasking.feenable != 0) {
        feenableexcept(unmasking.feenable);
    }
#if defined(__x86_64__) || defined(__i386__)
    _mm_setcsr(_mm_getcsr() & ~unmasking.mxcsr_only_bits);
#endif
    const brimvale_test::FpState before = brimvale_test::CurrentFpState();
    const bool answer = query();
    const brimvale_test::FpState after = brimvale_test::CurrentFpState();
    return (answer ? 1 : 0) | (brimvale_test::SameFpState(before, after) ? 2 : 0);
}

// Some platforms (many aarch64 cores, emulators) cannot trap at all.
bool ThisPlatformTraps() {
    const bool traps = feenableexcept(FE_INVALID) != -1;
    fedisableexcept(FE_ALL_EXCEPT);
    return traps;
}

struct TrapCase {
    const char* name;
    Unmasking unmasking;
    std::function<bool()> query;
    bool usual_answer;    // with every exception masked
    bool trapped_answer;  // with the exceptions above unmasked
};

// Subjects live for the whole test run; the queries refer to them.
const std::vector<Vec3> kOriginPoint = {{0, 0, 0}};
const std::vector<Vec3> kHitSecond = {{0, 0, 0}, {3, 2, 3}, {0, 5, 0}};
const std::vector<Vec3> kNoHit = {{0, 0, 0}, {0, 5, 0}};
const std::vector<Vec3> kQuietNaNPoint = {{kQuietNaN, 2, 0}};
const std::vector<Vec3> kSignallingNaNPoint = {{0, 0, 0}, {kSignallingNaN, 0, 0}, {5, 2, -7}};
const std::vector<Vec3> kHitThenSignallingNaN = {{5, 2, -7}, {kSignallingNaN, 0, 0}};
const std::vector<Vec3> kInfTimesZero = {{kInf, 2, 0}};
const std::vector<Vec3> kOnZ0 = {{5, 5, 0}};
const std::vector<Vec3> kSubnormalOnPlane = {{kSubnormal, 2, 0}};

const std::vector<TriVertex> kCrossesAtHalf = {Vertex(0, 3, 0), Vertex(0, 1, 0), Vertex(1, 3, 0)};
const std::vector<TriVertex> kAbove = {Vertex(0, 3, 0), Vertex(1, 3, 0), Vertex(0, 4, 0)};
const std::vector<TriVertex> kQuietNaNThenCrossing = {Vertex(kQuietNaN, 3, 0), Vertex(0, 1, 0), Vertex(1, 3, 0)};
const std::vector<TriVertex> kSignallingNaNFirst = {Vertex(kSignallingNaN, 3, 0), Vertex(0, 1, 0), Vertex(1, 3, 0)};
const std::vector<TriVertex> kCrossingThenSignallingNaN = {Vertex(0, 3, 0), Vertex(0, 1, 0), Vertex(1, 3, 0),
                                                           Vertex(kSignallingNaN, 3, 0)};
const std::vector<TriVertex> kInfVertexThenCrossing = {Vertex(kInf, 3, 0), Vertex(0, 1, 0), Vertex(1, 3, 0)};

std::function<bool()> Points(const Tri& reference, const std::vector<Vec3>& points) {
    return [&reference, &points] {
        return CheckTriPointArrayCollision(&reference, points.data(), static_cast<int32_t>(points.size()));
    };
}

// Strip triangles 0 to count, with count taken from `triangles`.
std::function<bool()> Strip(const Tri& reference, const std::vector<TriVertex>& strip, int32_t triangles) {
    return [&reference, &strip, triangles] { return CheckTriTriArrayCollision(&reference, strip.data(), triangles - 1); };
}

constexpr int kAllTraps = FE_INVALID | FE_DIVBYZERO | FE_OVERFLOW | FE_UNDERFLOW | FE_INEXACT;

std::vector<TrapCase> ArrayCases() {
    std::vector<TrapCase> cases = {
        // The reference plane itself traps.
        {"collinear reference, 0/0, invalid unmasked", {FE_INVALID}, Points(kCollinear, kOriginPoint), true, false},
        {"collinear reference, only divide-by-zero unmasked", {FE_DIVBYZERO}, Points(kCollinear, kOriginPoint), true, true},
        {"huge reference overflows", {FE_OVERFLOW}, Points(kHuge, kOnZ0), true, false},
        {"huge reference, inf/inf", {FE_INVALID}, Points(kHuge, kOnZ0), true, false},
        {"tiny reference underflows", {FE_UNDERFLOW}, Points(kTiny, kOnZ0), true, false},
        {"tiny reference, only invalid unmasked", {FE_INVALID}, Points(kTiny, kOnZ0), true, true},
        {"collinear reference, strip", {FE_INVALID}, Strip(kCollinear, kCrossesAtHalf, 1), false, false},
        {"huge reference, strip", {FE_OVERFLOW}, Strip(kHuge, kCrossesAtHalf, 1), false, false},

        // Exact arithmetic raises nothing, not even inexact.
        {"exact hit, every trap unmasked", {kAllTraps}, Points(kPlaneY2, kHitSecond), true, true},
        {"exact miss, every trap unmasked", {kAllTraps}, Points(kPlaneY2, kNoHit), false, false},
        {"exact crossing at t = 1/2, every trap unmasked", {kAllTraps}, Strip(kPlaneY2, kCrossesAtHalf, 1), true, true},
        {"exact miss of a strip, every trap unmasked", {kAllTraps}, Strip(kPlaneY2, kAbove, 1), false, false},

        // Quiet NaN flows through quietly: a NaN distance is a hit, a NaN
        // projection a skipped edge.
        {"quiet NaN point", {FE_INVALID}, Points(kPlaneY2, kQuietNaNPoint), true, true},
        {"quiet NaN vertex, then a crossing", {FE_INVALID}, Strip(kPlaneY2, kQuietNaNThenCrossing, 1), true, true},

        // A signalling NaN raises invalid as soon as it is widened.
        {"signalling NaN point before the hit", {FE_INVALID}, Points(kPlaneY2, kSignallingNaNPoint), true, false},
        {"signalling NaN vertex first", {FE_INVALID}, Strip(kPlaneY2, kSignallingNaNFirst, 1), true, false},
        // 0 * inf is invalid too.
        {"infinite point on a zero normal component", {FE_INVALID}, Points(kPlaneY2, kInfTimesZero), true, false},
        {"infinite vertex on a zero normal component", {FE_INVALID}, Strip(kPlaneY2, kInfVertexThenCrossing, 1), true,
         false},

        // The scan stops at its first hit: what follows is never computed.
        {"hit before a signalling NaN point", {FE_INVALID}, Points(kPlaneY2, kHitThenSignallingNaN), true, true},
        {"crossing before a signalling NaN vertex", {FE_INVALID}, Strip(kPlaneY2, kCrossingThenSignallingNaN, 2), true,
         true},
    };
#if defined(__x86_64__) || defined(__i386__)
    // Hosts that unmask through MXCSR alone, and the denormal-operand trap,
    // which only MXCSR has.
    constexpr unsigned int kInvalidMask = 0x0080;
    constexpr unsigned int kDenormalMask = 0x0100;
    cases.push_back({"invalid unmasked in MXCSR only", {0, kInvalidMask}, Points(kCollinear, kOriginPoint), true, false});
    cases.push_back({"denormal operand unmasked", {0, kDenormalMask}, Points(kPlaneY2, kSubnormalOnPlane), true, false});
    cases.push_back({"denormal operand unmasked, no subnormal", {0, kDenormalMask}, Points(kPlaneY2, kHitSecond), true,
                     true});
#endif
    return cases;
}

TEST(FpTraps, ArrayQueriesTurnTrapsIntoFalseAndRestoreTheEnvironment) {
    if (!ThisPlatformTraps()) {
        GTEST_SKIP() << "floating-point traps cannot be enabled here";
    }
    for (const TrapCase& c : ArrayCases()) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.query(), c.usual_answer) << "with every exception masked";
        const ChildReport report = RunInChild([&] { return QueryWithTraps(c.unmasking, c.query); });
        EXPECT_TRUE(report.exited) << "killed by signal " << report.signal;
        if (!report.exited) {
            continue;
        }
        EXPECT_EQ(report.answer, c.trapped_answer);
        EXPECT_TRUE(report.environment_restored) << "control or status differs after the call";
    }
}

// The single queries have no guard: where their arithmetic traps, the host
// gets the signal.
TEST(FpTraps, SingleQueriesLetTheTrapReachTheCaller) {
    if (!ThisPlatformTraps()) {
        GTEST_SKIP() << "floating-point traps cannot be enabled here";
    }
    const Tri second = MakeTri(Vertex(0, 3, 0), Vertex(0, 1, 0), Vertex(1, 3, 0));
    const std::vector<std::pair<const char*, std::function<bool()>>> queries = {
        {"CheckTriPointCollision", [] { return CheckTriPointCollision(&kCollinear, 0, 0, 0); }},
        {"CheckTriTriCollision", [&] { return CheckTriTriCollision(&kCollinear, &second); }},
    };
    for (const auto& named : queries) {
        SCOPED_TRACE(named.first);
        const ChildReport report = RunInChild([&] { return QueryWithTraps({FE_INVALID}, named.second); });
        EXPECT_FALSE(report.exited);
        EXPECT_EQ(report.signal, SIGFPE);
    }
}

// And where nothing traps, they answer as usual with every trap unmasked.
TEST(FpTraps, SingleQueriesAnswerAsUsualWhereNothingTraps) {
    const Tri second = MakeTri(Vertex(0, 3, 0), Vertex(0, 1, 0), Vertex(1, 3, 0));
    const ChildReport point = RunInChild([] {
        return QueryWithTraps({kAllTraps}, [] { return CheckTriPointCollision(&kPlaneY2, 5, 2, -7); });
    });
    ASSERT_TRUE(point.exited) << "killed by signal " << point.signal;
    EXPECT_TRUE(point.answer);
    const ChildReport triangle = RunInChild([&] {
        return QueryWithTraps({kAllTraps}, [&] { return CheckTriTriCollision(&kPlaneY2, &second); });
    });
    ASSERT_TRUE(triangle.exited) << "killed by signal " << triangle.signal;
    EXPECT_TRUE(triangle.answer);
}

}  // namespace
