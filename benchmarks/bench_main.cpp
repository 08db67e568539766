/*
 * Lets Initialize take the benchmark flags out of argv, exits with 1 if an argument is left over,
 * then registers the three groups before running those selected.
 */
#include <benchmark/benchmark.h>

#include "timing.h"

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    brimvale_bench::RegisterArrayBenchmarks();
    brimvale_bench::RegisterSingleQueryBenchmarks();
    brimvale_bench::RegisterMeshBenchmarks();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
