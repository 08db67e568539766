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
 * Records need no alignment: an array or a triangle may start at any byte,
 * as in packed vertex data.
 *
 * The records are also named BrimvaleVec3, BrimvaleTriVertex and BrimvaleTri.
 * A host whose own code has a Vec3, TriVertex or Tri defines
 * BRIMVALE_PREFIXED_NAMES_ONLY before including this header and gets only
 * the prefixed names (and the struct tags BrimvaleVec3, ...); the types and
 * the functions are the same either way.
 */
#ifndef BRIMVALE_H
#define BRIMVALE_H

/* This header's release; the major version is the ABI. */
#define BRIMVALE_VERSION_MAJOR 1
#define BRIMVALE_VERSION_MINOR 1
#define BRIMVALE_VERSION_PATCH 0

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

/* The struct tags: the short names by default, the prefixed ones when the
 * host asks for prefixed names only. */
#ifdef BRIMVALE_PREFIXED_NAMES_ONLY
#  define BRIMVALE_RECORD_TAG(name) Brimvale##name
#else
#  define BRIMVALE_RECORD_TAG(name) name
#endif

/* A point or a direction: 12 bytes, packed. */
typedef struct BRIMVALE_RECORD_TAG(Vec3) {
    float x;
    float y;
    float z;
} BrimvaleVec3;

/* One vertex as the host stores it: a position and 12 bytes of the host's
 * own, 24 bytes in all. The library never reads or writes host_data. */
typedef struct BRIMVALE_RECORD_TAG(TriVertex) {
    float x;
    float y;
    float z;
    unsigned char host_data[12];
} BrimvaleTriVertex;

/* A triangle: three vertex records back to back, 72 bytes. */
typedef struct BRIMVALE_RECORD_TAG(Tri) {
    BrimvaleTriVertex v0;
    BrimvaleTriVertex v1;
    BrimvaleTriVertex v2;
} BrimvaleTri;
#undef BRIMVALE_RECORD_TAG

#ifndef BRIMVALE_PREFIXED_NAMES_ONLY
typedef BrimvaleVec3 Vec3;
typedef BrimvaleTriVertex TriVertex;
typedef BrimvaleTri Tri;
#endif

/* True when an edge of `second` crosses the plane of `reference` or ends on
 * it. Edges are tested as (v0, v1), (v1, v2), (v2, v0), in that direction:
 * rounding can make the direction matter for an end point on the plane. */
BRIMVALE_API bool CheckTriTriCollision(const BrimvaleTri* reference, const BrimvaleTri* second);

/* True when the point (x, y, z) lies exactly on the plane of `reference`.
 * The plane's offset enters in binary64, unrounded, so this can disagree
 * with CheckTriPointArrayCollision on the same point. */
BRIMVALE_API bool CheckTriPointCollision(const BrimvaleTri* reference, float x, float y, float z);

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
BRIMVALE_API bool CheckTriTriArrayCollision(const BrimvaleTri* reference, const BrimvaleTriVertex* strip,
                                           int32_t count);

/* True when one of points[0] to points[count - 1] lies exactly on the plane
 * of `reference` (offset rounded to binary32). The scan stops at the first
 * hit: no answer depends on a point after it. A count of zero or less reads
 * nothing and gives false. Absorbs floating-point traps, and nothing else,
 * as CheckTriTriArrayCollision does. */
BRIMVALE_API bool CheckTriPointArrayCollision(const BrimvaleTri* reference, const BrimvaleVec3* points,
                                             int32_t count);

/* The types of the four entry points, for a host that resolves them at run
 * time (dlsym, GetProcAddress) rather than linking to the module. */
typedef bool (*BrimvaleCheckTriTriCollisionFn)(const BrimvaleTri* reference, const BrimvaleTri* second);
typedef bool (*BrimvaleCheckTriPointCollisionFn)(const BrimvaleTri* reference, float x, float y, float z);
typedef bool (*BrimvaleCheckTriTriArrayCollisionFn)(const BrimvaleTri* reference, const BrimvaleTriVertex* strip,
                                                    int32_t count);
typedef bool (*BrimvaleCheckTriPointArrayCollisionFn)(const BrimvaleTri* reference, const BrimvaleVec3* points,
                                                      int32_t count);

#ifdef __cplusplus
}
#endif

/* The byte layouts hosts rely on. */
#ifdef __cplusplus
#  define BRIMVALE_LAYOUT_CHECK(name, condition) static_assert(condition, #name)
#else
#  define BRIMVALE_LAYOUT_CHECK(name, condition) typedef char brimvale_layout_##name[(condition) ? 1 : -1]
#endif
BRIMVALE_LAYOUT_CHECK(vec3_size, sizeof(BrimvaleVec3) == 12);
BRIMVALE_LAYOUT_CHECK(vec3_y, offsetof(BrimvaleVec3, y) == 4);
BRIMVALE_LAYOUT_CHECK(vec3_z, offsetof(BrimvaleVec3, z) == 8);
BRIMVALE_LAYOUT_CHECK(vertex_size, sizeof(BrimvaleTriVertex) == 24);
BRIMVALE_LAYOUT_CHECK(vertex_y, offsetof(BrimvaleTriVertex, y) == 4);
BRIMVALE_LAYOUT_CHECK(vertex_z, offsetof(BrimvaleTriVertex, z) == 8);
BRIMVALE_LAYOUT_CHECK(vertex_host_data, offsetof(BrimvaleTriVertex, host_data) == 12);
BRIMVALE_LAYOUT_CHECK(tri_size, sizeof(BrimvaleTri) == 72);
BRIMVALE_LAYOUT_CHECK(tri_v1, offsetof(BrimvaleTri, v1) == 24);
BRIMVALE_LAYOUT_CHECK(tri_v2, offsetof(BrimvaleTri, v2) == 48);
BRIMVALE_LAYOUT_CHECK(bool_size, sizeof(bool) == 1);
#undef BRIMVALE_LAYOUT_CHECK

#endif /* BRIMVALE_H */
