// The host's sticky floating-point status flags around a vector scan.
//
// A vector kernel computes lanes the plain scan never does: records after
// the first hit, binary32 prefilters that overflow or fall below the normal
// range where binary64 does not. Where that is cheap the kernels raise
// nothing of it; for the rest, a query notes the flags before its vector
// scan and, when the scan raised one beyond inexact that was not raised
// already, puts them back as they were and answers with the plain query,
// which raises exactly its own. Inexact may differ: nearly every host has it
// raised already, and the plain scan raises it on most inputs.
#pragma once

#if defined(__x86_64__) || defined(_M_X64) || defined(__i386__) || defined(_M_IX86)
#define BRIMVALE_FLAGS_IN_MXCSR 1
#include <xmmintrin.h>
#elif defined(__aarch64__)
#define BRIMVALE_FLAGS_IN_FPSR 1
#else
#include <cfenv>
#endif

namespace brimvale {
// Internal linkage: included by kernels built for several instruction sets.
namespace {

#if defined(BRIMVALE_FLAGS_IN_MXCSR)

// All the library's arithmetic is SSE: MXCSR holds every flag it raises.
struct StatusFlags {
    unsigned int mxcsr;
};

inline StatusFlags StatusFlagsNow() { return StatusFlags{_mm_getcsr()}; }

// IE DE ZE OE UE, bits 0-4; inexact is bit 5.
inline bool RaisedBeyondInexactSince(const StatusFlags& before) {
    return (_mm_getcsr() & ~before.mxcsr & 0x1fU) != 0;
}

// Loading MXCSR raises nothing, whatever its flags and masks.
inline void RestoreStatusFlags(const StatusFlags& before) { _mm_setcsr(before.mxcsr); }

#elif defined(BRIMVALE_FLAGS_IN_FPSR)

// FPSR, read directly: <fenv.h> has no name for the input-denormal flag, and
// its functions are calls into the C library.
struct StatusFlags {
    unsigned long fpsr;
};

inline StatusFlags StatusFlagsNow() {
    StatusFlags flags;
    asm volatile("mrs %0, fpsr" : "=r"(flags.fpsr));
    return flags;
}

// IOC DZC OFC UFC, bits 0-3, and IDC, bit 7; inexact is bit 4.
inline bool RaisedBeyondInexactSince(const StatusFlags& before) {
    return (StatusFlagsNow().fpsr & ~before.fpsr & 0x8fUL) != 0;
}

inline void RestoreStatusFlags(const StatusFlags& before) { asm volatile("msr fpsr, %0" : : "r"(before.fpsr)); }

#else

struct StatusFlags {
    std::fexcept_t raised;
    int beyond_inexact;
};

inline StatusFlags StatusFlagsNow() {
    StatusFlags flags;
    std::fegetexceptflag(&flags.raised, FE_ALL_EXCEPT);
    flags.beyond_inexact = std::fetestexcept(FE_ALL_EXCEPT & ~FE_INEXACT);
    return flags;
}

inline bool RaisedBeyondInexactSince(const StatusFlags& before) {
    return (std::fetestexcept(FE_ALL_EXCEPT & ~FE_INEXACT) & ~before.beyond_inexact) != 0;
}

inline void RestoreStatusFlags(const StatusFlags& before) { std::fesetexceptflag(&before.raised, FE_ALL_EXCEPT); }

#endif

}  // namespace
}  // namespace brimvale
