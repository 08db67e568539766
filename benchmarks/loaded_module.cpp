/*
 * Turns module files into tables of typed function pointers through dlopen and dlsym. Load opens a
 * file and has Resolve look up each entry point; a failure in either ends the process, so a
 * returned table never holds a null pointer. LoadedModule and ComparedModules keep their results
 * in function-local statics, so the loading happens once, on the first call.
 */
#include "loaded_module.h"

#include <dlfcn.h>

#include <cstdlib>
#include <iostream>
#include <sstream>

namespace brimvale_bench {
namespace {

template <typename Function>
Function Resolve(void* module, const char* name) {
    auto* function = reinterpret_cast<Function>(dlsym(module, name));
    if (function == nullptr) {
        std::cerr << "the module does not export " << name << '\n';
        std::exit(EXIT_FAILURE);
    }
    return function;
}

// The module stays loaded until the process ends.
ModuleEntryPoints Load(const std::string& file) {
    // RTLD_NOW binds the module's undefined symbols here rather than inside a timed call;
    // RTLD_LOCAL keeps its exports out of later lookups, so builds exporting the same names can be
    // loaded side by side.
    void* module = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (module == nullptr) {
        std::cerr << "cannot load " << file << ": " << dlerror() << '\n';
        std::exit(EXIT_FAILURE);
    }
    return ModuleEntryPoints{
        Resolve<decltype(&CheckTriTriCollision)>(module, "CheckTriTriCollision"),
        Resolve<decltype(&CheckTriPointCollision)>(module, "CheckTriPointCollision"),
        Resolve<decltype(&CheckTriTriArrayCollision)>(module, "CheckTriTriArrayCollision"),
        Resolve<decltype(&CheckTriPointArrayCollision)>(module, "CheckTriPointArrayCollision"),
    };
}

}  // namespace

const ModuleEntryPoints& LoadedModule() {
    static const ModuleEntryPoints entry_points = Load(BRIMVALE_MODULE_FILE);
    return entry_points;
}

const std::vector<NamedModule>& ComparedModules() {
    static const std::vector<NamedModule> modules = [] {
        std::vector<NamedModule> named;
        const char* list = std::getenv("BRIMVALE_BENCH_MODULES");
        // An unset variable reads as an empty list, which yields no pairs and so no modules.
        std::istringstream pairs(list != nullptr ? list : "");
        for (std::string pair; std::getline(pairs, pair, ',');) {
            // Split at the first '=' only: "old=/a/b=c.so" gives the name old and the path
            // /a/b=c.so.
            const std::size_t equals = pair.find('=');
            if (equals == std::string::npos || equals == 0) {
                std::cerr << "BRIMVALE_BENCH_MODULES: expected name=path, got \"" << pair << "\"\n";
                std::exit(EXIT_FAILURE);
            }
            named.push_back(NamedModule{pair.substr(0, equals), Load(pair.substr(equals + 1))});
        }
        return named;
    }();
    return modules;
}

}  // namespace brimvale_bench
