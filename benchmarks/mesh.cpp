/*
 * Reads a triangle mesh from an OFF file and lays it out as the arrays the short-call benchmarks
 * index. Build runs the steps in order: ReadOff fills an indexed Mesh, its faces are expanded to
 * standalone triangles, Stripify chains them into strips of vertex indices, and AddPlanes derives
 * reference triangles from the bounding box. MeshShortCalls does this once and hands every caller
 * the same result, or the same failure message.
 */
#include "mesh.h"

#include <array>
#include <cmath>
#include <fstream>
#include <map>
#include <random>
#include <utility>

namespace brimvale_bench {
namespace {

using Triangle = std::array<int32_t, 3>;

struct Mesh {
    std::vector<Vec3> vertices;
    std::vector<Triangle> triangles;
};

// An OFF file of triangles: "OFF", the counts, the vertices, then each face
// as "3 a b c". Any other polygon makes the file unreadable here.
bool ReadOff(const char* file, Mesh& mesh, std::string& why) {
    std::ifstream in(file);
    std::string magic;
    int64_t vertices = 0, faces = 0, edges = 0;
    // The edge count is read only to move past it; nothing uses it.
    if (!(in >> magic >> vertices >> faces >> edges) || magic != "OFF") {
        why = std::string(file) + " is missing or not an OFF file (install assimp-testmodels)";
        return false;
    }
    mesh.vertices.resize(static_cast<std::size_t>(vertices));
    for (Vec3& v : mesh.vertices) {
        in >> v.x >> v.y >> v.z;
    }
    mesh.triangles.resize(static_cast<std::size_t>(faces));
    for (Triangle& t : mesh.triangles) {
        int corners = 0;
        in >> corners >> t[0] >> t[1] >> t[2];
        if (corners != 3 || t[0] < 0 || t[1] < 0 || t[2] < 0 || t[0] >= vertices || t[1] >= vertices ||
            t[2] >= vertices) {
            // A bad face marks the stream as failed, so the one check after the loop catches it
            // together with short or malformed input. The index tests here are what lets later
            // code subscript the vertices unchecked.
            in.setstate(std::ios::failbit);
        }
    }
    if (!in) {
        why = std::string(file) + ": not a triangle mesh this reader understands";
        return false;
    }
    return true;
}

// Greedy stripification: each strip starts at a triangle not yet taken with
// the fewest free neighbours, turned so that its last edge leads on to one not taken, and grows
// across the edge of its last two vertices while a triangle there is free.
std::vector<std::vector<int32_t>> Stripify(const Mesh& mesh) {
    // Maps each edge to the triangles that have it. The key puts the smaller index first, so two
    // neighbours that walk their shared edge in opposite directions still meet under one key.
    std::map<std::pair<int32_t, int32_t>, std::vector<int32_t>> by_edge;
    auto edge = [](int32_t a, int32_t b) { return a < b ? std::pair{a, b} : std::pair{b, a}; };
    for (int32_t t = 0; t < static_cast<int32_t>(mesh.triangles.size()); ++t) {
        const Triangle& c = mesh.triangles[t];
        for (int e = 0; e < 3; ++e) {
            by_edge[edge(c[e], c[(e + 1) % 3])].push_back(t);
        }
    }
    std::vector<bool> taken(mesh.triangles.size(), false);
    auto free_beyond = [&](int32_t a, int32_t b) {
        for (int32_t t : by_edge[edge(a, b)]) {
            if (!taken[t]) {
                return t;
            }
        }
        return int32_t{-1};
    };
    auto free_neighbours = [&](int32_t t) {
        const Triangle& c = mesh.triangles[t];
        int free = 0;
        for (int e = 0; e < 3; ++e) {
            for (int32_t n : by_edge[edge(c[e], c[(e + 1) % 3])]) {
                // The triangle is listed under its own edges too and is still free here, hence n
                // != t.
                free += n != t && !taken[n] ? 1 : 0;
            }
        }
        return free;
    };
    std::vector<std::vector<int32_t>> strips;
    for (;;) {
        // Start where the free triangles are fewest, as stripifiers do, so
        // that no triangle is left stranded.
        int32_t start = -1;
        // Where at most two triangles share an edge a count is 3 at most, so 4 loses to the first
        // free triangle. The scan stops at 0, which cannot be beaten.
        int fewest = 4;
        for (int32_t t = 0; t < static_cast<int32_t>(mesh.triangles.size()) && fewest > 0; ++t) {
            if (!taken[t] && free_neighbours(t) < fewest) {
                start = t;
                fewest = free_neighbours(t);
            }
        }
        if (start < 0) {
            break;
        }
        // Marked before the search below, or free_beyond would return the start triangle as its
        // own neighbour.
        taken[start] = true;
        Triangle c = mesh.triangles[start];
        // Strips grow across c[1]-c[2], so the corners rotate until a free triangle lies beyond
        // that edge. If none does, three turns restore the original order and the strip stays a
        // single triangle.
        for (int turn = 0; turn < 3 && free_beyond(c[1], c[2]) < 0; ++turn) {
            c = Triangle{c[1], c[2], c[0]};
        }
        std::vector<int32_t> strip(c.begin(), c.end());
        // A strip of n vertices holds n - 2 triangles, so growth ends at 18 vertices for a limit
        // of 16.
        while (static_cast<int>(strip.size()) - 2 < kMaxStripTriangles) {
            const int32_t p = strip[strip.size() - 2], q = strip.back();
            const int32_t next = free_beyond(p, q);
            if (next < 0) {
                break;
            }
            taken[next] = true;
            const Triangle& n = mesh.triangles[next];
            // Appends the one corner not on the shared edge: with p = 1, q = 2 and the triangle
            // {2, 1, 3}, that is 3. The next edge to cross is then 2-3.
            strip.push_back(n[0] != p && n[0] != q ? n[0] : n[1] != p && n[1] != q ? n[1] : n[2]);
        }
        strips.push_back(std::move(strip));
    }
    return strips;
}

// Plane geometry is worked out in double and rounded to float only in CornerAt.
struct Vector {
    double x, y, z;
};
Vector operator+(Vector a, Vector b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
Vector operator-(Vector a, Vector b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
Vector operator*(double s, Vector a) { return {s * a.x, s * a.y, s * a.z}; }
Vector Cross(Vector a, Vector b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
Vector Unit(Vector a) { return (1 / std::sqrt(a.x * a.x + a.y * a.y + a.z * a.z)) * a; }

TriVertex CornerAt(Vector p) {
    return TriVertex{static_cast<float>(p.x), static_cast<float>(p.y), static_cast<float>(p.z), {}};
}

// A reference triangle on the plane through `at` with unit normal `n`,
// its sides as long as the box is wide.
Tri ReferenceThrough(Vector at, Vector n, double size) {
    // The axis must not be near parallel to n, or the cross product would be too short to
    // normalise well. When |n.x| is 0.5 or more, |n.y| is at most about 0.87, so the y axis
    // serves.
    const Vector across = std::fabs(n.x) < 0.5 ? Vector{1, 0, 0} : Vector{0, 1, 0};
    const Vector u = Unit(Cross(n, across));
    const Vector v = Cross(n, u);
    return Tri{CornerAt(at), CornerAt(at + size * u), CornerAt(at + size * v)};
}

// 64 planes through points inside the mesh's bounding box and 64 farther
// from its centre than its half-diagonal, with normals in every direction.
void AddPlanes(const Mesh& mesh, ShortCalls& calls) {
    // Starting from infinities lets the first vertex set both bounds.
    Vector lo{INFINITY, INFINITY, INFINITY}, hi{-INFINITY, -INFINITY, -INFINITY};
    for (const Vec3& v : mesh.vertices) {
        lo = {std::fmin(lo.x, v.x), std::fmin(lo.y, v.y), std::fmin(lo.z, v.z)};
        hi = {std::fmax(hi.x, v.x), std::fmax(hi.y, v.y), std::fmax(hi.z, v.z)};
    }
    const Vector centre = 0.5 * (lo + hi), extent = hi - lo;
    const double half_diagonal = 0.5 * std::sqrt(extent.x * extent.x + extent.y * extent.y + extent.z * extent.z);
    // A fixed seed gives the same planes in every run, so timings stay comparable.
    std::mt19937 bits(21);
    // In [-1, 1), the same on every standard library.
    auto uniform = [&] { return static_cast<double>(bits() >> 8) * 0x1p-23 - 1; };
    auto normal = [&] {
        Vector n{};
        // Draws shorter than 0.1 are rejected, which keeps Unit away from a division by almost
        // zero.
        do {
            n = {uniform(), uniform(), uniform()};
        } while (n.x * n.x + n.y * n.y + n.z * n.z < 0.01);
        return Unit(n);
    };
    for (int i = 0; i < 64; ++i) {
        // Each offset is at most a quarter of the extent either way, so the point falls in the
        // middle half of the box and the plane through it must cut the box.
        const Vector inside = centre + Vector{0.25 * uniform() * extent.x, 0.25 * uniform() * extent.y,
                                              0.25 * uniform() * extent.z};
        calls.cutting_planes.push_back(ReferenceThrough(inside, normal(), 2 * half_diagonal));
        const Vector n = normal();
        // The box fits in a sphere of radius half_diagonal about its centre. A plane 1.25 radii
        // away along its own normal therefore clears it by at least a quarter radius; n is used
        // for both the offset and the normal, which this depends on.
        calls.missing_planes.push_back(ReferenceThrough(centre + (1.25 * half_diagonal) * n, n, 2 * half_diagonal));
    }
}

bool Build(ShortCalls& calls, std::string& why) {
    Mesh mesh;
    if (!ReadOff(kMeshFile, mesh, why)) {
        return false;
    }
    calls.vertices = mesh.vertices;
    auto corner = [&](int32_t i) {
        const Vec3& v = mesh.vertices[static_cast<std::size_t>(i)];
        return TriVertex{v.x, v.y, v.z, {}};
    };
    for (const Triangle& t : mesh.triangles) {
        calls.triangles.push_back(Tri{corner(t[0]), corner(t[1]), corner(t[2])});
    }
    for (const std::vector<int32_t>& strip : Stripify(mesh)) {
        // Recorded before the vertices are appended, while the array's size is still this strip's
        // first index. A lone triangle has 3 vertices and count 0; a full strip has 18 and count
        // 15.
        calls.strips.push_back(MeshStrip{static_cast<int32_t>(calls.strip_vertices.size()),
                                         static_cast<int32_t>(strip.size()) - 3});
        for (int32_t i : strip) {
            calls.strip_vertices.push_back(corner(i));
        }
    }
    AddPlanes(mesh, calls);
    return true;
}

}  // namespace

const ShortCalls* MeshShortCalls(std::string& why) {
    // Kept beside the cached pointer because Build runs only once: later calls after a failure get
    // nullptr and the same message without a retry, and a success leaves `why` empty.
    static std::string failure;
    static const ShortCalls* const calls = [] {
        auto* built = new ShortCalls;
        if (Build(*built, failure)) {
            // Never freed, so references to its arrays stay valid for benchmarks that run long
            // after registration.
            return static_cast<const ShortCalls*>(built);
        }
        delete built;
        return static_cast<const ShortCalls*>(nullptr);
    }();
    why = failure;
    return calls;
}

}  // namespace brimvale_bench
