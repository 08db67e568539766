// The limit a scan cannot beat: reading its bytes and doing nothing else.
#pragma once

#include <cstddef>
#include <cstdint>

namespace brimvale_bench {

// A plain vectorised sum of `size` bytes, with the widest loads this CPU has.
uint64_t SumBytes(const void* bytes, std::size_t size);

// The same with loads of at most 256 bits.
uint64_t SumBytes256(const void* bytes, std::size_t size);

}  // namespace brimvale_bench
