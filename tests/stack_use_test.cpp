// Hosts call the queries on small stacks: fibers, coroutines, signal
// handlers, threads made with a small stack size. Each query may use at
// most kStatedStackBytes of its caller's stack (the README states it), on
// every path: the vector scans, the plain answer after a flag the vector
// lanes raised, and the plain scan of a caller that unmasks traps. Measured
// on a thread whose stack is filled with a pattern before the call: the
// deepest byte changed is the use, less that of an empty call.
#include <gtest/gtest.h>
#include <pthread.h>
#include <sys/mman.h>

#include <cfenv>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "brimvale.h"
#include "support/fp_flags.h"
#include "support/kernel_test.h"
#include "support/records.h"

namespace {

using brimvale_test::Vertex;

// 32-bit x86 has 8 vector registers, not 32: the AVX-512 lanes spill more.
#if defined(__i386__)
constexpr std::size_t kStatedStackBytes = 4096;
#else
constexpr std::size_t kStatedStackBytes = 3072;
#endif
constexpr std::size_t kThreadStackBytes = 256 * 1024;
constexpr unsigned char kUntouched = 0xA5;

void* RunCall(void* call) {
    (*static_cast<const std::function<void()>*>(call))();
    return nullptr;
}

// The bytes of its thread's stack that `call` and the thread around it
// touch: the stack grows down, so from the deepest changed byte to the top.
std::size_t StackTouchedBy(const std::function<void()>& call) {
    void* stack = mmap(nullptr, kThreadStackBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    EXPECT_NE(stack, MAP_FAILED);
    std::memset(stack, kUntouched, kThreadStackBytes);
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_attr_setstack(&attributes, stack, kThreadStackBytes);
    pthread_t thread;
    EXPECT_EQ(pthread_create(&thread, &attributes, RunCall, const_cast<std::function<void()>*>(&call)), 0);
    pthread_join(thread, nullptr);
    pthread_attr_destroy(&attributes);
    const auto* bytes = static_cast<const unsigned char*>(stack);
    std::size_t deepest = 0;
    while (deepest < kThreadStackBytes && bytes[deepest] == kUntouched) {
        ++deepest;
    }
    munmap(stack, kThreadStackBytes);
    return kThreadStackBytes - deepest;
}

std::size_t StackUsedBy(const std::function<void()>& call) {
    static const std::size_t empty = StackTouchedBy([] {});
    const std::size_t touched = StackTouchedBy(call);
    return touched > empty ? touched - empty : 0;
}

const Tri kFloor{Vertex(0, 2, 0), Vertex(1, 2, 0), Vertex(0, 2, 1)};
const Tri kSloped{Vertex(1, 2, 3), Vertex(4, 6, 5), Vertex(2, 7, 1)};

// Long enough for every kernel's widest loop, without a hit: off the
// plane, crowding it, and with coordinates that make the vector lanes raise
// a flag the plain scan does not, so that the query answers again plainly.
struct Input {
    const char* what;
    float y;
};
const Input kInputs[] = {{"off the plane", 1e3f},
                         {"near the plane", 2.0000002f},
                         {"subnormal", std::numeric_limits<float>::denorm_min()},
                         {"huge", 3e38f}};
constexpr int kRecords = 300;

// In each of the caller's floating-point settings that choose a path: all
// traps masked (the kernels), and invalid unmasked (the plain scan with
// traps masked, inside the guard).
void InEachPath(const std::function<void(const char*)>& check) {
    check("traps masked");
#if defined(BRIMVALE_TEST_FLAGS_IN_MXCSR)
    const unsigned saved = _mm_getcsr();
    _mm_setcsr(saved & ~0x0080U);  // IM cleared: invalid traps
    check("invalid unmasked");
    _mm_setcsr(saved);
#endif
}

// Sanitizers put their own red zones on the stack: the bound is the
// optimised build's.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define BRIMVALE_STACK_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define BRIMVALE_STACK_SANITIZED 1
#endif
#endif
#if defined(BRIMVALE_STACK_SANITIZED) || !defined(__OPTIMIZE__)
constexpr bool kStackAsReleased = false;
#else
constexpr bool kStackAsReleased = true;
#endif

void ExpectWithinStatedStack(const std::string& what, const std::function<void()>& call) {
    const std::size_t used = StackUsedBy(call);
    EXPECT_LE(used, kStatedStackBytes) << what;
    std::printf("%-60s %5zu bytes of stack\n", what.c_str(), used);
}

#define BRIMVALE_SKIP_UNLESS_AS_RELEASED()                                                           \
    if (!kStackAsReleased) {                                                                         \
        GTEST_SKIP() << "a sanitized or unoptimised build uses more stack than the released one"; \
    }

class StackUse : public brimvale::testing::KernelTest {};

TEST_P(StackUse, EachArrayQueryWithinTheStatedStack) {
    BRIMVALE_SKIP_UNLESS_AS_RELEASED();
    const auto& kernel = GetParam();
    for (const Input& input : kInputs) {
        const std::vector<Vec3> points(kRecords, Vec3{input.y, input.y, 1});
        const std::vector<TriVertex> strip(kRecords, Vertex(input.y, input.y, 1));
        for (const Tri* reference : {&kFloor, &kSloped}) {
            const std::string what = std::string(kernel.name) + ", " + input.what;
            ExpectWithinStatedStack(what + ", points", [&] {
                volatile bool hit = kernel.query_points(reference, points.data(), kRecords);
                (void)hit;
            });
            ExpectWithinStatedStack(what + ", strip", [&] {
                volatile bool hit = kernel.query_strip(reference, strip.data(), kRecords - 3);
                (void)hit;
            });
        }
    }
}

BRIMVALE_TEST_EVERY_KERNEL(StackUse);

// The entry points as a host calls them, through the loader's choice and
// the trap guard.
TEST(StackUseOfEntryPoints, WithinTheStatedStackOnEveryPath) {
    BRIMVALE_SKIP_UNLESS_AS_RELEASED();
    for (const Input& input : kInputs) {
        const std::vector<Vec3> points(kRecords, Vec3{input.y, input.y, 1});
        const std::vector<TriVertex> strip(kRecords, Vertex(input.y, input.y, 1));
        const Tri second{strip[0], strip[1], strip[2]};
        InEachPath([&](const char* path) {
            const std::string what = std::string(input.what) + ", " + path + ", ";
            for (const Tri* reference : {&kFloor, &kSloped}) {
                ExpectWithinStatedStack(what + "CheckTriPointArrayCollision", [&] {
                    volatile bool hit = CheckTriPointArrayCollision(reference, points.data(), kRecords);
                    (void)hit;
                });
                ExpectWithinStatedStack(what + "CheckTriTriArrayCollision", [&] {
                    volatile bool hit = CheckTriTriArrayCollision(reference, strip.data(), kRecords - 3);
                    (void)hit;
                });
            }
        });
        ExpectWithinStatedStack(std::string(input.what) + ", CheckTriPointCollision", [&] {
            volatile bool hit = CheckTriPointCollision(&kSloped, input.y, input.y, 1);
            (void)hit;
        });
        ExpectWithinStatedStack(std::string(input.what) + ", CheckTriTriCollision", [&] {
            volatile bool hit = CheckTriTriCollision(&kSloped, &second);
            (void)hit;
        });
    }
}

}  // namespace
