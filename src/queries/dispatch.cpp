// Binds each array query to one kernel without any state of ours: the loader
// calls a resolver once, when it binds the internal symbol, and keeps the
// answer in its own relocation slot. No entry point asks the CPU again
// (CPUID traps to the hypervisor on virtual machines).
#include "queries/dispatch.h"

#if defined(BRIMVALE_LOADER_BINDS_KERNELS)

#include "queries/kernels/kernel_choice.h"

namespace brimvale {

// Unmangled names, so the ifunc attributes below can name them; hidden, so
// they are not exported. They run while the loader relocates the module:
// before constructors, and before any sanitizer runtime is ready.
extern "C" {
__attribute__((visibility("hidden"))) BRIMVALE_LOADER_TIME_CODE PointQuery brimvale_resolve_query_points() {
    return ChooseKernel().query_points;
}

__attribute__((visibility("hidden"))) BRIMVALE_LOADER_TIME_CODE StripQuery brimvale_resolve_query_strip() {
    return ChooseKernel().query_strip;
}
}

bool QueryPoints(const Tri* reference, const Vec3* points, int32_t count)
    __attribute__((ifunc("brimvale_resolve_query_points")));
bool QueryStrip(const Tri* reference, const TriVertex* strip, int32_t count)
    __attribute__((ifunc("brimvale_resolve_query_strip")));

}  // namespace brimvale

#endif
