/* A host built against Brimvale, installed or from its sources: links the
 * module, calls each entry point once on a triangle whose answers are
 * known, and says so. */
#include <stdio.h>
#include <string.h>

#include <brimvale.h>

static TriVertex Vertex(float x, float y, float z) {
    TriVertex v;
    memset(&v, 0, sizeof v);
    v.x = x;
    v.y = y;
    v.z = z;
    return v;
}

int main(void) {
    /* The plane y = 2. */
    Tri floor2;
    floor2.v0 = Vertex(0, 2, 0);
    floor2.v1 = Vertex(1, 2, 0);
    floor2.v2 = Vertex(0, 2, 1);
    /* Crosses the plane; and the same triangle lifted clear above it. */
    Tri crossing;
    crossing.v0 = Vertex(0, 1, 0);
    crossing.v1 = Vertex(0, 3, 0);
    crossing.v2 = Vertex(1, 3, 0);
    const TriVertex above[4] = {Vertex(0, 3, 0), Vertex(0, 4, 0), Vertex(1, 4, 0), Vertex(1, 5, 0)};
    const Vec3 points[2] = {{5, 3, 5}, {5, 2, 5}};

    const int right = CheckTriTriCollision(&floor2, &crossing) &&
                      CheckTriPointCollision(&floor2, 5, 2, 5) &&
                      !CheckTriPointCollision(&floor2, 5, 3, 5) &&
                      !CheckTriTriArrayCollision(&floor2, above, 1) &&
                      CheckTriPointArrayCollision(&floor2, points, 2) &&
                      !CheckTriPointArrayCollision(&floor2, points, 1);
    if (!right) {
        fprintf(stderr, "consumer: the installed Brimvale gave a wrong answer\n");
        return 1;
    }
    printf("consumer: Brimvale answered correctly\n");
    return 0;
}
