// The golden corpus file, shared by the tool that writes it and the test
// that checks every build against it.
//
// Text, one case per line after the header line "brimvale-golden-corpus 1":
//
//   <query> <expected 0|1> <count> <label> : <binary32 bit patterns, hex>
//
// Queries: TT (CheckTriTriCollision: reference, second triangle),
// TP (CheckTriPointCollision: reference, x y z), TS (CheckTriTriArrayCollision:
// reference, then the strip's positions), PA (CheckTriPointArrayCollision:
// reference, then the points). The count is the int32 count argument; TT and
// TP ignore it. Floats are written as bit patterns so that NaN payloads, -0
// and subnormals survive exactly. Lines starting with '#' are comments.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace golden {

inline constexpr const char* kHeader = "brimvale-golden-corpus 1";

struct Case {
    std::string query;   // TT, TP, TS or PA
    bool expected = false;
    int32_t count = 0;
    std::string label;   // what the case is about, for failure messages
    std::vector<float> values;
};

}  // namespace golden
