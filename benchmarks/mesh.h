// A real triangle mesh, read at run time from the Debian package that ships
// it, cut into the short calls hosts make: strips as a greedy stripifier
// makes them, short runs of its vertices, its triangles and vertices one at
// a time, against planes that cut it and planes that miss it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "brimvale.h"

namespace brimvale_bench {

// Wuson, from assimp-testmodels (BSD-3-clause, the ASSIMP Development
// Team): 3205 vertices, 3732 triangles. Read, never copied into this tree.
inline const char* const kMeshFile = "/usr/share/assimp/models/OFF/Wuson.off";

struct MeshStrip {
    int32_t first;  // into ShortCalls::strip_vertices
    int32_t count;  // as the strip query takes it: triangles - 1
};

struct ShortCalls {
    std::vector<Vec3> vertices;             // the mesh's, in its order
    std::vector<Tri> triangles;             // the mesh's, one Tri each
    std::vector<TriVertex> strip_vertices;  // every strip, back to back
    std::vector<MeshStrip> strips;
    std::vector<Tri> cutting_planes;  // references whose plane crosses the bounding box
    std::vector<Tri> missing_planes;  // references whose plane clears it
};

// Longest strip the stripifier makes, in triangles.
constexpr int kMaxStripTriangles = 16;

// The mesh's short calls, built once; nullptr with `why` set when the file
// is missing or unreadable.
const ShortCalls* MeshShortCalls(std::string& why);

}  // namespace brimvale_bench
