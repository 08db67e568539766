// Tests run once per kernel in the library's list, named after the kernel
// (EveryKernel/Suite.Test/avx2); a kernel this CPU cannot run is reported
// skipped under its own name, never silently left out.
#pragma once

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "support/kernel_list.h"

namespace brimvale::testing {

class KernelTest : public ::testing::TestWithParam<Kernel> {
protected:
    void SetUp() override {
        if (!GetParam().runs_here) {
            GTEST_SKIP() << "kernel " << GetParam().name << " needs what this CPU or OS lacks";
        }
    }
};

inline void PrintTo(const Kernel& kernel, std::ostream* out) { *out << kernel.name; }

inline std::string KernelName(const ::testing::TestParamInfo<Kernel>& info) { return info.param.name; }

}  // namespace brimvale::testing

// Runs every TEST_P of `suite`, a KernelTest, for each kernel.
#define BRIMVALE_TEST_EVERY_KERNEL(suite)                                                          \
    INSTANTIATE_TEST_SUITE_P(EveryKernel, suite, ::testing::ValuesIn(::brimvale::testing::Kernels()), \
                             ::brimvale::testing::KernelName)
