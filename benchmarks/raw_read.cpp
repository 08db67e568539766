#include "raw_read.h"

#include <cstring>

#if defined(__x86_64__)
// GCC 12 warns about the undefined vectors inside its own AVX-512 intrinsics.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#include <immintrin.h>
#endif

namespace brimvale_bench {
namespace {

uint64_t SumTail(const unsigned char* bytes, std::size_t begin, std::size_t size, uint64_t total) {
    for (std::size_t i = begin; i < size; ++i) {
        total += bytes[i];
    }
    return total;
}

#if defined(__x86_64__)
// Four accumulators, so the adds never wait on each other: only the loads
// set the pace.
__attribute__((target("avx2"))) uint64_t SumAvx2(const unsigned char* bytes, std::size_t size) {
    __m256i sum[4] = {_mm256_setzero_si256(), _mm256_setzero_si256(), _mm256_setzero_si256(),
                      _mm256_setzero_si256()};
    std::size_t i = 0;
    for (; i + 128 <= size; i += 128) {
        for (int lane = 0; lane < 4; ++lane) {
            const __m256i word = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes + i + 32 * lane));
            sum[lane] = _mm256_add_epi64(sum[lane], word);
        }
    }
    const __m256i all = _mm256_add_epi64(_mm256_add_epi64(sum[0], sum[1]), _mm256_add_epi64(sum[2], sum[3]));
    uint64_t parts[4];
    std::memcpy(parts, &all, sizeof parts);
    return SumTail(bytes, i, size, parts[0] + parts[1] + parts[2] + parts[3]);
}

// The same with the widest loads there are: a whole cache line each, from
// the first line boundary on (a 512-bit load across two lines reads at
// 0.6x the speed from DRAM here). The ends, off the lines, take one
// unaligned load each; bytes read twice change nothing but the sum.
__attribute__((target("avx512f"))) uint64_t SumAvx512(const unsigned char* bytes, std::size_t size) {
    if (size < 512) {
        return SumAvx2(bytes, size);
    }
    __m512i sum[4] = {_mm512_loadu_si512(bytes), _mm512_loadu_si512(bytes + size - 64), _mm512_setzero_si512(),
                      _mm512_setzero_si512()};
    std::size_t i = (64 - reinterpret_cast<std::uintptr_t>(bytes) % 64) % 64;
    for (; i + 256 <= size; i += 256) {
        for (int lane = 0; lane < 4; ++lane) {
            sum[lane] = _mm512_add_epi64(sum[lane], _mm512_load_si512(bytes + i + 64 * lane));
        }
    }
    for (; i + 64 <= size; i += 64) {
        sum[0] = _mm512_add_epi64(sum[0], _mm512_load_si512(bytes + i));
    }
    const __m512i all = _mm512_add_epi64(_mm512_add_epi64(sum[0], sum[1]), _mm512_add_epi64(sum[2], sum[3]));
    return static_cast<uint64_t>(_mm512_reduce_add_epi64(all));
}
#endif

// The compiler vectorises this for the baseline instruction set.
uint64_t SumBaseline(const unsigned char* bytes, std::size_t size) {
    uint64_t total = 0;
    std::size_t i = 0;
    for (; i + 8 <= size; i += 8) {
        uint64_t word;
        std::memcpy(&word, bytes + i, sizeof word);
        total += word;
    }
    return SumTail(bytes, i, size, total);
}

}  // namespace

uint64_t SumBytes256(const void* bytes, std::size_t size) {
    const auto* first = static_cast<const unsigned char*>(bytes);
#if defined(__x86_64__)
    if (__builtin_cpu_supports("avx2")) {
        return SumAvx2(first, size);
    }
#endif
    return SumBaseline(first, size);
}

uint64_t SumBytes(const void* bytes, std::size_t size) {
    const auto* first = static_cast<const unsigned char*>(bytes);
#if defined(__x86_64__)
    if (__builtin_cpu_supports("avx512f")) {
        return SumAvx512(first, size);
    }
    if (__builtin_cpu_supports("avx2")) {
        return SumAvx2(first, size);
    }
#endif
    return SumBaseline(first, size);
}

}  // namespace brimvale_bench
