/*
 * Brimvale: exact collision tests against the infinite plane of a triangle.
 *
 * Every query names a reference triangle and one subject. The reference
 * triangle stands for its whole supporting plane; its edges play no part.
 *
 *   - A point collides when its signed distance from the plane evaluates to
 *     exactly zero (+0 or -0). There is no tolerance. A distance that is
 *     not-a-number counts as zero, so it is a hit.
 *   - A triangle collides when one of its edges crosses the plane or ends on
 *     it. An edge whose two end points project equally on the plane's normal
 *     never counts (nor does one with a not-a-number projection), so a
 *     triangle lying in the plane collides only where rounding separates the
 *     projections of its vertices.
 *
 * Arithmetic is IEEE 754: inputs and a few stored values are binary32,
 * everything else binary64, in a fixed order of evaluation, so every answer
 * is the same on every CPU. A degenerate reference triangle (its cross
 * product zero or infinite) gives a not-a-number plane: every point query
 * then reports a hit, every triangle query none.
 *
 * All functions are reentrant and thread-safe, keep no state, allocate
 * nothing, never write through their pointers and take the floating-point
 * environment as the caller leaves it (round to nearest, subnormals kept).
 * Pointers are not checked: the caller passes valid records, as many as each
 * query states it reads. Of a TriVertex only the 12 position bytes are read.
 */
#ifndef BRIMVALE_H
#define BRIMVALE_H

#include <stddef.h>
#include <stdint.h>
#ifndef __cplusplus
#include <stdbool.h>
#endif

#if defined(_WIN32)
#  if defined(BRIMVALE_BUILDING)
#    define BRIMVALE_API
#  else
#    define BRIMVALE_API __declspec(dllimport)
#  endif
#elif defined(__GNUC__)
#  define BRIMVALE_API __attribute__((visibility("default")))
#else
#  define BRIMVALE_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* A point or a direction: 12 bytes, packed. */
typedef struct Vec3 {
    float x;
    float y;
    float z;
} Vec3;

/* One vertex as the host stores it: a position and 12 bytes of the host's
 * own, 24 bytes in all. The library never reads or writes host_data. */
typedef struct TriVertex {
    float x;
    float y;
    float z;
    unsigned char host_data[12];
} TriVertex;

/* A triangle: three vertex records back to back, 72 bytes. */
typedef struct Tri {
    TriVertex v0;
    TriVertex v1;
    TriVertex v2;
} Tri;

/* True when an edge of `second` crosses the plane of `reference` or ends on
 * it. Edges are tested as (v0, v1), (v1, v2), (v2, v0), in that direction:
 * rounding can make the direction matter for an end point on the plane. */
BRIMVALE_API bool CheckTriTriCollision(const Tri* reference, const Tri* second);

/* True when the point (x, y, z) lies exactly on the plane of `reference`.
 * The plane's offset enters in binary64, unrounded, so this can disagree
 * with CheckTriPointArrayCollision on the same point. */
BRIMVALE_API bool CheckTriPointCollision(const Tri* reference, float x, float y, float z);

/* True when an edge of one of the strip triangles 0 to count INCLUSIVE
 * crosses the plane of `reference` or ends on it: count + 1 triangles,
 * triangle i being strip[i], strip[i + 1], strip[i + 2], all with the same
 * edge order and direction as CheckTriTriCollision (no winding alternation).
 * `strip` must hold count + 3 records; without a hit all of them are read.
 * A negative count reads nothing and gives false. A floating-point exception
 * the caller has unmasked, which would trap, is absorbed: the answer is
 * false, no signal is raised and the caller's floating-point environment is
 * left as it was. Nothing else is caught: a memory fault, a cancellation of
 * the thread or an exception the host throws from its own signal handler
 * passes through to the host, as through any C function. */
BRIMVALE_API bool CheckTriTriArrayCollision(const Tri* reference, const TriVertex* strip, int32_t count);

/* True when one of points[0] to points[count - 1] lies exactly on the plane
 * of `reference` (offset rounded to binary32). The scan stops at the first
 * hit: no answer depends on a point after it. A count of zero or less reads
 * nothing and gives false. Absorbs floating-point traps, and nothing else,
 * as CheckTriTriArrayCollision does. */
BRIMVALE_API bool CheckTriPointArrayCollision(const Tri* reference, const Vec3* points, int32_t count);

#ifdef __cplusplus
}
#endif

/* The byte layouts hosts rely on. */
#ifdef __cplusplus
#  define BRIMVALE_LAYOUT_CHECK(name, condition) static_assert(condition, #name)
#else
#  define BRIMVALE_LAYOUT_CHECK(name, condition) typedef char brimvale_layout_##name[(condition) ? 1 : -1]
#endif
BRIMVALE_LAYOUT_CHECK(vec3_size, sizeof(Vec3) == 12);
BRIMVALE_LAYOUT_CHECK(vec3_y, offsetof(Vec3, y) == 4);
BRIMVALE_LAYOUT_CHECK(vec3_z, offsetof(Vec3, z) == 8);
BRIMVALE_LAYOUT_CHECK(vertex_size, sizeof(TriVertex) == 24);
BRIMVALE_LAYOUT_CHECK(vertex_y, offsetof(TriVertex, y) == 4);
BRIMVALE_LAYOUT_CHECK(vertex_z, offsetof(TriVertex, z) == 8);
BRIMVALE_LAYOUT_CHECK(vertex_host_data, offsetof(TriVertex, host_data) == 12);
BRIMVALE_LAYOUT_CHECK(tri_size, sizeof(Tri) == 72);
BRIMVALE_LAYOUT_CHECK(tri_v1, offsetof(Tri, v1) == 24);
BRIMVALE_LAYOUT_CHECK(tri_v2, offsetof(Tri, v2) == 48);
BRIMVALE_LAYOUT_CHECK(bool_size, sizeof(bool) == 1);
#undef BRIMVALE_LAYOUT_CHECK

#endif /* BRIMVALE_H */
