// The one list of kernels, in order of preference: on each CPU the array
// queries run the last kernel that runs there and is preferred there
// (queries/kernel_choice.h). The build reads this file too: CMake takes each
// line's name, processor, source and flags, and builds the source once per
// line, with those flags and BRIMVALE_KERNEL_NAME set to the name. The
// tests, the fuzzers and the benchmarks take their kernels from here.
//
// BRIMVALE_KERNEL(name, processor, source, flags, runs_if, preferred_if, windows_feature, strips_to)
// - processor: any, x86 (32-bit and 64-bit x86), x86_64 or aarch64. Only
//   builds for that processor get the kernel, and scalar-only builds
//   (BRIMVALE_SCALAR_ONLY) only `any`.
// - source: under src/queries/kernels/. It defines the four functions
//   declared below in namespace brimvale::kernels::BRIMVALE_KERNEL_NAME; a
//   vector kernel defines its lanes and then BRIMVALE_KERNEL_OF_LANES
//   (block_scans.h). One source may be listed twice with other flags.
// - flags: the instruction set, for this source only, as CMake passes them
//   (generator expressions allowed). Never -march or anything enabling FMA.
// - runs_if: whether this CPU and OS run the kernel, a check of
//   kernel_choice.h; RunsEverywhere for every CPU of the processor. On
//   32-bit x86 that includes SSE2, which the whole library's arithmetic
//   needs there (BrimvaleExactFloat.cmake).
// - preferred_if: where the kernel runs but an earlier one is faster.
// - windows_feature: the IsProcessorFeaturePresent feature that lets the
//   Windows DLL choose the kernel, which has no loader-time choice and asks
//   the OS on each long array query; kNoWindowsFeature where only the
//   baseline serves there.
// - strips_to: the kernel that takes this kernel's strips where narrower
//   lanes are faster: those shorter than two of its blocks, and those of
//   32 MiB and more, which stream from DRAM (kernel_choice.h applies it);
//   the kernel's own name where it keeps them all.
//
// Clang counts FMA as part of AVX-512F, so -mno-fma would switch AVX-512F
// off there: with -ffp-contract=off nothing is fused, which the module's
// disassembly check proves.
#pragma once

#include <cstdint>

#include "brimvale.h"
#include "queries/scan_plane.h"

// clang-format off
#define BRIMVALE_KERNELS \
    BRIMVALE_KERNEL(scalar,    any,      scalar.cpp,      "",                                                         RunsEverywhere,       RunsEverywhere,      kNoWindowsFeature,                  scalar) \
    BRIMVALE_KERNEL(sse2,      x86,      x86/sse.cpp,     "",                                                         RunsEverywhere,       RunsEverywhere,      kNoWindowsFeature,                  sse2) \
    BRIMVALE_KERNEL(avx128,    x86,      x86/sse.cpp,     "-mavx -mno-fma",                                           CpuSupportsAvx,       RunsEverywhere,      PF_AVX_INSTRUCTIONS_AVAILABLE,      avx128) \
    BRIMVALE_KERNEL(avx2,      x86,      x86/avx2.cpp,    "-mavx2 -mno-fma",                                          CpuSupportsAvx2,      CpuRuns256BitWhole,  PF_AVX2_INSTRUCTIONS_AVAILABLE,     avx2) \
    BRIMVALE_KERNEL(avx512f,   x86,      x86/avx512.cpp,  "-mavx512f $<$<CXX_COMPILER_ID:GNU>:-mno-fma>",             CpuSupportsAvx512F,   RunsEverywhere,      PF_AVX512F_INSTRUCTIONS_AVAILABLE,  avx2) \
    BRIMVALE_KERNEL(avx512dq,  x86,      x86/avx512.cpp,  "-mavx512f -mavx512dq $<$<CXX_COMPILER_ID:GNU>:-mno-fma>",  CpuSupportsAvx512Dq,  RunsEverywhere,      kNoWindowsFeature,                  avx2) \
    BRIMVALE_KERNEL(neon,      aarch64,  arm/neon.cpp,    "",                                                         RunsEverywhere,       RunsEverywhere,      kNoWindowsFeature,                  neon)
// clang-format on

// BRIMVALE_IF_BUILT_FOR(processor, code...): the code where this build has
// the processor's kernels, else nothing.
#define BRIMVALE_IF_BUILT_FOR(processor, ...) BRIMVALE_BUILT_FOR_##processor(__VA_ARGS__)
#define BRIMVALE_BUILT_FOR_any(...) __VA_ARGS__
#if (defined(__x86_64__) || defined(_M_X64)) && !defined(BRIMVALE_SCALAR_ONLY)
#define BRIMVALE_BUILT_FOR_x86_64(...) __VA_ARGS__
#else
#define BRIMVALE_BUILT_FOR_x86_64(...)
#endif
#if (defined(__x86_64__) || defined(_M_X64) || defined(__i386__) || defined(_M_IX86)) && !defined(BRIMVALE_SCALAR_ONLY)
#define BRIMVALE_BUILT_FOR_x86(...) __VA_ARGS__
#else
#define BRIMVALE_BUILT_FOR_x86(...)
#endif
#if defined(__aarch64__) && !defined(BRIMVALE_SCALAR_ONLY)
#define BRIMVALE_BUILT_FOR_aarch64(...) __VA_ARGS__
#else
#define BRIMVALE_BUILT_FOR_aarch64(...)
#endif

namespace brimvale {

using PointScan = bool (*)(const ScanPlane& plane, const Vec3* points, int32_t count);
using PointQuery = bool (*)(const Tri* reference, const Vec3* points, int32_t count);
using StripScan = bool (*)(const ScanPlane& plane, const TriVertex* strip, int32_t count);
using StripQuery = bool (*)(const Tri* reference, const TriVertex* strip, int32_t count);

// What every kernel defines, each in its own namespace. Every kernel gives
// the plain scans' answers (plain_scans.h) on every input; kernels differ
// only in speed. The Scan functions take a plane; the Query functions
// derive it from the reference in the kernel's own instruction set, which
// is most of a short array's cost. A vector kernel may read records after
// a hit, but only on pages the plain scan reads by then: never past
// points[count - 1], nor past strip[count + 2] (whose host bytes it may read
// and discard).
#define BRIMVALE_KERNEL(name, processor, source, flags, runs_if, preferred_if, windows_feature, strips_to) \
    BRIMVALE_IF_BUILT_FOR(processor, namespace kernels::name {                                  \
        bool ScanPoints(const ScanPlane& plane, const Vec3* points, int32_t count);             \
        bool QueryPoints(const Tri* reference, const Vec3* points, int32_t count);              \
        bool ScanStrip(const ScanPlane& plane, const TriVertex* strip, int32_t count);          \
        bool QueryStrip(const Tri* reference, const TriVertex* strip, int32_t count);           \
    })
BRIMVALE_KERNELS
#undef BRIMVALE_KERNEL

}  // namespace brimvale
