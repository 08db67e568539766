/* A Windows host as hosts are written: loads Brimvale.dll with LoadLibrary
 * and resolves each entry point twice, by name and by its export ordinal.
 * Both must give the same function and the same answers, and the answers
 * must be the known ones. */
#include <windows.h>

#include <stdio.h>
#include <string.h>

#include "brimvale.h"


static int failures = 0;

static void Expect(int condition, const char* what) {
    if (!condition) {
        fprintf(stderr, "FAILED: %s\n", what);
        ++failures;
    }
}

static TriVertex Vertex(float x, float y, float z) {
    TriVertex v;
    memset(&v, 0, sizeof v);
    v.x = x;
    v.y = y;
    v.z = z;
    return v;
}

/* Each entry point as resolved by name and as resolved by ordinal. */
static struct {
    BrimvaleCheckTriTriCollisionFn tri_tri[2];
    BrimvaleCheckTriPointCollisionFn tri_point[2];
    BrimvaleCheckTriTriArrayCollisionFn tri_strip[2];
    BrimvaleCheckTriPointArrayCollisionFn tri_points[2];
} entry;

/* Converts through void (*)(void): a FARPROC cast straight to another
 * function pointer type draws a warning. */
#define RESOLVE(slot, name, ordinal)                                                         \
    do {                                                                                     \
        FARPROC by_name = GetProcAddress(module, name);                                      \
        FARPROC by_ordinal = GetProcAddress(module, MAKEINTRESOURCEA(ordinal));              \
        Expect(by_name != NULL, name " resolves by name");                                   \
        Expect(by_ordinal != NULL, name " resolves as ordinal " #ordinal);                   \
        Expect(by_name == by_ordinal, name " is the same function by name and by ordinal");  \
        entry.slot[0] = (__typeof__(entry.slot[0]))(void (*)(void))by_name;                   \
        entry.slot[1] = (__typeof__(entry.slot[1]))(void (*)(void))by_ordinal;                \
    } while (0)

/* Asks through both resolutions; they must agree. */
#define ASK(slot, ...) Ask(entry.slot[0](__VA_ARGS__), entry.slot[1](__VA_ARGS__), #slot)

static bool Ask(bool by_name, bool by_ordinal, const char* query) {
    if (by_name != by_ordinal) {
        fprintf(stderr, "FAILED: %s answers differently by name and by ordinal\n", query);
        ++failures;
    }
    return by_ordinal;
}

int main(void) {
    HMODULE module = LoadLibraryA("Brimvale.dll");
    if (module == NULL) {
        fprintf(stderr, "FAILED: LoadLibrary(\"Brimvale.dll\"): error %lu\n", GetLastError());
        return 1;
    }
    RESOLVE(tri_tri, "CheckTriTriCollision", 1);
    RESOLVE(tri_point, "CheckTriPointCollision", 2);
    RESOLVE(tri_strip, "CheckTriTriArrayCollision", 3);
    RESOLVE(tri_points, "CheckTriPointArrayCollision", 4);
    Expect(GetProcAddress(module, MAKEINTRESOURCEA(5)) == NULL, "there is no ordinal 5");
    Expect(GetProcAddress(module, MAKEINTRESOURCEA(0)) == NULL, "there is no ordinal 0");
    if (failures != 0) {
        return 1;
    }

    /* The plane y = 2, and subjects on it, above it and through it. */
    Tri floor2;
    floor2.v0 = Vertex(0, 2, 0);
    floor2.v1 = Vertex(1, 2, 0);
    floor2.v2 = Vertex(0, 2, 1);
    Tri crossing;
    crossing.v0 = Vertex(0, 1, 0);
    crossing.v1 = Vertex(0, 3, 0);
    crossing.v2 = Vertex(1, 3, 0);
    Tri above;
    above.v0 = Vertex(0, 3, 0);
    above.v1 = Vertex(0, 4, 0);
    above.v2 = Vertex(1, 4, 0);
    const TriVertex strip[5] = {Vertex(0, 3, 0), Vertex(0, 4, 0), Vertex(1, 4, 0), Vertex(1, 5, 0), Vertex(2, 1, 0)};
    const Vec3 points[3] = {{5, 3, 5}, {6, 4, 6}, {5, 2, 5}};

    Expect(ASK(tri_tri, &floor2, &crossing), "CheckTriTriCollision: a crossing triangle collides");
    Expect(!ASK(tri_tri, &floor2, &above), "CheckTriTriCollision: a triangle above does not");
    Expect(ASK(tri_point, &floor2, 5, 2, 5), "CheckTriPointCollision: a point on the plane collides");
    Expect(!ASK(tri_point, &floor2, 5, 3, 5), "CheckTriPointCollision: a point above does not");
    Expect(!ASK(tri_strip, &floor2, strip, 1), "CheckTriTriArrayCollision: a strip above does not collide");
    Expect(ASK(tri_strip, &floor2, strip, 2), "CheckTriTriArrayCollision: its third triangle crosses");
    Expect(!ASK(tri_points, &floor2, points, 2), "CheckTriPointArrayCollision: points above do not collide");
    Expect(ASK(tri_points, &floor2, points, 3), "CheckTriPointArrayCollision: the third point is on the plane");

    Expect(FreeLibrary(module) != 0, "FreeLibrary succeeds");
    if (failures != 0) {
        return 1;
    }
    printf("dll host: all four entry points resolved by name and by ordinal and answered correctly\n");
    return 0;
}
