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

}  // namespace brimvale
