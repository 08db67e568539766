// Where a vector load may reach. Memory protection works in whole pages of
// at least 4 KiB, and a load that stays on pages holding bytes the plain
// scan reads can never fault where the plain scan would not.
//
// Records need no alignment: an array may start at any byte, so a page seam
// may fall inside any field of a record. Every bound is therefore measured
// from a record's own first and last byte read, never from a field.
#pragma once

#include <cstddef>
#include <cstdint>

namespace brimvale {
// Internal linkage, for the same reason as in scan_plane.h.
namespace {

constexpr std::uintptr_t kPageBytes = 4096;

// The end of the pages the plain scan has read once it has read the first
// `bytes_read` bytes of `record`: the seam after the page of the last of
// them. Those bytes span at most two pages, and the plain scan reads both.
inline std::uintptr_t ReadPagesEnd(const void* record, std::size_t bytes_read) {
    const std::uintptr_t last = reinterpret_cast<std::uintptr_t>(record) + (bytes_read - 1);
    return (last / kPageBytes + 1) * kPageBytes;
}

// How many loads of `span` bytes, `stride` bytes apart, from `begin` on,
// end at or before `end`; none when not even the first does.
inline std::int64_t SpansBefore(const void* begin, std::size_t span, std::size_t stride, std::uintptr_t end) {
    const auto first = reinterpret_cast<std::uintptr_t>(begin);
    if (first + span > end) {
        return 0;
    }
    return static_cast<std::int64_t>((end - first - span) / stride + 1);
}

}  // namespace
}  // namespace brimvale
