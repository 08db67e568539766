// The sticky floating-point status flags and the modes that change them
// (rounding direction, flushing of subnormal results and inputs), for tests
// that compare the flags one query leaves with those another leaves.
//
// On x86 the library's arithmetic is all SSE, so MXCSR holds both; on
// aarch64 they are FPSR and FPCR, reached through glibc's fenv_t fields
// (its FE_* names leave out the input-denormal flag). Elsewhere <cfenv>
// gives the four rounding directions and the five standard flags.
#pragma once

#include <cfenv>
#include <string>
#include <vector>

#if defined(__x86_64__) || defined(__i386__) || defined(_M_X64) || defined(_M_IX86)
#define BRIMVALE_TEST_FLAGS_IN_MXCSR 1
#include <xmmintrin.h>
#elif defined(__aarch64__) && defined(__GLIBC__)
#define BRIMVALE_TEST_FLAGS_IN_FPSR 1
#endif

namespace brimvale_test {

// One bit per flag, whatever the platform keeps them in.
enum FpFlag : unsigned {
    kInvalid = 1U << 0,
    kDenormal = 1U << 1,  // a subnormal input (x86), or one flushed to zero (aarch64)
    kDivideByZero = 1U << 2,
    kOverflow = 1U << 3,
    kUnderflow = 1U << 4,
    kInexact = 1U << 5,
};
inline constexpr unsigned kAllFpFlags = kInvalid | kDenormal | kDivideByZero | kOverflow | kUnderflow | kInexact;
// What a fast kernel must leave exactly as the plain scan does: inexact may
// differ.
inline constexpr unsigned kComparedFpFlags = kAllFpFlags & ~kInexact;

inline std::string FpFlagNames(unsigned flags) {
    static const std::pair<unsigned, const char*> kNames[] = {{kInvalid, "IE"},   {kDenormal, "DE"},
                                                               {kDivideByZero, "ZE"}, {kOverflow, "OE"},
                                                               {kUnderflow, "UE"}, {kInexact, "PE"}};
    std::string names;
    for (const auto& [flag, name] : kNames) {
        if ((flags & flag) != 0) {
            names += names.empty() ? name : std::string(" ") + name;
        }
    }
    return names.empty() ? "none" : names;
}

// What a call left: its answer, and the flags raised after it.
struct FlaggedAnswer {
    bool answer;
    unsigned flags;
};

// Calls `query` with exactly the flags `preset` raised before it.
template <typename Query, typename... Args>
FlaggedAnswer RunWithFlags(unsigned preset, Query query, Args... args);

// A rounding direction with subnormal results flushed to zero or not, and
// subnormal inputs taken as zero or not. Every exception stays masked.
struct FpMode {
    int rounding;  // FE_TONEAREST, FE_DOWNWARD, FE_UPWARD or FE_TOWARDZERO
    bool flush_results;
    bool flush_inputs;

