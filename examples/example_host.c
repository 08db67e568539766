/* An example host: loads Brimvale at run time by name, resolves its four
 * entry points and asks a few questions about a small scene.
 *
 * Usage: brimvale_example [path-to-module]
 * Without an argument the platform loader looks for the soname,
 * libBrimvale.so.1 (Brimvale.dll on Windows): a host that only loads the
 * module at run time needs the runtime file, not the development link
 * libBrimvale.so. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "brimvale.h"

/* The platform's loader, behind three calls. */
#if defined(_WIN32)
#include <windows.h>
#define DEFAULT_MODULE "Brimvale.dll"
static void *OpenModule(const char *name) { return (void *)LoadLibraryA(name); }
static void *FindSymbol(void *module, const char *name) {
    /* FARPROC to data pointer: a conversion Windows guarantees. */
    FARPROC symbol = GetProcAddress((HMODULE)module, name);
    void *address;
    /* Copying the pointer's bits avoids a function-to-object cast, and relies on both pointer
       kinds having the same size. */
    memcpy(&address, &symbol, sizeof address);
    return address;
}
static void CloseModule(void *module) { FreeLibrary((HMODULE)module); }
static const char *LoaderError(void) { return "LoadLibrary failed"; }
#else
#include <dlfcn.h>
#define DEFAULT_MODULE "libBrimvale.so.1"
/* RTLD_NOW binds every function the module needs during the load, so a missing one fails here
   rather than at the first query; RTLD_LOCAL keeps its symbols out of later lookups. */
static void *OpenModule(const char *name) { return dlopen(name, RTLD_NOW | RTLD_LOCAL); }
static void *FindSymbol(void *module, const char *name) { return dlsym(module, name); }
static void CloseModule(void *module) { dlclose(module); }
/* dlerror also clears the error it returns, so call this once per failure, before any other loader
   call. */
static const char *LoaderError(void) { return dlerror(); }
#endif


static TriVertex Vertex(float x, float y, float z) {
    TriVertex v;
    /* Clears host_data as well, so that no indeterminate bytes are copied along with the vertex. */
    memset(&v, 0, sizeof v);
    v.x = x;
    v.y = y;
    v.z = z;
    return v;
}

static Tri Triangle(TriVertex v0, TriVertex v1, TriVertex v2) {
    Tri t;
    t.v0 = v0;
    t.v1 = v1;
    t.v2 = v2;
    return t;
}

/* Never returns null: a missing symbol ends the process, which lets main call through the results
   unchecked. */
static void *Resolve(void *module, const char *name) {
    void *symbol = FindSymbol(module, name);
    if (symbol == NULL) {
        fprintf(stderr, "the module has no entry point %s\n", name);
        exit(EXIT_FAILURE);
    }
    return symbol;
}

static void Answer(const char *question, bool answer) {
    printf("%-66s %s\n", question, answer ? "yes" : "no");
}

int main(int argc, char **argv) {
    const char *module_name = argc > 1 ? argv[1] : DEFAULT_MODULE;
    void *module = OpenModule(module_name);
    if (module == NULL) {
        fprintf(stderr, "cannot load the Brimvale module: tried \"%s\": %s\n", module_name, LoaderError());
        return EXIT_FAILURE;
    }
    /* The cast through a union keeps ISO C quiet about object-to-function
     * pointer conversion; POSIX and Windows guarantee it works. */
    union { void *object; BrimvaleCheckTriTriCollisionFn fn; } tri_tri = { Resolve(module, "CheckTriTriCollision") };
    union { void *object; BrimvaleCheckTriPointCollisionFn fn; } tri_point = { Resolve(module, "CheckTriPointCollision") };
    union { void *object; BrimvaleCheckTriTriArrayCollisionFn fn; } tri_strip = { Resolve(module, "CheckTriTriArrayCollision") };
    union { void *object; BrimvaleCheckTriPointArrayCollisionFn fn; } tri_points = { Resolve(module, "CheckTriPointArrayCollision") };
    printf("Loaded %s; all four entry points resolved.\n\n", module_name);

    /* The floor: a triangle whose plane is y = 2. */
    const Tri floor = Triangle(Vertex(0, 2, 0), Vertex(1, 2, 0), Vertex(0, 2, 1));
    printf("Reference plane: y = 2, through (0,2,0) (1,2,0) (0,2,1)\n");

    const Tri crossing = Triangle(Vertex(0, 3, 0), Vertex(0, 1, 0), Vertex(1, 3, 0));
    Answer("triangle (0,3,0) (0,1,0) (1,3,0) crosses it?", tri_tri.fn(&floor, &crossing));
    const Tri above = Triangle(Vertex(0, 3, 0), Vertex(1, 3, 0), Vertex(0, 4, 0));
    Answer("triangle (0,3,0) (1,3,0) (0,4,0), wholly above, crosses it?", tri_tri.fn(&floor, &above));
    const Tri far_away = Triangle(Vertex(50, 1, 50), Vertex(50, 3, 50), Vertex(51, 3, 50));
    Answer("triangle far outside the floor's edges, crossing y = 2?", tri_tri.fn(&floor, &far_away));
    const Tri lying_in = Triangle(Vertex(0, 2, 0), Vertex(5, 2, 0), Vertex(0, 2, 5));
    Answer("triangle lying in the plane itself?", tri_tri.fn(&floor, &lying_in));

    const TriVertex strip[5] = {Vertex(0, 3, 0), Vertex(1, 3, 0), Vertex(0, 4, 0), Vertex(1, 4, 0),
                                Vertex(0, 1, 0)};
    printf("\nStrip of 5 vertices, 3 triangles (count 5 - 3 = 2 covers them all);\n"
           "only its last triangle dips below y = 2\n");
    Answer("strip, count 2 (triangles 0, 1 and 2), crosses it?", tri_strip.fn(&floor, strip, 2));
    Answer("strip, count 1 (triangles 0 and 1), crosses it?", tri_strip.fn(&floor, strip, 1));

    printf("\nPoints\n");
    Answer("point (5, 2, -7), outside the edges but on the plane?", tri_point.fn(&floor, 5.0f, 2.0f, -7.0f));
    Answer("point (0, 2.0001, 0), a hair above: on the plane?", tri_point.fn(&floor, 0.0f, 2.0001f, 0.0f));
    const Vec3 points[3] = {{0, 0, 0}, {3, 2, 3}, {0, 5, 0}};
    Answer("any of (0,0,0) (3,2,3) (0,5,0) on the plane?", tri_points.fn(&floor, points, 3));
    Answer("the first of them alone on the plane?", tri_points.fn(&floor, points, 1));

    const Tri degenerate = Triangle(Vertex(0, 0, 0), Vertex(1, 1, 1), Vertex(2, 2, 2));
    printf("\nDegenerate reference (0,0,0) (1,1,1) (2,2,2): its plane is not-a-number,\n"
           "so every point is on it and no triangle crosses it\n");
    Answer("point (7, 8, 9) on it?", tri_point.fn(&degenerate, 7.0f, 8.0f, 9.0f));
    Answer("the first triangle, which crosses the floor: crosses it?", tri_tri.fn(&degenerate, &crossing));

    CloseModule(module);
    return EXIT_SUCCESS;
}
