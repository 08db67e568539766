// The checks of the CPU and the OS that the list of kernels names, and, on
// ELF platforms, the resolvers through which the loader binds each array
// query to the kernel chosen for this CPU. All of it runs while the loader
// relocates the module, before any sanitizer runtime is set up, so none of
// it may be instrumented. CPUID and XGETBV work alike in 32-bit and 64-bit
// mode; on 32-bit x86 __get_cpuid first checks that CPUID exists at all.
#include "queries/kernel_choice.h"

#if defined(__x86_64__) || defined(_M_X64) || defined(__i386__) || defined(_M_IX86)
#include <cpuid.h>
#endif

namespace brimvale {

#if defined(__x86_64__) || defined(_M_X64) || defined(__i386__) || defined(_M_IX86)

namespace {

// The state the OS saves and restores for each thread (XCR0's low half).
[[gnu::always_inline]] BRIMVALE_LOADER_TIME_CODE inline unsigned OsSavedState() {
    unsigned xcr0_low = 0;
    unsigned xcr0_high = 0;
    __asm__("xgetbv" : "=a"(xcr0_low), "=d"(xcr0_high) : "c"(0));
    return xcr0_low;
}

// The extended feature bits of CPUID leaf 7, in EBX; none where the leaf is missing.
[[gnu::always_inline]] BRIMVALE_LOADER_TIME_CODE inline unsigned ExtendedFeatures() {
    unsigned eax = 0;
    unsigned ebx = 0;
    unsigned ecx = 0;
    unsigned edx = 0;
    return __get_cpuid_count(7, 0, &eax, &ebx, &ecx, &edx) != 0 ? ebx : 0;
}

}  // namespace

BRIMVALE_LOADER_TIME_CODE
bool CpuSupportsAvx() {
    unsigned eax = 0;
    unsigned ebx = 0;
    unsigned ecx = 0;
    unsigned edx = 0;
    if (__get_cpuid(1, &eax, &ebx, &ecx, &edx) == 0) {
        return false;
    }
    const bool os_saves_registers = (ecx & bit_OSXSAVE) != 0;
    if (!os_saves_registers || (ecx & bit_AVX) == 0) {
        return false;
    }
    // XCR0 bits 1 and 2: the OS saves and restores the XMM and YMM state.
    return (OsSavedState() & 0x6U) == 0x6U;
}

BRIMVALE_LOADER_TIME_CODE
bool CpuSupportsAvx2() { return CpuSupportsAvx() && (ExtendedFeatures() & bit_AVX2) != 0; }

BRIMVALE_LOADER_TIME_CODE
bool CpuSupportsAvx512F() {
    // XCR0 bits 5 to 7: the OS also saves the opmask registers and all 512
    // bits of all 32 vector registers.
    return CpuSupportsAvx() && (ExtendedFeatures() & bit_AVX512F) != 0 && (OsSavedState() & 0xe6U) == 0xe6U;
}

BRIMVALE_LOADER_TIME_CODE
bool CpuSupportsAvx512Dq() { return CpuSupportsAvx512F() && (ExtendedFeatures() & bit_AVX512DQ) != 0; }

BRIMVALE_LOADER_TIME_CODE
bool CpuRuns256BitWhole() {
    unsigned max_leaf = 0;
    unsigned vendor[3] = {0, 0, 0};
    if (__get_cpuid(0, &max_leaf, &vendor[0], &vendor[2], &vendor[1]) == 0) {
        return true;
    }
    const bool amd = vendor[0] == 0x68747541U && vendor[1] == 0x69746e65U && vendor[2] == 0x444d4163U;  // "AuthenticAMD"
    unsigned eax = 0;
    unsigned ebx = 0;
    unsigned ecx = 0;
    unsigned edx = 0;
    if (!amd || __get_cpuid(1, &eax, &ebx, &ecx, &edx) == 0) {
        return true;
    }
    const unsigned family = ((eax >> 8) & 0xfU) + ((eax >> 20) & 0xffU);
    const unsigned model = ((eax >> 4) & 0xfU) | ((eax >> 12) & 0xf0U);
    return !(family == 0x17 && model < 0x30);
}

#endif

#if defined(__ELF__)

// Unmangled names, so the ifunc attributes below can name them; hidden, so
// they are not exported.
extern "C" {
__attribute__((visibility("hidden"))) BRIMVALE_LOADER_TIME_CODE PointQuery brimvale_resolve_query_points() {
    return ChooseKernel().query_points;
}

__attribute__((visibility("hidden"))) BRIMVALE_LOADER_TIME_CODE StripQuery brimvale_resolve_query_strip() {
    return ChooseKernel().query_strip;
}
}

bool QueryPoints(const Tri* reference, const Vec3* points, int32_t count)
    __attribute__((ifunc("brimvale_resolve_query_points")));
bool QueryStrip(const Tri* reference, const TriVertex* strip, int32_t count)
    __attribute__((ifunc("brimvale_resolve_query_strip")));

#endif

}  // namespace brimvale
