// The short calls a host makes with a real mesh (mesh.h), one call per
// strip, per run of points, per triangle or per vertex, cycling through
// them and through the planes: ns per call, hits included, for the plain
// scalar query, this module and the modules run beside it.
#include <iostream>
#include <string>
#include <vector>

#include "loaded_module.h"
#include "mesh.h"
#include "plain_queries.h"
#include "timing.h"

namespace brimvale_bench {
namespace {

// Point runs of these many of the mesh's vertices, one call each.
const std::vector<int64_t> kPointRuns = {1, 2, 4, 8, 16, 32, 64};

// Times `call(reference, item)` over items 0 to items - 1 against each
// plane in turn, one call an iteration; reports the share that hit.
template <typename Call>
void TimeEachAgainstEachPlane(benchmark::State& state, const std::vector<Tri>& planes, int64_t items, Call call) {
    // The item advances on every iteration and the plane only when the items wrap: 3 items and 2
    // planes give items 0, 1, 2 on plane 0, then 0, 1, 2 on plane 1, then plane 0 again. Both sets
    // must be non-empty.
    int64_t item = 0;
    std::size_t plane = 0;
    int64_t hits = 0;
    for (auto _ : state) {
        const bool hit = call(&planes[plane], item);
        // Makes the compiler treat the result as used, so the call cannot be dropped as dead code.
        benchmark::DoNotOptimize(hit);
        hits += hit ? 1 : 0;
        // Wrapping by comparison keeps an integer division out of the timed loop.
        if (++item == items) {
            item = 0;
            plane = plane + 1 == planes.size() ? 0 : plane + 1;
        }
    }
    // A fraction from 0 to 1: 250 hits in 1000 iterations report 0.25. It covers only the item and
    // plane pairs the run got to, so a short run may not have reached every plane.
    state.counters["hits"] = static_cast<double>(hits) / static_cast<double>(state.iterations());
}

// The plain queries are held in the same pointer table as the modules, so every contender is
// called through a pointer in the same way.
struct Contender {
    std::string name;
    ModuleEntryPoints entry_points;
};

std::vector<Contender> Contenders() {
    // The initialisers follow the member order of ModuleEntryPoints: triangle, point, strip, point
    // array.
    std::vector<Contender> contenders = {
        {"plain_scalar", {PlainTriQuery, PlainPointQuery, PlainStripQuery, PlainPointArrayQuery}},
        {"module", LoadedModule()},
    };
    for (const NamedModule& module : ComparedModules()) {
        contenders.push_back({"module_" + module.name, module.entry_points});
    }
    return contenders;
}

// Registers four benchmarks per contender, named like mesh_strips_cut/module. The callbacks run
// only after this function has returned, so `mesh` and `planes`, captured by reference, must
// outlive the benchmark run.
void RegisterAgainst(const ShortCalls& mesh, const char* planes_name, const std::vector<Tri>& planes) {
    const std::string kind = planes_name;
    for (const Contender& contender : Contenders()) {
        // Copied, and captured by value below, because the contender list is a temporary that dies
        // with this loop.
        const ModuleEntryPoints q = contender.entry_points;
        benchmark::RegisterBenchmark(("mesh_strips_" + kind + "/" + contender.name).c_str(),
                                     [&mesh, &planes, q](benchmark::State& state) {
                                         const auto strips = static_cast<int64_t>(mesh.strips.size());
                                         TimeEachAgainstEachPlane(state, planes, strips, [&](const Tri* r, int64_t i) {
                                             const MeshStrip& s = mesh.strips[static_cast<std::size_t>(i)];
                                             // The call reads count + 3 vertices from `first`,
                                             // which is exactly this strip's share of the
                                             // back-to-back array.
                                             return q.tri_strip(r, &mesh.strip_vertices[s.first], s.count);
                                         });
                                         // A triangle joins a strip only once, so triangles over
                                         // strips is the mean length: 3732 triangles in 400 strips
                                         // would show about 9.33.
                                         const double triangles = static_cast<double>(mesh.triangles.size());
                                         state.SetLabel(std::to_string(strips) + " strips, " +
                                                        std::to_string(triangles / static_cast<double>(strips)) +
                                                        " triangles on average");
                                     });
        auto* runs = benchmark::RegisterBenchmark(
            ("mesh_points_" + kind + "/" + contender.name).c_str(), [&mesh, &planes, q](benchmark::State& state) {
                const int64_t run = state.range(0);
                // Only whole runs count, so the remainder is left out: 3205 vertices in runs of 64
                // give 50 runs and leave the last 5 unused. Run i starts at i * run, so runs never
                // overlap or read past the end.
                const int64_t runs = static_cast<int64_t>(mesh.vertices.size()) / run;
                TimeEachAgainstEachPlane(state, planes, runs, [&](const Tri* r, int64_t i) {
                    return q.tri_points(r, &mesh.vertices[static_cast<std::size_t>(i * run)],
                                        static_cast<int32_t>(run));
                });
            });
        // Each Arg adds one variant of the benchmark, which reads its run length back through
        // state.range(0).
        for (int64_t run : kPointRuns) {
            runs->Arg(run);
        }
        benchmark::RegisterBenchmark(("mesh_tri_" + kind + "/" + contender.name).c_str(),
                                     [&mesh, &planes, q](benchmark::State& state) {
                                         const auto tris = static_cast<int64_t>(mesh.triangles.size());
                                         TimeEachAgainstEachPlane(state, planes, tris, [&](const Tri* r, int64_t i) {
                                             return q.tri_tri(r, &mesh.triangles[static_cast<std::size_t>(i)]);
                                         });
                                     });
        benchmark::RegisterBenchmark(("mesh_point_" + kind + "/" + contender.name).c_str(),
                                     [&mesh, &planes, q](benchmark::State& state) {
                                         const auto points = static_cast<int64_t>(mesh.vertices.size());
                                         TimeEachAgainstEachPlane(state, planes, points, [&](const Tri* r, int64_t i) {
                                             // This query takes coordinates rather than a pointer,
                                             // so loading them from the vertex array is part of
                                             // what is timed.
                                             const Vec3& v = mesh.vertices[static_cast<std::size_t>(i)];
                                             return q.tri_point(r, v.x, v.y, v.z);
                                         });
                                     });
    }
}

}  // namespace

void RegisterMeshBenchmarks() {
    std::string why;
    const ShortCalls* mesh = MeshShortCalls(why);
    // Without the mesh only this group is left out; benchmarks registered elsewhere still run.
    if (mesh == nullptr) {
        std::cerr << "mesh benchmarks skipped: " << why << '\n';
        return;
    }
    // The same calls are registered against both plane sets, so the cost of calls that may hit can
    // be set beside that of calls whose plane clears the whole mesh.
    RegisterAgainst(*mesh, "cut", mesh->cutting_planes);
    RegisterAgainst(*mesh, "miss", mesh->missing_planes);
}

}  // namespace brimvale_bench
