// How the AVX-512 scans step through an array: where a step may load, what
// they prefetch, and when they go straight to the exact test.
// Compiled only into avx512.cpp, once for each AVX-512 kernel; internal
// linkage keeps each copy with its own instruction set (scan_plane.h).
#pragma once

#include <cstddef>
#include <cstdint>

#include "queries/kernels/page_bounds.h"

namespace brimvale {
namespace {

// Not std::min and std::max, for the reason in scan_plane.h.
inline int64_t Least(int64_t a, int64_t b) { return a < b ? a : b; }
inline int32_t Greatest(int32_t a, int32_t b) { return a > b ? a : b; }

// Far enough ahead to cover the memory latency; only long arrays need it.
constexpr std::uintptr_t kFarPrefetchBytes = 16384;
constexpr int64_t kFarPrefetchFromBytes = int64_t{1} << 20;
// Arrays larger than the last-level cache stream from DRAM, where the
// 256-bit kernel's narrower loads kept closer to the memory's pace: 0.75x to
// 0.9x this kernel's time on strips, 0.9x on points (Zen 5, 32 MiB L3).
constexpr int64_t kStreamFromBytes = int64_t{32} << 20;

// Prefetches the step kFarPrefetchBytes ahead, one line at a time, never
// aiming past the last byte of the array.
template <std::size_t kStepBytes>
inline void PrefetchFar(const void* at, const char* last_byte) {
    const char* ahead = static_cast<const char*>(at) + kFarPrefetchBytes;
    if (ahead + (kStepBytes - 1) <= last_byte) {
        for (std::size_t line = 0; line < kStepBytes; line += 64) {
            __builtin_prefetch(ahead + line, 0, 3);
        }
    }
}

// The hot loops prefetch a step's bytes ahead of each step they take; the
// records between one page's last whole step and the next page's first,
// which the seam code tests, lie as far ahead of the same records one seam
// before: the seam code starts their line. One line: a burst of prefetches
// into a page not yet touched cost more than it saved (strips of 24 MiB:
// 0.9x the time of none with one line, 1.2x with sixteen).
template <bool kFar>
inline void PrefetchSeamAhead(const void* at, const char* last_byte) {
    if (kFar) {
        PrefetchFar<64>(static_cast<const char*>(at) - 64, last_byte);
    }
}

// Where the next step goes. Every step is a whole, unmasked one whose loads
// reach at most the page the plain scan has read once it reads record
// `next`: the page of that record's first `first_bytes`. Before a seam, and
// at the end of the array, the step is moved back to end at the last record
// that fits, testing some records again, which changes no answer and no
// flag (masked loads across a seam proved slow).
struct StepPlace {
    int64_t start;  // the first record loaded
    int64_t end;    // one past the last record loaded and tested
};

inline StepPlace PlaceStep(const void* records, int64_t next, int64_t count, std::size_t record_bytes,
                           std::size_t first_bytes, int64_t step) {
    const auto base = reinterpret_cast<std::uintptr_t>(records);
    const std::uintptr_t reach_end =
        ReadPagesEnd(static_cast<const char*>(records) + static_cast<std::uintptr_t>(next) * record_bytes, first_bytes);
    const auto fitting = static_cast<int64_t>((reach_end - base) / record_bytes);  // records wholly before it
    const int64_t end = Least(count, Least(fitting, next + step));
    return StepPlace{end - step, end};
}

// After two steps in a row that the prefilter could not clear, this many
// steps go straight to the exact test: on data crowding the plane the
// prefilter is work that clears nothing.
constexpr int64_t kExactSteps = 32;

// Where a scan's steps go straight to the exact test.
struct ExactRuns {
    explicit ExactRuns(int64_t records_a_step) : step(records_a_step), last_failure(-2 * records_a_step) {}

    bool Cover(int64_t at) const { return at < until; }

    // The step at `at` failed the prefilter; a second in a row starts a run.
    void Failed(int64_t at) {
        if (last_failure == at - step) {
            until = at + step * (kExactSteps + 1);
        }
        last_failure = at;
    }

    // A run stopped before `at`: if it is over, one more failed step starts
    // the next.
    void StoppedAt(int64_t at) {
        if (at >= until) {
            last_failure = at - step;
        }
    }

    int64_t step;
    int64_t last_failure;
    int64_t until = 0;
};

}  // namespace
}  // namespace brimvale
