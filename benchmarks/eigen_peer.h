// The peer a C++ user would reach for instead of the point scan.
#pragma once

#include <cstdint>

#include "brimvale.h"

namespace brimvale_bench {

// Eigen's float hyperplane through the reference triangle, built on every
// call as the library builds its plane; true at the first point whose
// signed distance is zero.
bool EigenPointArrayQuery(const Tri* reference, const Vec3* points, int32_t count);

}  // namespace brimvale_bench
