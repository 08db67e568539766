// Binds each array query to one kernel without any state of ours. On ELF
// platforms the loader calls a resolver once, when it binds the internal
// symbol, and keeps the answer in its own relocation slot; no entry point
// asks the CPU again (CPUID traps to the hypervisor on virtual machines).
// Elsewhere the baseline kernel serves.
#include "queries/scan_dispatch.h"

#include "queries/point_scan.h"
#include "queries/strip_scan.h"

#if defined(BRIMVALE_X86_KERNELS)
#include "queries/cpu_features.h"
#endif

namespace brimvale {

#if defined(BRIMVALE_X86_KERNELS) && defined(__ELF__)

// Resolvers run while the loader relocates the module: before constructors,
// and before any sanitizer runtime is ready.
namespace {

// Inlined into each resolver, so it runs as uninstrumented as they do.
template <typename Query>
[[gnu::always_inline]] BRIMVALE_LOADER_TIME_CODE inline Query BuiltForThisCpu(Query sse2, Query avx128, Query avx2) {
    switch (PreferredKernelIsa()) {
        case KernelIsa::kAvx2:
            return avx2;
        case KernelIsa::kAvx128:
            return avx128;
        case KernelIsa::kSse2:
            break;
    }
    return sse2;
}

}  // namespace

// Unmangled names, so the ifunc attributes below can name them; hidden, so
// they are not exported.
extern "C" {
__attribute__((visibility("hidden"))) BRIMVALE_LOADER_TIME_CODE
PointQuery brimvale_resolve_query_points() {
    return BuiltForThisCpu<PointQuery>(QueryPointsSse2, QueryPointsAvx128, QueryPointsAvx2);
}

__attribute__((visibility("hidden"))) BRIMVALE_LOADER_TIME_CODE
StripQuery brimvale_resolve_query_strip() {
    return BuiltForThisCpu<StripQuery>(QueryStripSse2, QueryStripAvx128, QueryStripAvx2);
}
}

bool QueryPoints(const Tri* reference, const Vec3* points, int32_t count)
    __attribute__((ifunc("brimvale_resolve_query_points")));
bool QueryStrip(const Tri* reference, const TriVertex* strip, int32_t count)
    __attribute__((ifunc("brimvale_resolve_query_strip")));

#else

#if defined(BRIMVALE_X86_KERNELS)
constexpr PointQuery kPointQuery = QueryPointsSse2;
constexpr StripQuery kStripQuery = QueryStripSse2;
#else
constexpr PointQuery kPointQuery = QueryPointsScalar;
constexpr StripQuery kStripQuery = QueryStripScalar;
#endif

bool QueryPoints(const Tri* reference, const Vec3* points, int32_t count) {
    return kPointQuery(reference, points, count);
}

bool QueryStrip(const Tri* reference, const TriVertex* strip, int32_t count) {
    return kStripQuery(reference, strip, count);
}

#endif

}  // namespace brimvale
