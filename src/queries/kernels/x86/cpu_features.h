// What the x86 kernels in the list need of the CPU. These ask the CPU and
// the operating system afresh on every call; nothing is cached, and the
// loader keeps the one choice that matters (dispatch.cpp).
#pragma once

namespace brimvale {

// AVX is usable only when the CPU has it and the OS saves the AVX register
// state.
bool CpuSupportsAvx();
bool CpuSupportsAvx2();
// AVX-512 Foundation, with the opmask and full ZMM state saved by the OS;
// and with the DQ instructions too (all AVX-512 CPUs but the Xeon Phi).
bool CpuSupportsAvx512F();
bool CpuSupportsAvx512Dq();

// First-generation Zen cores (AMD family 17h, models below 30h) execute each
// 256-bit operation as two 128-bit halves; there the 128-bit kernels
// outrun the 256-bit ones, whose extra shuffles then cost more than the
// wider lanes save.
bool CpuSplits256BitOperations();

}  // namespace brimvale
