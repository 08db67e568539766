#include "queries/trap_guard.h"

namespace brimvale {

#if defined(BRIMVALE_TRAPS_IN_MXCSR)

namespace {
constexpr unsigned int kAllFlags = 0x3f;  // IE DE ZE OE UE PE
constexpr int kMaskShift = 7;             // flag bit n has its mask at n + 7
}  // namespace

// Rounding, flush-to-zero and denormals-are-zero stay the caller's.
void MaskAllTraps(CallerFpState& state) { _mm_setcsr((state.mxcsr | kMxcsrAllMasks) & ~kAllFlags); }

// Loading MXCSR never raises anything itself, even with a flag set whose
// trap is enabled: only a later instruction that raises it again traps.
bool RestoreCallerTraps(const CallerFpState& state) {
    const unsigned int raised = _mm_getcsr() & kAllFlags;
    const unsigned int unmasked = (~state.mxcsr & kMxcsrAllMasks) >> kMaskShift;
    _mm_setcsr(state.mxcsr);
    return (raised & unmasked) != 0;
}

#elif defined(BRIMVALE_TRAPS_IN_FENV)

void MaskAllTraps(CallerFpState& state) { feholdexcept(&state.environment); }

bool RestoreCallerTraps(const CallerFpState& state) {
    const bool raised = fetestexcept(state.enabled) != 0;
    fesetenv(&state.environment);
    return raised;
}

#else

void MaskAllTraps(CallerFpState&) {}

bool RestoreCallerTraps(const CallerFpState&) { return false; }

#endif

}  // namespace brimvale
