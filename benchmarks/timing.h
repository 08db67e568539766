// The timing loop every benchmark shares.
#pragma once

#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdint>

namespace brimvale_bench {

// Times `query` (a call answering true on a hit) on inputs that never hit.
// A hit would mean a scan stopped early and timed less than it claims, so
// the benchmark reports an error instead of a time.
template <typename Query>
void TimeWithoutHit(benchmark::State& state, int64_t records, std::size_t bytes_per_record, Query query) {
    bool any_hit = false;
    for (auto _ : state) {
        const bool hit = query();
        benchmark::DoNotOptimize(hit);
        any_hit |= hit;
    }
    if (any_hit) {
        state.SkipWithError("the input hit the plane, so the scan stopped early");
        return;
    }
    state.SetItemsProcessed(state.iterations() * records);
    state.SetBytesProcessed(state.iterations() * records * static_cast<int64_t>(bytes_per_record));
}

// Each registers its benchmarks with the framework.
void RegisterArrayBenchmarks();
void RegisterSingleQueryBenchmarks();
void RegisterMeshBenchmarks();

}  // namespace brimvale_bench
