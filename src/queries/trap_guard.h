// The array queries in a thread that traps on floating-point exceptions.
//
// A host may unmask exceptions (a debug build that traps invalid operations,
// say). So each array query first reads the trap enables: when none is set
// it runs as usual; when any is set it runs the plain scalar scan with every
// exception masked, answers false if that raised an exception the caller had
// unmasked, and puts the caller's control and status back exactly as they
// were. That is all the guard absorbs. The library is built without C++
// exceptions and catches nothing: a memory fault, a thread's cancellation or
// an exception the host throws from its own signal handler unwinds through
// an array query as through any C function (the unwind tables are kept),
// and nothing is restored on that way out.
#pragma once

#include <cstdint>

#include "brimvale.h"

#if defined(__x86_64__) || defined(_M_X64) || defined(__i386__) || defined(_M_IX86)
#define BRIMVALE_TRAPS_IN_MXCSR 1
#include <xmmintrin.h>
#elif defined(__GLIBC__)
#define BRIMVALE_TRAPS_IN_FENV 1
#include <fenv.h>
#endif

namespace brimvale {

#if defined(BRIMVALE_TRAPS_IN_MXCSR)

// All the library's arithmetic is SSE, so MXCSR alone decides what traps.
// Read directly rather than through <fenv.h>: a host may unmask with
// _mm_setcsr alone, and the denormal-operand trap has no <fenv.h> name.
struct CallerFpState {
    unsigned int mxcsr;
};

// The six exception masks IM DM ZM OM UM PM; the flags are the low six bits.
inline constexpr unsigned int kMxcsrAllMasks = 0x1f80;

inline bool CallerUnmasksTraps(CallerFpState& state) {
    state.mxcsr = _mm_getcsr();
    return (state.mxcsr & kMxcsrAllMasks) != kMxcsrAllMasks;
}

#elif defined(BRIMVALE_TRAPS_IN_FENV)

struct CallerFpState {
    int enabled;  // the trap enables, as FE_* bits
    fenv_t environment;
};

inline bool CallerUnmasksTraps(CallerFpState& state) {
    state.enabled = fegetexcept();
    return state.enabled != 0;
}

#else

// Nothing here reports trap enables: the array queries run as usual.
struct CallerFpState {};

inline bool CallerUnmasksTraps(CallerFpState&) { return false; }

#endif

// Masks every exception and clears every flag; the caller's state is kept.
void MaskAllTraps(CallerFpState& state);

// Whether anything since MaskAllTraps raised an exception the caller had
// unmasked. Restores the caller's control and status bit for bit.
bool RestoreCallerTraps(const CallerFpState& state);

// The answer of `query` with every exception masked: false when it raised
// one the caller had unmasked, as the trap it would have been. Out of line,
// and the arguments by value, so that the usual path keeps nothing for it.
template <typename Record>
[[gnu::noinline, gnu::cold]] bool AnswerWithTrapsMasked(CallerFpState state,
                                                        bool (*query)(const Tri*, const Record*, int32_t),
                                                        const Tri* reference, const Record* records, int32_t count) {
    MaskAllTraps(state);
    const bool answer = query(reference, records, count);
    const bool would_have_trapped = RestoreCallerTraps(state);
    return answer && !would_have_trapped;
}

}  // namespace brimvale
