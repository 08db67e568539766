// An independent model of Brimvale's arithmetic, written step by step so the
// library can be checked against it bit for bit. Deliberately plain and slow:
// every binary32 value is stored through a volatile float, and the file is
// built without optimisation.
#pragma once

#include <cstdint>

#include "brimvale.h"

namespace model {

// The reference plane: binary32 normal components, binary64 offset.
struct ModelPlane {
    float nx;
    float ny;
    float nz;
    double offset;
};

ModelPlane ModelComputeTriPlane(const Tri& tri);

bool ModelCheckTriTriCollision(const Tri* reference, const Tri* second);
bool ModelCheckTriPointCollision(const Tri* reference, float x, float y, float z);
bool ModelCheckTriTriArrayCollision(const Tri* reference, const TriVertex* strip, int32_t count);
bool ModelCheckTriPointArrayCollision(const Tri* reference, const Vec3* points, int32_t count);

}  // namespace model
