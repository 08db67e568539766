/* Compiled as strict C99 with warnings as errors: the public header must be
 * usable from plain C exactly as it ships. */
#include "brimvale.h"

bool brimvale_header_check(const Tri* reference, const Vec3* points, int32_t count) {
    return CheckTriPointArrayCollision(reference, points, count);
}
