// Turns a fuzzer's bytes into query inputs, and places arrays in memory the
// way the kernels are most likely to get wrong.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fenv.h>
#include <vector>

#include "brimvale.h"
#include "support/fp_flags.h"
#include "support/fp_state.h"

namespace fuzz {

// Stops the run on a wrong answer, naming what disagreed.
inline void Require(bool holds, const char* what) {
    if (!holds) {
        std::fprintf(stderr, "brimvale fuzz: %s\n", what);
        std::abort();
    }
}

// Reads the input front to back; past its end every read gives zero bytes.
//
// The first byte picks how coordinates are spelled. Raw: four bytes, taken
// as binary32 bits, so every NaN payload, signalling NaNs, infinities,
// signed zeros and subnormals all occur. Small: one byte, mostly a small
// integer (so points land exactly on planes and edges end exactly on them),
// sometimes one of the values that stress the arithmetic.
class ByteReader {
public:
    ByteReader(const uint8_t* data, std::size_t size) : data_(data), size_(size) {
        const uint8_t flags = Byte();
        small_coordinates_ = (flags & 1) != 0;
        traps_unmasked_ = (flags & 2) != 0;
    }

    uint8_t Byte() { return pos_ < size_ ? data_[pos_++] : 0; }

    uint16_t Uint16() { return static_cast<uint16_t>(Byte() | Byte() << 8); }

    std::size_t CoordinatesLeft() const { return (size_ - pos_) / (small_coordinates_ ? 1 : 4); }

    // Whether the array queries should also run with traps unmasked.
    bool TrapsUnmasked() const { return traps_unmasked_; }

    float Coordinate() {
        if (small_coordinates_) {
            return SmallCoordinate(Byte());
        }
        uint32_t bits = 0;
        for (int shift = 0; shift < 32; shift += 8) {
            bits |= uint32_t{Byte()} << shift;
        }
        return FromBits(bits);
    }

    TriVertex Vertex() {
        TriVertex v{};
        v.x = Coordinate();
        v.y = Coordinate();
        v.z = Coordinate();
        std::memset(v.host_data, 0x5A, sizeof v.host_data);
        return v;
    }

    Tri Triangle() {
        const TriVertex v0 = Vertex();
        const TriVertex v1 = Vertex();
        return Tri{v0, v1, Vertex()};
    }

private:
    static float FromBits(uint32_t bits) {
        float f;
        std::memcpy(&f, &bits, sizeof f);
        return f;
    }

    static float SmallCoordinate(uint8_t byte) {
        static const uint32_t kStressBits[] = {
            0x7fc00000u, 0xffc12345u, 0x7f800001u, 0x7fa00001u,  // NaNs: quiet, payload, signalling
            0x7f800000u, 0xff800000u, 0x80000000u, 0x00000001u,  // +inf -inf -0 smallest subnormal
            0x807fffffu, 0x00800000u, 0x7f7fffffu, 0xff7fffffu,  // largest subnormal, min normal, +-max
            0x19416d9au, 0x5f83d6c8u, 0x5f6bec22u, 0x34000000u,  // 1e-23, 1.9e19, 1.7e19, 2^-23
        };
        if (byte >= 0xF0) {
            return FromBits(kStressBits[byte - 0xF0]);
        }
        return static_cast<float>(static_cast<int>(byte % 16) - 8);
    }

    const uint8_t* data_;
    std::size_t size_;
    std::size_t pos_ = 0;
    bool small_coordinates_ = false;
    bool traps_unmasked_ = false;
};

// A copy of `records` in a heap block that ends exactly with the last record
// (AddressSanitizer flags a read one byte further) and that a page boundary
// crosses `seam_selector`-many floats in, so every kernel's page-seam path
// meets every lane position.
template <typename T>
class PagePlaced {
public:
    PagePlaced(const std::vector<T>& records, uint16_t seam_selector) {
        constexpr std::size_t kPage = 4096;
        const std::size_t bytes = records.size() * sizeof(T);
        const std::size_t into_array = seam_selector % (bytes / sizeof(float) + 1) * sizeof(float);
        const std::size_t lead = kPage - into_array % kPage;
        Require(posix_memalign(&block_, kPage, lead + bytes) == 0, "posix_memalign failed");
        unsigned char* start = static_cast<unsigned char*>(block_) + lead;
        if (bytes != 0) {
            std::memcpy(start, records.data(), bytes);
        }
        records_ = reinterpret_cast<const T*>(start);
    }
    ~PagePlaced() { std::free(block_); }
    PagePlaced(const PagePlaced&) = delete;
    PagePlaced& operator=(const PagePlaced&) = delete;

    const T* data() const { return records_; }

private:
    void* block_ = nullptr;
    const T* records_ = nullptr;
};

// The answer of `query` in a thread with the exceptions in `traps` unmasked.
// Whatever the answer, the call must deliver no signal (a SIGFPE ends the
// run) and hand back the floating-point environment bit for bit.
// Some platforms (many aarch64 cores, QEMU) cannot trap at all: there the
// query runs as with every exception masked, which the checks before cover.
template <typename Query>
bool AnswerWithTrapsUnmasked(int traps, Query query) {
    feclearexcept(FE_ALL_EXCEPT);
    if (feenableexcept(traps) == -1) {
        fedisableexcept(FE_ALL_EXCEPT);
        return query();
    }
    const brimvale_test::FpState before = brimvale_test::CurrentFpState();
    const bool answer = query();
    const brimvale_test::FpState after = brimvale_test::CurrentFpState();
    fedisableexcept(FE_ALL_EXCEPT);
    Require(brimvale_test::SameFpState(before, after), "array query changed the floating-point environment");
    return answer;
}

// A kernel's whole query must leave the status flags the plain query
// leaves, inexact aside, with the same answer, in every rounding and flush
// mode.
template <typename Record>
void RequirePlainFlags(const char* kernel, bool (*query)(const Tri*, const Record*, int32_t),
                       bool (*plain)(const Tri*, const Record*, int32_t), const Tri* reference, const Record* records,
                       int32_t count) {
    for (const brimvale_test::FpMode& mode : brimvale_test::FpModesHere()) {
        brimvale_test::FlaggedAnswer expected{};
        brimvale_test::FlaggedAnswer got{};
        {
            const brimvale_test::ScopedFpMode scope(mode);
            expected = brimvale_test::RunWithFlags(0, plain, reference, records, count);
            got = brimvale_test::RunWithFlags(0, query, reference, records, count);
        }
        if (got.answer != expected.answer || ((got.flags ^ expected.flags) & brimvale_test::kComparedFpFlags) != 0) {
            std::fprintf(stderr, "brimvale fuzz: %s query in %s answers %d with flags %s, the plain query %d with %s\n",
                         kernel, mode.Name().c_str(), got.answer, brimvale_test::FpFlagNames(got.flags).c_str(),
                         expected.answer, brimvale_test::FpFlagNames(expected.flags).c_str());
            std::abort();
        }
    }
}

// Which exceptions a trapping run unmasks: never none.
inline int TrapsFrom(uint8_t byte) {
    const int traps = byte & FE_ALL_EXCEPT;
    return traps != 0 ? traps : FE_INVALID;
}

// Whether the caller's records still hold exactly the bytes they were given.
template <typename T>
bool Unchanged(const T* records, const std::vector<T>& original) {
    return original.empty() || std::memcmp(records, original.data(), original.size() * sizeof(T)) == 0;
}

}  // namespace fuzz
