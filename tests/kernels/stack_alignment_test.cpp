// 32-bit x86 callers may enter the library with the stack aligned to 4
// bytes only (the Windows ABI promises no more, and older Linux code keeps
// no more), while the compiler keeps vectors on the stack with aligned
// loads and stores. Every kernel and entry point is called here with the
// stack at each 4-byte offset from 16: an aligned spill the build did not
// realign faults.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "brimvale.h"
#include "support/kernel_test.h"
#include "support/records.h"

#define BRIMVALE_TEST_STRINGIFY_(x) #x
#define BRIMVALE_TEST_STRINGIFY(x) BRIMVALE_TEST_STRINGIFY_(x)
#define BRIMVALE_TEST_SYMBOL(name) BRIMVALE_TEST_STRINGIFY(__USER_LABEL_PREFIX__) #name

// bool CallWithStackAt(function, word0, word1, word2, word3, offset): calls
// the cdecl function with the four 4-byte words as arguments and with the
// stack pointer `offset` bytes above a multiple of 16 at the call (0 is
// what the System V i386 ABI asks).
extern "C" bool CallWithStackAt(const void* function, uint32_t word0, uint32_t word1, uint32_t word2, uint32_t word3,
                                uint32_t offset);
asm(".text\n"
    ".globl " BRIMVALE_TEST_SYMBOL(CallWithStackAt) "\n"
    BRIMVALE_TEST_SYMBOL(CallWithStackAt) ":\n"
    "  push %ebp\n"
    "  mov %esp, %ebp\n"
    "  and $-16, %esp\n"
    // Four words go on: make room for (16 - offset) mod 16 bytes first.
    "  mov 28(%ebp), %ecx\n"
    "  neg %ecx\n"
    "  and $15, %ecx\n"
    "  sub %ecx, %esp\n"
    "  push 24(%ebp)\n"
    "  push 20(%ebp)\n"
    "  push 16(%ebp)\n"
    "  push 12(%ebp)\n"
    "  call *8(%ebp)\n"
    "  leave\n"
    "  ret\n");

namespace {

using brimvale::testing::KernelTest;

constexpr uint32_t kOffsets[] = {0, 4, 8, 12};

uint32_t Word(const void* pointer) { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(pointer)); }

uint32_t Word(float value) {
    uint32_t word = 0;
    std::memcpy(&word, &value, sizeof word);
    return word;
}

template <typename Function>
const void* Address(Function function) {
    return reinterpret_cast<const void*>(function);
}

const Tri kFloor = brimvale_test::MakeTri(brimvale_test::Vertex(0, 2, 0), brimvale_test::Vertex(1, 2, 0),
                                          brimvale_test::Vertex(0, 2, 1));

// Long enough for every kernel's blocks; a hit, when there is one, deep in them.
constexpr int32_t kRecords = 300;
constexpr int32_t kHitAt = 257;

std::vector<Vec3> Points(bool hit) {
    std::vector<Vec3> points;
    for (int32_t i = 0; i < kRecords; ++i) {
        points.push_back(Vec3{static_cast<float>(i % 7), hit && i == kHitAt ? 2.0f : 3.0f + static_cast<float>(i % 3), 1});
    }
    return points;
}

std::vector<TriVertex> Strip(bool hit) {
    std::vector<TriVertex> strip;
    for (int32_t i = 0; i < kRecords; ++i) {
        strip.push_back(brimvale_test::Vertex(static_cast<float>(i % 5), hit && i == kHitAt ? 1.0f : 3.0f, 0));
    }
    return strip;
}

class MisalignedStack : public KernelTest {};

TEST_P(MisalignedStack, KernelQueriesAnswerAtEveryStackOffset) {
    for (const bool hit : {false, true}) {
        const std::vector<Vec3> points = Points(hit);
        const std::vector<TriVertex> strip = Strip(hit);
        const int32_t strip_count = kRecords - 3;
        for (const uint32_t offset : kOffsets) {
            EXPECT_EQ(CallWithStackAt(Address(GetParam().query_points), Word(&kFloor), Word(points.data()), kRecords, 0,
                                      offset),
                      hit)
                << "points, stack at 16n + " << offset;
            EXPECT_EQ(CallWithStackAt(Address(GetParam().query_strip), Word(&kFloor), Word(strip.data()), strip_count, 0,
                                      offset),
                      hit)
                << "strip, stack at 16n + " << offset;
        }
    }
}

BRIMVALE_TEST_EVERY_KERNEL(MisalignedStack);

TEST(MisalignedStack, EntryPointsAnswerAtEveryStackOffset) {
    const std::vector<Vec3> points = Points(true);
    const std::vector<TriVertex> strip = Strip(true);
    const Tri crossing = brimvale_test::MakeTri(brimvale_test::Vertex(0, 1, 0), brimvale_test::Vertex(1, 3, 0),
                                                brimvale_test::Vertex(0, 3, 1));
    for (const uint32_t offset : kOffsets) {
        EXPECT_TRUE(CallWithStackAt(Address(CheckTriTriCollision), Word(&kFloor), Word(&crossing), 0, 0, offset))
            << "stack at 16n + " << offset;
        EXPECT_TRUE(CallWithStackAt(Address(CheckTriPointCollision), Word(&kFloor), Word(5.0f), Word(2.0f), Word(-7.0f),
                                    offset))
            << "stack at 16n + " << offset;
        EXPECT_TRUE(CallWithStackAt(Address(CheckTriPointArrayCollision), Word(&kFloor), Word(points.data()), kRecords,
                                    0, offset))
            << "stack at 16n + " << offset;
        EXPECT_TRUE(CallWithStackAt(Address(CheckTriTriArrayCollision), Word(&kFloor), Word(strip.data()),
                                    kRecords - 3, 0, offset))
            << "stack at 16n + " << offset;
    }
}

}  // namespace
