// The host's status flags after a NEON scan, exactly as the plain scan
// leaves them.
//
// The vector lanes raise nothing beyond inexact on ordinary data, but a few
// inputs make them raise what the plain scan would not: a signalling NaN or
// a subnormal under flush-to-zero in a record after the first hit (the lanes
// read whole blocks), a binary32 prefilter product that overflows or falls
// below the normal range where the binary64 one does not, and an infinity
// that a lane subtracts from itself. So the scan compares FPSR before and
// after; when the lanes raised a flag beyond inexact that the host had not
// raised, it puts FPSR back and answers with the plain scan, which leaves
// the true flags. The answer is the same either way; only the flags need
// the second pass, and only on such rare inputs.
#pragma once

#include <cstdint>

#include "queries/scan_plane.h"

namespace brimvale {
// Internal linkage, for the same reason as in scan_plane.h.
namespace {

// FPSR: invalid, divide by zero, overflow, underflow (bits 0-3), input
// denormal (bit 7) and saturation (bit 27); inexact (bit 4) may differ.
constexpr std::uint64_t kFlagsBeyondInexact = 0x0800008fU;

// The memory clobbers keep the scan's loads, and so all its arithmetic,
// between the two reads.
inline std::uint64_t StatusRegister() {
    std::uint64_t fpsr = 0;
    asm volatile("mrs %0, fpsr" : "=r"(fpsr) : : "memory");
    return fpsr;
}

inline void SetStatusRegister(std::uint64_t fpsr) { asm volatile("msr fpsr, %0" : : "r"(fpsr) : "memory"); }

// `lanes` must not be inlined here, so that none of its arithmetic can move
// outside the two reads.
template <typename Record>
inline bool AnswerLeavingPlainFlags(bool (*lanes)(const ScanPlane&, const Record*, int32_t),
                                    bool (*plain)(const ScanPlane&, const Record*, int32_t), const ScanPlane& plane,
                                    const Record* records, int32_t count) {
    const std::uint64_t before = StatusRegister();
    const bool answer = lanes(plane, records, count);
    if ((StatusRegister() & ~before & kFlagsBeyondInexact) == 0) {
        return answer;
    }
    SetStatusRegister(before);
    return plain(plane, records, count);
}

}  // namespace
}  // namespace brimvale
