/* A host with records of its own called Vec3, TriVertex and Tri: with
 * BRIMVALE_PREFIXED_NAMES_ONLY the header adds only prefixed names, so both
 * sets live side by side. Strict C99, warnings as errors. */
typedef struct Vec3 { double x, y, z; } Vec3;
typedef struct TriVertex { int id; } TriVertex;
typedef struct Tri { Vec3 corners[3]; } Tri;

#define BRIMVALE_PREFIXED_NAMES_ONLY
#include "brimvale.h"

bool brimvale_prefixed_names_check(const Tri* own, const BrimvaleTri* reference, const BrimvaleVec3* points) {
    const struct BrimvaleTriVertex* first = &reference->v0;
    return own->corners[0].x == 0 && CheckTriPointCollision(reference, first->x, first->y, first->z) &&
           CheckTriPointArrayCollision(reference, points, 1);
}
