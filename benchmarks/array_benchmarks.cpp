// The two array queries, no hit, at every size: the raw read of the same
// bytes, the plain scalar query, each kernel built here, the module's entry
// point and, for points, the Eigen peer. Every contender but the raw read
// is a whole query and derives the plane on each call.
#include <functional>
#include <string>
#include <vector>

#include "bench_data.h"
#include "eigen_peer.h"
#include "geometry/tri_plane.h"
#include "loaded_module.h"
#include "plain_queries.h"
#include "queries/scan_plane.h"
#include "raw_read.h"
#include "support/kernel_list.h"
#include "timing.h"
#include "windows_dll.h"

namespace brimvale_bench {
namespace {

constexpr int64_t kKi = 1024;
constexpr int64_t kMi = kKi * kKi;

// Long arrays in records: points, or strip vertices. 8 Mi vertices is a
// size the strip's speed target names.
const std::vector<int64_t> kPointSizes = {64, kKi, 16 * kKi, kMi, 16 * kMi};
const std::vector<int64_t> kStripSizes = {64, kKi, 16 * kKi, kMi, 8 * kMi, 16 * kMi};
// Near-plane-heavy arrays: a short one, in cache, in L3 and from DRAM.
const std::vector<int64_t> kNearSizes = {64, kKi, 16 * kKi, kMi, 16 * kMi};
// Short arrays: 1 to 8 points, or 1 to 8 strip triangles (3 to 10 vertices).
const std::vector<int64_t> kShortPointSizes = {1, 2, 3, 4, 5, 6, 7, 8};
const std::vector<int64_t> kShortStripSizes = {3, 4, 5, 6, 7, 8, 9, 10};

void Register(const std::string& name, const std::vector<int64_t>& sizes,
              const std::function<void(benchmark::State&)>& run) {
    benchmark::internal::Benchmark* benchmark = benchmark::RegisterBenchmark(name.c_str(), run);
    for (int64_t size : sizes) {
        benchmark->Arg(size);
    }
}

using PointData = const Vec3* (*)(int64_t);
using StripData = const TriVertex* (*)(int64_t);

template <typename Query>
void RegisterPointQuery(const std::string& group, const std::string& name, const std::vector<int64_t>& sizes,
                        PointData data, Query query) {
    Register(group + "/" + name, sizes, [data, query](benchmark::State& state) {
        const Tri* reference = &ReferenceTriangle();
        const int64_t points = state.range(0);
        const Vec3* first = data(points);
        const auto count = static_cast<int32_t>(points);
        TimeWithoutHit(state, points, sizeof(Vec3), [&] { return query(reference, first, count); });
    });
}

template <typename Query>
void RegisterStripQuery(const std::string& group, const std::string& name, const std::vector<int64_t>& sizes,
                        StripData data, Query query) {
    Register(group + "/" + name, sizes, [data, query](benchmark::State& state) {
        const Tri* reference = &ReferenceTriangle();
        const int64_t vertices = state.range(0);
        const TriVertex* first = data(vertices);
        const auto count = static_cast<int32_t>(vertices - 3);  // triangles 0 to count
        TimeWithoutHit(state, vertices, sizeof(TriVertex), [&] { return query(reference, first, count); });
    });
}

// A scan moves whole cache lines, so the strip's limit is its whole span,
// host bytes included.
template <typename Record>
void RegisterRawRead(const std::string& group, const std::vector<int64_t>& sizes,
                     const Record* (*records_of)(int64_t)) {
    const std::pair<const char*, uint64_t (*)(const void*, std::size_t)> widths[] = {{"/raw_read", SumBytes},
                                                                                     {"/raw_read_256", SumBytes256}};
    for (const auto& [name, sum] : widths) {
        Register(group + name, sizes, [records_of, sum = sum](benchmark::State& state) {
            const int64_t records = state.range(0);
            const Record* first = records_of(records);
            const auto bytes = static_cast<std::size_t>(records) * sizeof(Record);
            TimeWithoutHit(state, records, sizeof(Record), [&] {
                benchmark::DoNotOptimize(sum(first, bytes));
                return false;
            });
        });
    }
}

// A kernel as a whole query: the plane as the entry points derive it.
template <typename Record, typename Kernel>
auto AsQuery(Kernel kernel) {
    return [kernel](const Tri* reference, const Record* records, int32_t count) {
        return kernel(brimvale::MakeScanPlane(brimvale::ComputeTriPlane(reference)), records, count);
    };
}

// The DLL's runs: with the features Wine 8 reports, and those Windows does.
const std::pair<const char*, WindowsFeatures> kDllReports[] = {{"dll_as_wine", WindowsFeatures::kAsWine},
                                                               {"dll_as_windows", WindowsFeatures::kAsWindows}};

void RegisterPointContenders(const std::string& group, const std::vector<int64_t>& sizes, PointData data) {
    RegisterPointQuery(group, "plain_scalar", sizes, data, PlainPointArrayQuery);
    for (const auto& kernel : brimvale::testing::KernelsRunningHere()) {
        RegisterPointQuery(group, std::string("kernel_") + kernel.name, sizes, data, AsQuery<Vec3>(kernel.scan_points));
    }
    RegisterPointQuery(group, "module", sizes, data, LoadedModule().tri_points);
    for (const NamedModule& module : ComparedModules()) {
        RegisterPointQuery(group, "module_" + module.name, sizes, data, module.entry_points.tri_points);
    }
    if (WindowsDll() != nullptr) {
        for (const auto& [name, features] : kDllReports) {
            RegisterPointQuery(group, name, sizes, data,
                               [features = features](const Tri* reference, const Vec3* points, int32_t count) {
                                   ReportWindowsFeatures(features);
                                   return WindowsDll()->tri_points(reference, points, count);
                               });
        }
    }
}

void RegisterStripContenders(const std::string& group, const std::vector<int64_t>& sizes, StripData data) {
    RegisterStripQuery(group, "plain_scalar", sizes, data, PlainStripQuery);
    for (const auto& kernel : brimvale::testing::KernelsRunningHere()) {
        RegisterStripQuery(group, std::string("kernel_") + kernel.name, sizes, data,
                           AsQuery<TriVertex>(kernel.scan_strip));
    }
    RegisterStripQuery(group, "module", sizes, data, LoadedModule().tri_strip);
    for (const NamedModule& module : ComparedModules()) {
        RegisterStripQuery(group, "module_" + module.name, sizes, data, module.entry_points.tri_strip);
    }
    if (WindowsDll() != nullptr) {
        for (const auto& [name, features] : kDllReports) {
            RegisterStripQuery(group, name, sizes, data,
                               [features = features](const Tri* reference, const TriVertex* strip, int32_t count) {
                                   ReportWindowsFeatures(features);
                                   return WindowsDll()->tri_strip(reference, strip, count);
                               });
        }
    }
}

}  // namespace

void RegisterArrayBenchmarks() {
    RegisterRawRead("points", kPointSizes, PointsOffPlane);
    RegisterPointContenders("points", kPointSizes, PointsOffPlane);
    RegisterPointQuery("points", "eigen", kPointSizes, PointsOffPlane, EigenPointArrayQuery);
    RegisterPointContenders("short_points", kShortPointSizes, PointsOffPlane);
    // One point or vertex in four just above the plane.
    RegisterRawRead("points_near", kNearSizes, PointsNearPlane);
    RegisterPointContenders("points_near", kNearSizes, PointsNearPlane);
    RegisterRawRead("strip", kStripSizes, StripAbovePlane);
    RegisterStripContenders("strip", kStripSizes, StripAbovePlane);
    RegisterStripContenders("short_strip", kShortStripSizes, StripAbovePlane);
    RegisterRawRead("strip_near", kNearSizes, StripNearPlane);
    RegisterStripContenders("strip_near", kNearSizes, StripNearPlane);
    RegisterStripContenders("strip_first_near", kNearSizes, StripFirstNearPlane);
}

}  // namespace brimvale_bench
