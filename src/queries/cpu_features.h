#pragma once

// Code the loader runs while it relocates the module, before any sanitizer
// runtime is ready: no instrumentation at all, function entry hooks included.
#if defined(__clang__)
#define BRIMVALE_LOADER_TIME_CODE __attribute__((disable_sanitizer_instrumentation))
#else
#define BRIMVALE_LOADER_TIME_CODE __attribute__((no_sanitize("address", "undefined", "thread")))
#endif

namespace brimvale {

// These ask the CPU and the operating system afresh on every call. Nothing
// is cached; the loader keeps the one choice that matters (see
// scan_dispatch.cpp).

// AVX is usable only when the CPU has it and the OS saves the AVX register
// state.
bool CpuSupportsAvx();
bool CpuSupportsAvx2();

// First-generation Zen cores (AMD family 17h, models below 30h) execute each
// 256-bit operation as two 128-bit halves; there the 128-bit kernels
// outrun the 256-bit ones, whose extra shuffles then cost more than the
// wider lanes save.
bool CpuSplits256BitOperations();

// The kernels the scans should run on this CPU: AVX2 where 256-bit
// operations run whole, else the 128-bit kernels in the AVX encoding where
// AVX is usable, else SSE2.
enum class KernelIsa { kSse2, kAvx128, kAvx2 };
KernelIsa PreferredKernelIsa();

}  // namespace brimvale
