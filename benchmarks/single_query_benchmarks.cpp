// One point and one triangle against the reference plane, each answered no,
// beside an empty call with the same signature: what a host pays per query.
#include <string>

#include "bench_data.h"
#include "loaded_module.h"
#include "plain_queries.h"
#include "timing.h"

namespace brimvale_bench {
namespace {

// Wholly above the plane: every edge reaches its division.
const Tri kAbove{{2, 3, 4, {}}, {5, 2, 6, {}}, {3, 7, 2, {}}};

template <typename Query>
void RegisterPointQuery(const std::string& name, Query query) {
    benchmark::RegisterBenchmark(("single_point/" + name).c_str(), [query](benchmark::State& state) {
        const Tri* reference = &ReferenceTriangle();
        float x = 3, y = 5, z = 7;
        TimeWithoutHit(state, 1, sizeof(Vec3), [&] {
            // Fresh values each time, so no part of the query is hoisted.
            benchmark::DoNotOptimize(x);
            benchmark::DoNotOptimize(y);
            benchmark::DoNotOptimize(z);
            return query(reference, x, y, z);
        });
    });
}

template <typename Query>
void RegisterTriQuery(const std::string& name, Query query) {
    benchmark::RegisterBenchmark(("single_tri/" + name).c_str(), [query](benchmark::State& state) {
        const Tri* reference = &ReferenceTriangle();
        const Tri* second = &kAbove;
        TimeWithoutHit(state, 1, sizeof(Tri), [&] {
            benchmark::DoNotOptimize(second);
            return query(reference, second);
        });
    });
}

}  // namespace

void RegisterSingleQueryBenchmarks() {
    RegisterPointQuery("empty_call", EmptyPointQuery);
    RegisterPointQuery("plain_scalar", PlainPointQuery);
    RegisterPointQuery("module", LoadedModule().tri_point);
    for (const NamedModule& module : ComparedModules()) {
        RegisterPointQuery("module_" + module.name, module.entry_points.tri_point);
    }
    RegisterTriQuery("empty_call", EmptyTriQuery);
    RegisterTriQuery("plain_scalar", PlainTriQuery);
    RegisterTriQuery("module", LoadedModule().tri_tri);
    for (const NamedModule& module : ComparedModules()) {
        RegisterTriQuery("module_" + module.name, module.entry_points.tri_tri);
    }
}

}  // namespace brimvale_bench
