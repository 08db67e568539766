#pragma once

namespace brimvale {

// Asks the CPU and the operating system afresh on every call: AVX2 is usable
// only when the CPU has it and the OS saves the AVX register state. Nothing
// is cached; the loader keeps the one choice that matters (see
// scan_dispatch.cpp).
bool CpuSupportsAvx2();

}  // namespace brimvale
