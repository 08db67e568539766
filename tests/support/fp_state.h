// The floating-point state a thread can set and observe, to check that a
// call hands it back bit for bit.
//
// On x86 that is the x87 control, status and tag words and MXCSR, but not
// the x87 last-instruction and last-operand pointers: those record the last
// x87 instruction run, and some CPUs do not preserve them across a context
// switch, so they change under a thread that runs no x87 code at all.
#pragma once

#include <cfenv>
#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <xmmintrin.h>
#endif

namespace brimvale_test {

#if defined(__x86_64__) || defined(__i386__)

struct FpState {
    unsigned int x87_control;
    unsigned int x87_status;
    unsigned int x87_tags;
    unsigned int mxcsr;
};

inline FpState CurrentFpState() {
    fenv_t environment;
    fegetenv(&environment);
    return FpState{environment.__control_word, environment.__status_word, environment.__tags, _mm_getcsr()};
}

#else

struct FpState {
    fenv_t environment;
};

inline FpState CurrentFpState() {
    FpState state;
    std::memset(&state, 0, sizeof state);
    fegetenv(&state.environment);
    return state;
}

#endif

inline bool SameFpState(const FpState& a, const FpState& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

}  // namespace brimvale_test
