/*
 * Opens the module named by BRIMVALE_MODULE_FILE and looks up its four functions by name, once,
 * into a table all callers share. A failed step ends the process, so callers need no null checks.
 */
#include "loaded_module.h"

#include <dlfcn.h>

#include <cstdlib>
#include <iostream>

namespace brimvale_bench {
namespace {

void* OpenModule() {
    // RTLD_NOW binds every function at load, so no lazy binding lands inside a timed call.
    void* module = dlopen(BRIMVALE_MODULE_FILE, RTLD_NOW | RTLD_LOCAL);
    if (module == nullptr) {
        std::cerr << "cannot load " << BRIMVALE_MODULE_FILE << ": " << dlerror() << '\n';
        std::exit(EXIT_FAILURE);
    }
    return module;
}

template <typename Function>
Function Resolve(void* module, const char* name) {
    // dlsym knows no types: the signature comes from the caller's decltype of the declared
    // function, and nothing checks it at run time.
    auto* function = reinterpret_cast<Function>(dlsym(module, name));
    if (function == nullptr) {
        std::cerr << "the module does not export " << name << '\n';
        std::exit(EXIT_FAILURE);
    }
    return function;
}

}  // namespace

// The module stays loaded until the process ends.
const ModuleEntryPoints& LoadedModule() {
    static const ModuleEntryPoints entry_points = [] {
        void* module = OpenModule();
        // The braces fill the struct by position, so this order must follow the order of its
        // fields.
        return ModuleEntryPoints{
            Resolve<decltype(&CheckTriTriCollision)>(module, "CheckTriTriCollision"),
            Resolve<decltype(&CheckTriPointCollision)>(module, "CheckTriPointCollision"),
            Resolve<decltype(&CheckTriTriArrayCollision)>(module, "CheckTriTriArrayCollision"),
            Resolve<decltype(&CheckTriPointArrayCollision)>(module, "CheckTriPointArrayCollision"),
        };
    }();
    return entry_points;
}

}  // namespace brimvale_bench
