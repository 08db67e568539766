// The built module as a host meets it: loaded with the dynamic loader and
// called through the pointers it resolves, so dispatch costs what it costs
// a host.
#pragma once

#include "brimvale.h"

namespace brimvale_bench {

struct ModuleEntryPoints {
    decltype(&CheckTriTriCollision) tri_tri;
    decltype(&CheckTriPointCollision) tri_point;
    decltype(&CheckTriTriArrayCollision) tri_strip;
    decltype(&CheckTriPointArrayCollision) tri_points;
};

// Loads the module on first use; exits with a message if it cannot.
const ModuleEntryPoints& LoadedModule();

}  // namespace brimvale_bench
