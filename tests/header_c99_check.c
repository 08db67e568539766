/* Compiled as strict C99 with warnings as errors: the public header must be
 * usable from plain C exactly as it ships. */
#include "brimvale.h"

/* The header's version is the CMake project's (passed in by the build). */
#if BRIMVALE_VERSION_MAJOR != PROJECT_VERSION_MAJOR || BRIMVALE_VERSION_MINOR != PROJECT_VERSION_MINOR || \
    BRIMVALE_VERSION_PATCH != PROJECT_VERSION_PATCH
#error "BRIMVALE_VERSION_* in brimvale.h differ from the project version in CMakeLists.txt"
#endif

bool brimvale_header_check(const Tri* reference, const Vec3* points, int32_t count) {
    return CheckTriPointArrayCollision(reference, points, count);
}

/* The prefixed names are the same types as the short ones: mixing them
 * needs no cast (an incompatible pointer would be an error here). */
bool brimvale_prefixed_alias_check(const Tri* reference, const TriVertex* strip, int32_t count) {
    const BrimvaleTri* prefixed_reference = reference;
    const BrimvaleTriVertex* prefixed_strip = strip;
    const struct Tri* tagged = prefixed_reference;
    return CheckTriTriArrayCollision(tagged, prefixed_strip, count);
}

/* The function-pointer types are those of the entry points: an assignment
 * of an incompatible function would be an error here. */
void brimvale_function_types_check(void) {
    BrimvaleCheckTriTriCollisionFn tri_tri = CheckTriTriCollision;
    BrimvaleCheckTriPointCollisionFn tri_point = CheckTriPointCollision;
    BrimvaleCheckTriTriArrayCollisionFn tri_strip = CheckTriTriArrayCollision;
    BrimvaleCheckTriPointArrayCollisionFn tri_points = CheckTriPointArrayCollision;
    (void)tri_tri;
    (void)tri_point;
    (void)tri_strip;
    (void)tri_points;
}
