//! The cases the README states for hosts, through the safe functions: each
//! count comes from a slice's length, so a wrong count reads the record
//! after the slice, and the slices below are followed by one that would
//! change the answer.

use brimvale::{tri_point_collision, tri_points_collision, tri_strip_collision, tri_tri_collision};
use brimvale::{StripTooShort, Tri, TriVertex, Vec3};

fn v(x: f32, y: f32, z: f32) -> TriVertex {
    TriVertex::new(x, y, z)
}

fn tri(points: [(f32, f32, f32); 3]) -> Tri {
    let [a, b, c] = points.map(|(x, y, z)| v(x, y, z));
    Tri::new(a, b, c)
}

/// Three points of the plane y = 2.
fn ground() -> Tri {
    tri([(0.0, 2.0, 0.0), (1.0, 2.0, 0.0), (0.0, 2.0, 1.0)])
}

/// A cross product of zero: the plane is not a number.
fn degenerate() -> Tri {
    tri([(0.0, 0.0, 0.0), (1.0, 1.0, 1.0), (2.0, 2.0, 2.0)])
}

#[test]
fn single_points_on_the_plane_y_2() {
    let cases = [((5.0, 2.0, -7.0), true), ((0.0, 2.0001, 0.0), false), ((5.0, 3.0, -7.0), false)];
    for ((x, y, z), expected) in cases {
        assert_eq!(tri_point_collision(&ground(), x, y, z), expected, "point ({}, {}, {})", x, y, z);
    }
}

#[test]
fn point_arrays_on_the_plane_y_2() {
    let points = [Vec3::new(0.0, 0.0, 0.0), Vec3::new(3.0, 2.0, 3.0), Vec3::new(0.0, 5.0, 0.0)];
    let cases: [(&str, &[Vec3], bool); 4] = [
        ("all three", &points, true),
        ("the first two", &points[..2], true),
        // The next point is on the plane: only an over-read would hit.
        ("the first alone", &points[..1], false),
        ("none", &points[..0], false),
    ];
    for (name, array, expected) in cases {
        assert_eq!(tri_points_collision(&ground(), array), expected, "{}", name);
    }
}

#[test]
fn strips_against_the_plane_y_2() {
    // Only the last triangle reaches below y = 2.
    let strip = [v(0.0, 3.0, 0.0), v(1.0, 3.0, 0.0), v(0.0, 4.0, 0.0), v(1.0, 4.0, 0.0), v(0.0, 1.0, 0.0)];
    let short = [v(0.0, 3.0, 0.0), v(1.0, 3.0, 0.0), v(0.0, 1.0, 0.0)];
    let cases: [(&str, &[TriVertex], bool); 4] = [
        ("all 5 vertices", &strip, true),
        // Two triangles above the plane, then the vertex that would hit.
        ("the first 4 vertices", &strip[..4], false),
        ("the first 3 vertices", &strip[..3], false),
        ("a 3-vertex strip crossing", &short, true),
    ];
    for (name, vertices, expected) in cases {
        assert_eq!(tri_strip_collision(&ground(), vertices), Ok(expected), "{}", name);
    }
}

#[test]
fn strips_of_fewer_than_3_vertices_are_refused() {
    // Every vertex on the plane side that would hit, had one been read.
    let vertices = [v(0.0, 1.0, 0.0), v(0.0, 3.0, 0.0), v(0.0, 1.0, 0.0)];
    for n in 0..3 {
        assert_eq!(tri_strip_collision(&ground(), &vertices[..n]), Err(StripTooShort { vertices: n }));
    }
}

/// A strip of 3 vertices is one triangle, with the edges tried in the order
/// and direction of the triangle query.
#[test]
fn three_vertex_strips_answer_as_the_triangle_query() {
    let cases = [
        ("crossing", [(0.0, 3.0, 0.0), (1.0, 3.0, 0.0), (0.0, 1.0, 0.0)], true),
        ("above", [(0.0, 3.0, 0.0), (1.0, 3.0, 0.0), (0.0, 4.0, 0.0)], false),
        ("below", [(0.0, 1.0, 0.0), (1.0, 0.0, 5.0), (0.0, -1.0, 0.0)], false),
        ("a vertex on the plane", [(0.0, 2.0, 0.0), (1.0, 3.0, 0.0), (0.0, 4.0, 0.0)], true),
    ];
    for (name, points, expected) in cases {
        let second = tri(points);
        // A fourth vertex under the plane: read, it would make a hit.
        let vertices = [second.v0, second.v1, second.v2, v(0.0, -5.0, 0.0)];
        assert_eq!(tri_tri_collision(&ground(), &second), expected, "{}", name);
        assert_eq!(tri_strip_collision(&ground(), &vertices[..3]), Ok(expected), "strip, {}", name);
    }
}

/// A degenerate reference: every point query says yes, every triangle query
/// no, whatever the subject.
#[test]
fn degenerate_reference_hits_every_point_and_no_triangle() {
    let reference = degenerate();
    let points =
        [Vec3::new(0.0, 0.0, 0.0), Vec3::new(1.0, 1.0, 1.0), Vec3::new(5.0, -3.0, 1e30), Vec3::new(-1e-30, 7.0, 0.5)];
    for point in points {
        assert!(tri_point_collision(&reference, point.x, point.y, point.z), "{:?}", point);
        assert!(tri_points_collision(&reference, &[point]), "{:?}", point);
    }
    let vertices =
        [v(0.0, 0.0, 0.0), v(3.0, -1.0, 0.0), v(0.0, 5.0, 2.0), v(-4.0, 0.0, 9.0), v(1.0, 1.0, 1.0), v(2.0, 2.0, 2.0)];
    for window in vertices.windows(3) {
        let second = Tri::new(window[0], window[1], window[2]);
        assert!(!tri_tri_collision(&reference, &second), "{:?}", window);
    }
    for n in 3..=vertices.len() {
        assert_eq!(tri_strip_collision(&reference, &vertices[..n]), Ok(false), "strip of {}", n);
    }
    assert!(!tri_tri_collision(&reference, &reference));
}
