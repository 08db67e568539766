// The array queries the entry points run: each resolves to the one built
// with the fastest kernel this CPU supports, all of which give the scalar
// kernel's answers.
#pragma once

#include <cstdint>

#include "brimvale.h"

namespace brimvale {

bool QueryPoints(const Tri* reference, const Vec3* points, int32_t count);
bool QueryStrip(const Tri* reference, const TriVertex* strip, int32_t count);

}  // namespace brimvale
