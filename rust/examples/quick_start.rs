use brimvale::{Tri, TriVertex, Vec3};

fn main() {
    let v = TriVertex::new;
    let ground = Tri::new(v(0.0, 2.0, 0.0), v(1.0, 2.0, 0.0), v(0.0, 2.0, 1.0)); // the plane y = 2
    let points = [Vec3::new(0.0, 0.0, 0.0), Vec3::new(3.0, 2.0, 3.0)];
    let strip = [v(0.0, 3.0, 0.0), v(1.0, 3.0, 0.0), v(0.0, 4.0, 0.0), v(1.0, 4.0, 0.0), v(0.0, 1.0, 0.0)];

    println!("{}", brimvale::tri_point_collision(&ground, 5.0, 2.0, -7.0)); // true: on the plane
    println!("{}", brimvale::tri_points_collision(&ground, &points[..1])); // false: (0, 0, 0) is not
    println!("{:?}", brimvale::tri_strip_collision(&ground, &strip)); // Ok(true): the last triangle
    println!("{:?}", brimvale::tri_strip_collision(&ground, &strip[..2])); // Err: 2 vertices hold no triangle
}
