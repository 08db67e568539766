// The Windows DLL's entry points, run natively inside this Linux process,
// so that they are timed beside the Linux module in one run, as Wine would
// run them: the DLL's own machine code, mapped at its place, relocated, and
// called with the Windows calling convention. The loader here maps the
// sections, applies the base relocations and resolves the DLL's imports:
// IsProcessorFeaturePresent answers as the chosen OS would, and every other
// import (the C runtime's start-up, which the entry points never reach)
// stops the process. DllMain is not called; the entry points need nothing
// it sets up.
#pragma once

#include <cstdint>

#include "brimvale.h"

namespace brimvale_bench {

// Which features IsProcessorFeaturePresent reports to the DLL.
enum class WindowsFeatures {
    kAsWine,     // Wine 8: AVX and AVX2, never AVX-512F
    kAsWindows,  // Windows 10 and later: what the CPU has, AVX-512F included
};

#if defined(__x86_64__)
#define BRIMVALE_BENCH_WINDOWS_ABI __attribute__((ms_abi))
#else
#define BRIMVALE_BENCH_WINDOWS_ABI
#endif

struct WindowsDllEntryPoints {
    using PointArray = bool(BRIMVALE_BENCH_WINDOWS_ABI*)(const Tri*, const Vec3*, int32_t);
    using StripArray = bool(BRIMVALE_BENCH_WINDOWS_ABI*)(const Tri*, const TriVertex*, int32_t);
    PointArray tri_points;
    StripArray tri_strip;
};

// The DLL named by the environment variable BRIMVALE_BENCH_DLL, loaded on
// first use; null when the variable is not set, or on a host other than
// x86. Exits with a message when the file is not a DLL of this process's
// machine (the x86-64 DLL for a 64-bit process, the 32-bit one for a 32-bit
// process).
const WindowsDllEntryPoints* WindowsDll();

// Sets what IsProcessorFeaturePresent reports from now on.
void ReportWindowsFeatures(WindowsFeatures features);

}  // namespace brimvale_bench
