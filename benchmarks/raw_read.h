// The limit a scan cannot beat: reading its bytes and doing nothing else.
#pragma once

#include <cstddef>
#include <cstdint>

namespace brimvale_bench {

// A plain vectorised sum of `size` bytes, as wide as this CPU allows.
uint64_t SumBytes(const void* bytes, std::size_t size);

}  // namespace brimvale_bench
