#pragma once

#include <cstddef>
#include <cstdint>

namespace brimvale {
// Internal linkage, for the same reason as in scan_plane.h.
namespace {

// Memory protection works in whole pages of at least 4 KiB. A vector load
// that stays on one page holding bytes the plain scan reads can never fault
// where the plain scan would not.
constexpr std::uintptr_t kPageBytes = 4096;

inline bool OnOnePage(const void* begin, std::size_t bytes) {
    const auto first = reinterpret_cast<std::uintptr_t>(begin);
    return first / kPageBytes == (first + bytes - 1) / kPageBytes;
}

// How many blocks of `span` bytes, `stride` bytes apart, starting at
// `begin`, lie wholly on its page; at least one when OnOnePage(begin, span).
inline std::int64_t BlocksOnPage(const void* begin, std::size_t span, std::size_t stride) {
    const std::size_t to_seam = kPageBytes - reinterpret_cast<std::uintptr_t>(begin) % kPageBytes;
    return static_cast<std::int64_t>((to_seam - span) / stride + 1);
}

}  // namespace
}  // namespace brimvale
