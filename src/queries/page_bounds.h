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

}  // namespace
}  // namespace brimvale
