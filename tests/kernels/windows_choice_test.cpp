// The Windows DLL has no loader-time choice: each long array query asks the
// OS which features the CPU has and runs the kernel those allow. Here the
// choice is asked as the entry points ask it and compared with the OS's own
// answers; the kernel chosen is printed, so a run under Wine (which reports
// AVX2 but not AVX-512F on CPUs with both) shows it.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "queries/kernel_choice.h"

namespace {

TEST(WindowsKernelChoice, FollowsTheFeaturesTheOsReports) {
    std::string expected = "sse2";
    if (IsProcessorFeaturePresent(PF_AVX512F_INSTRUCTIONS_AVAILABLE)) {
        expected = "avx512f";
    } else if (IsProcessorFeaturePresent(PF_AVX2_INSTRUCTIONS_AVAILABLE)) {
        expected = "avx2";
    } else if (IsProcessorFeaturePresent(PF_AVX_INSTRUCTIONS_AVAILABLE)) {
        expected = "avx128";
    }
    const brimvale::KernelChoice chosen = brimvale::ChooseKernelByOsFeatures();
    EXPECT_EQ(chosen.name, expected);
    std::printf("Windows chose the %s kernel (AVX-512F %s, AVX2 %s)\n", chosen.name,
                IsProcessorFeaturePresent(PF_AVX512F_INSTRUCTIONS_AVAILABLE) ? "reported" : "not reported",
                IsProcessorFeaturePresent(PF_AVX2_INSTRUCTIONS_AVAILABLE) ? "reported" : "not reported");
}

}  // namespace
