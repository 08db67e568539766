// Every kernel built into this library, from the library's one list, for
// tests, fuzzers and benchmarks that run them side by side.
#pragma once

#include <vector>

#include "queries/kernel_choice.h"
#include "queries/kernels/kernel_list.h"

namespace brimvale::testing {

struct Kernel {
    const char* name;
    bool runs_here;  // false when this CPU or OS lacks what the kernel needs
    PointScan scan_points;
    PointQuery query_points;  // the whole array query built with this kernel
    StripScan scan_strip;
    StripQuery query_strip;
    const char* strips_to;  // the kernel the module hands some of this one's strips to
};

inline std::vector<Kernel> Kernels() {
    return {
#define BRIMVALE_KERNEL(name, processor, source, flags, runs_if, preferred_if, windows_feature, strips_to)        \
    BRIMVALE_IF_BUILT_FOR(processor, Kernel{#name, runs_if(), kernels::name::ScanPoints,                 \
                                            kernels::name::QueryPoints, kernels::name::ScanStrip, \
                                            kernels::name::QueryStrip, #strips_to}, )
        BRIMVALE_KERNELS
#undef BRIMVALE_KERNEL
    };
}

// The kernels this CPU runs, for loops over all of them; parameterised
// tests take Kernels() and skip the others by name.
inline std::vector<Kernel> KernelsRunningHere() {
    std::vector<Kernel> running;
    for (const Kernel& kernel : Kernels()) {
        if (kernel.runs_here) {
            running.push_back(kernel);
        }
    }
    return running;
}

}  // namespace brimvale::testing
