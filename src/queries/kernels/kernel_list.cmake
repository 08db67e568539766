# The one list of kernels. Each line declares a kernel: its name, the
# processor it is built for, its source, its compiler flags, what it needs of
# the CPU at run time and where it is preferred. The build, the loader's
# choice (kernel_choice.h), the tests, the fuzzers and the benchmarks all
# take the kernels from here; nothing else names them.
#
# To add a kernel, write one source file that defines the four functions of
# kernels.h in namespace brimvale::kernels::BRIMVALE_KERNEL_NAME (a vector
# kernel: its lanes, then BRIMVALE_KERNEL_OF_LANES from block_scans.h), and
# add one line here, below the kernels it should be preferred over:
#
#   brimvale_kernel(<name> <processor> <source> [FLAGS <flag>...]
#                   [RUNS_IF "<C++ test>"] [PREFERRED_IF "<C++ test>"])
#
# - processor: x86_64, aarch64 or ANY; only builds for that processor get
#   the kernel, and scalar-only builds only the ANY ones.
# - FLAGS: the instruction set, for this one source only. Never a -march or
#   anything that enables FMA.
# - RUNS_IF: a call (x86/cpu_features.h) that says whether this CPU and OS
#   run the kernel; without it, every CPU of that processor does. Tests skip
#   a kernel this CPU cannot run and name it in the output.
# - PREFERRED_IF: where a kernel runs but an earlier one is faster.
# - WINDOWS_IF: the IsProcessorFeaturePresent feature that lets the Windows
#   DLL choose the kernel (it has no loader-time choice and may keep no
#   state, so each long array query asks the OS, which answers from a page
#   it maps into every process). A kernel without it runs there only as the
#   baseline.
# On ELF platforms the loader binds each array query to the last kernel that
# runs here and is preferred. Without a loader that can (Windows), or with no
# RUNS_IF in the build's list (aarch64), the last kernel that needs nothing
# of the CPU serves directly. For example:
#
#   brimvale_kernel(avx512 x86_64 x86/avx512.cpp FLAGS -mavx512f ... RUNS_IF "CpuSupportsAvx512()")
#   brimvale_kernel(neon aarch64 arm/neon.cpp)
#
# The same source may be listed twice with other flags: it is built once per
# line, each time under that line's name.

brimvale_kernel(scalar ANY    scalar.cpp)
brimvale_kernel(sse2   x86_64 x86/sse.cpp)
brimvale_kernel(avx128 x86_64 x86/sse.cpp  FLAGS -mavx -mno-fma  RUNS_IF "CpuSupportsAvx()"
                WINDOWS_IF PF_AVX_INSTRUCTIONS_AVAILABLE)
brimvale_kernel(avx2   x86_64 x86/avx2.cpp FLAGS -mavx2 -mno-fma RUNS_IF "CpuSupportsAvx2()" PREFERRED_IF "!CpuSplits256BitOperations()"
                WINDOWS_IF PF_AVX2_INSTRUCTIONS_AVAILABLE)
# Clang counts FMA as part of AVX-512F, so -mno-fma there would switch it off:
# with -ffp-contract=off nothing is fused, which the module test checks.
brimvale_kernel(avx512f  x86_64 x86/avx512.cpp FLAGS -mavx512f $<$<CXX_COMPILER_ID:GNU>:-mno-fma>
                RUNS_IF "CpuSupportsAvx512F()"
                WINDOWS_IF PF_AVX512F_INSTRUCTIONS_AVAILABLE)
brimvale_kernel(avx512dq x86_64 x86/avx512.cpp FLAGS -mavx512f -mavx512dq $<$<CXX_COMPILER_ID:GNU>:-mno-fma>
                RUNS_IF "CpuSupportsAvx512Dq()")
brimvale_kernel(neon   aarch64 arm/neon.cpp)
