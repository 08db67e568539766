// The built module as a host meets it: loaded with the dynamic loader and
// called through the pointers it resolves, so dispatch costs what it costs
// a host.
#pragma once

#include <string>
#include <vector>

#include "brimvale.h"

namespace brimvale_bench {

struct ModuleEntryPoints {
    decltype(&CheckTriTriCollision) tri_tri;
    decltype(&CheckTriPointCollision) tri_point;
    decltype(&CheckTriTriArrayCollision) tri_strip;
    decltype(&CheckTriPointArrayCollision) tri_points;
};

// This build's module, loaded on first use; exits with a message if it
// cannot.
const ModuleEntryPoints& LoadedModule();

// Other builds of the module to time beside it in the same run (the build
// before a change, another compiler's build), named by the environment
// variable BRIMVALE_BENCH_MODULES as name=path pairs separated by commas:
// each runs as module_<name>. Each is a file of its own, loaded by its path.
struct NamedModule {
    std::string name;
    ModuleEntryPoints entry_points;
};
const std::vector<NamedModule>& ComparedModules();

}  // namespace brimvale_bench