    std::string Name() const {
        const char* direction = rounding == FE_DOWNWARD ? "RD" : rounding == FE_UPWARD ? "RU"
                                : rounding == FE_TOWARDZERO ? "RZ" : "RN";
        return std::string(direction) + (flush_results ? " FTZ" : "") + (flush_inputs ? " DAZ" : "");
    }
};

#if defined(BRIMVALE_TEST_FLAGS_IN_MXCSR)

// MXCSR's flags are bits 0-5 in the order of FpFlag.
inline unsigned RaisedFpFlags() { return _mm_getcsr() & kAllFpFlags; }

inline void SetRaisedFpFlags(unsigned flags) { _mm_setcsr((_mm_getcsr() & ~kAllFpFlags) | (flags & kAllFpFlags)); }

// x86 flushes results (FTZ) and inputs (DAZ) under separate bits.
inline std::vector<FpMode> FpModesHere() {
    std::vector<FpMode> modes;
    for (int rounding : {FE_TONEAREST, FE_DOWNWARD, FE_UPWARD, FE_TOWARDZERO}) {
        for (bool results : {false, true}) {
            for (bool inputs : {false, true}) {
                modes.push_back({rounding, results, inputs});
            }
        }
    }
    return modes;
}

// Runs in `mode`, with every exception masked and no flag raised, and
// puts the thread's own state back afterwards.
class ScopedFpMode {
public:
    explicit ScopedFpMode(const FpMode& mode) : saved_(_mm_getcsr()) {
        constexpr unsigned kAllMasks = 0x1f80;
        unsigned rounding = 0;  // MXCSR bits 13-14: nearest, down, up, toward zero
        switch (mode.rounding) {
            case FE_DOWNWARD:
                rounding = 1U << 13;
                break;
            case FE_UPWARD:
                rounding = 2U << 13;
                break;
            case FE_TOWARDZERO:
                rounding = 3U << 13;
                break;
            default:
                break;
        }
        _mm_setcsr(kAllMasks | rounding | (mode.flush_results ? 0x8000U : 0U) | (mode.flush_inputs ? 0x0040U : 0U));
    }
    ~ScopedFpMode() { _mm_setcsr(saved_); }
    ScopedFpMode(const ScopedFpMode&) = delete;
    ScopedFpMode& operator=(const ScopedFpMode&) = delete;

private:
    unsigned saved_;
};

#else

#if defined(BRIMVALE_TEST_FLAGS_IN_FPSR)
// FPSR: IOC DZC OFC UFC IXC in bits 0-4, IDC in bit 7. FPCR: FZ in bit 24.
inline constexpr unsigned kFpsrInputDenormal = 1U << 7;
inline constexpr unsigned kFpcrFlushToZero = 1U << 24;
#endif

inline unsigned RaisedFpFlags() {
    const int raised = std::fetestexcept(FE_ALL_EXCEPT);
    unsigned flags = ((raised & FE_INVALID) ? kInvalid : 0U) | ((raised & FE_DIVBYZERO) ? kDivideByZero : 0U) |
                     ((raised & FE_OVERFLOW) ? kOverflow : 0U) | ((raised & FE_UNDERFLOW) ? kUnderflow : 0U) |
                     ((raised & FE_INEXACT) ? kInexact : 0U);
#if defined(BRIMVALE_TEST_FLAGS_IN_FPSR)
    std::fenv_t environment;
    std::fegetenv(&environment);
    flags |= (environment.__fpsr & kFpsrInputDenormal) ? kDenormal : 0U;
#endif
    return flags;
}

inline void SetRaisedFpFlags(unsigned flags) {
    std::feclearexcept(FE_ALL_EXCEPT);
    const int raise = ((flags & kInvalid) ? FE_INVALID : 0) | ((flags & kDivideByZero) ? FE_DIVBYZERO : 0) |
                      ((flags & kOverflow) ? FE_OVERFLOW : 0) | ((flags & kUnderflow) ? FE_UNDERFLOW : 0) |
                      ((flags & kInexact) ? FE_INEXACT : 0);
    // Every exception is masked in a ScopedFpMode, so this only sets flags.
    if (raise != 0) {
        std::feraiseexcept(raise);
    }
#if defined(BRIMVALE_TEST_FLAGS_IN_FPSR)
    std::fenv_t environment;
    std::fegetenv(&environment);
    environment.__fpsr = (environment.__fpsr & ~kFpsrInputDenormal) | ((flags & kDenormal) ? kFpsrInputDenormal : 0U);
    std::fesetenv(&environment);
#endif
}

// aarch64 flushes results and inputs under one bit; elsewhere only the
// rounding direction can be chosen portably.
inline std::vector<FpMode> FpModesHere() {
    std::vector<FpMode> modes;
    for (int rounding : {FE_TONEAREST, FE_DOWNWARD, FE_UPWARD, FE_TOWARDZERO}) {
        modes.push_back({rounding, false, false});
#if defined(BRIMVALE_TEST_FLAGS_IN_FPSR)
        modes.push_back({rounding, true, true});
#endif
    }
    return modes;
}

class ScopedFpMode {
public:
    explicit ScopedFpMode(const FpMode& mode) {
        std::fegetenv(&saved_);
        std::fenv_t environment;
        std::feholdexcept(&environment);  // every exception masked, flags cleared
        std::fesetround(mode.rounding);
#if defined(BRIMVALE_TEST_FLAGS_IN_FPSR)
        std::fegetenv(&environment);
        environment.__fpcr = mode.flush_results ? (environment.__fpcr | kFpcrFlushToZero)
                                                : (environment.__fpcr & ~kFpcrFlushToZero);
        environment.__fpsr = 0;
        std::fesetenv(&environment);
#endif
    }
    ~ScopedFpMode() { std::fesetenv(&saved_); }
    ScopedFpMode(const ScopedFpMode&) = delete;
    ScopedFpMode& operator=(const ScopedFpMode&) = delete;

private:
    std::fenv_t saved_;
};

#endif

template <typename Query, typename... Args>
FlaggedAnswer RunWithFlags(unsigned preset, Query query, Args... args) {
    SetRaisedFpFlags(preset);
    const bool answer = query(args...);
    return FlaggedAnswer{answer, RaisedFpFlags()};
}

}  // namespace brimvale_test
