#pragma once

// Code the loader runs while it relocates the module, before any sanitizer
// runtime is ready: no instrumentation at all, function entry hooks included.
#if defined(__clang__)
#define BRIMVALE_LOADER_TIME_CODE __attribute__((disable_sanitizer_instrumentation))
#else
#define BRIMVALE_LOADER_TIME_CODE __attribute__((no_sanitize("address", "undefined", "thread")))
#endif

namespace brimvale {

// Asks the CPU and the operating system afresh on every call: AVX2 is usable
// only when the CPU has it and the OS saves the AVX register state. Nothing
// is cached; the loader keeps the one choice that matters (see
// scan_dispatch.cpp).
bool CpuSupportsAvx2();

// First-generation Zen cores (AMD family 17h, models below 30h) execute each
// 256-bit operation as two 128-bit halves; there the two-lane kernels
// outrun the four-lane ones, whose extra shuffles then cost more than the
// wider lanes save.
bool CpuSplits256BitOperations();

// Whether the scans should run their AVX2 kernels on this CPU.
bool CpuPrefersAvx2Kernels();

}  // namespace brimvale
