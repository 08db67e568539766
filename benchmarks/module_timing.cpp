// The module timed as a host meets it, with a timing loop of its own rather
// than Google Benchmark's, which is not built for Windows here: it loads
// Brimvale.dll (under Wine or Windows) or this build's libBrimvale.so, and
// times the two array queries on the arrays the benchmark suite scans. The
// results come out in Google Benchmark's JSON form, which side_by_side.py
// reads beside the other builds', so that the 32-bit DLL under Wine and the
// i686 module are timed by the same code.
// Usage: brimvale_module_timing [--benchmark_min_time=SECONDS] [other flags, ignored]
#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#endif

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "bench_data.h"
#include "brimvale.h"

namespace {

using Clock = std::chrono::steady_clock;

#if defined(_WIN32)
void* Load() { return reinterpret_cast<void*>(LoadLibraryA("Brimvale.dll")); }
void* Find(void* module, const char* name) {
    return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(module), name));
}
#else
void* Load() { return dlopen(BRIMVALE_MODULE_FILE, RTLD_NOW | RTLD_LOCAL); }
void* Find(void* module, const char* name) { return dlsym(module, name); }
#endif

template <typename Function>
Function Resolve(void* module, const char* name) {
    auto* function = reinterpret_cast<Function>(Find(module, name));
    if (function == nullptr) {
        std::fprintf(stderr, "the module does not export %s\n", name);
        std::exit(EXIT_FAILURE);
    }
    return function;
}

// ns per call of `query`, which must never hit, over at least `min_time`.
template <typename Query>
double NsPerCall(double min_time, Query query) {
    bool any_hit = query();  // and the data built, the caches warm
    long long calls = 0;
    const Clock::time_point start = Clock::now();
    Clock::duration elapsed{};
    while (elapsed < std::chrono::duration<double>(min_time)) {
        for (int i = 0; i < 64; ++i) {
            any_hit |= query();
        }
        calls += 64;
        elapsed = Clock::now() - start;
    }
    if (any_hit) {
        std::fputs("the input hit the plane, so the scan stopped early\n", stderr);
        std::exit(EXIT_FAILURE);
    }
    return std::chrono::duration<double, std::nano>(elapsed).count() / static_cast<double>(calls);
}

}  // namespace

int main(int argc, char** argv) {
    double min_time = 0.2;
    const char kMinTime[] = "--benchmark_min_time=";
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], kMinTime, sizeof kMinTime - 1) == 0) {
            min_time = std::atof(argv[i] + sizeof kMinTime - 1);
        }
    }
    void* module = Load();
    if (module == nullptr) {
        std::fputs("cannot load the module\n", stderr);
        return EXIT_FAILURE;
    }
    const auto points = Resolve<decltype(&CheckTriPointArrayCollision)>(module, "CheckTriPointArrayCollision");
    const auto strip = Resolve<decltype(&CheckTriTriArrayCollision)>(module, "CheckTriTriArrayCollision");
    const Tri* reference = &brimvale_bench::ReferenceTriangle();

    std::string runs;
    const auto report = [&runs](const char* group, int64_t records, double ns) {
        char run[160];
        std::snprintf(run, sizeof run, "%s{\"run_name\": \"%s/module/%lld\", \"real_time\": %.3f, \"time_unit\": \"ns\"}",
                      runs.empty() ? "" : ",\n    ", group, static_cast<long long>(records), ns);
        runs += run;
    };
    for (const int64_t records : {int64_t{1024}, int64_t{16384}}) {
        const Vec3* off_plane = brimvale_bench::PointsOffPlane(records);
        const auto count = static_cast<int32_t>(records);
        report("points", records, NsPerCall(min_time, [&] { return points(reference, off_plane, count); }));
        const TriVertex* above = brimvale_bench::StripAbovePlane(records);
        report("strip", records, NsPerCall(min_time, [&] { return strip(reference, above, count - 3); }));
    }
    std::printf("{\n  \"benchmarks\": [\n    %s\n  ]\n}\n", runs.c_str());
    return 0;
}
