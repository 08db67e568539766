//! Safe Rust calls into Brimvale, the module that answers whether a
//! triangle, a strip of triangles, a point or an array of points touches
//! the infinite plane of a reference triangle.
//!
//! The crate's version follows the library's, 1.1.0. It calls only the four
//! entry points, which every 1.x module exports (the major version is the
//! ABI). Nothing here computes geometry: every answer is the module's own.
//!
//! The raw entry points are in [`sys`].

/// A point or a direction: 12 bytes, the module's `Vec3`.
#[repr(C)]
#[derive(Clone, Copy, Debug, Default, PartialEq)]
pub struct Vec3 {
    pub x: f32,
    pub y: f32,
    pub z: f32,
}

impl Vec3 {
    pub const fn new(x: f32, y: f32, z: f32) -> Vec3 {
        Vec3 { x, y, z }
    }
}

/// One vertex as a host stores it: a position and 12 bytes of the host's
/// own, 24 bytes in all, the module's `TriVertex`. The module reads only the
/// position.
#[repr(C)]
#[derive(Clone, Copy, Debug, Default, PartialEq)]
pub struct TriVertex {
    pub x: f32,
    pub y: f32,
    pub z: f32,
    pub host_data: [u8; 12],
}

impl TriVertex {
    /// A vertex at (x, y, z) with its host bytes zero.
    pub const fn new(x: f32, y: f32, z: f32) -> TriVertex {
        TriVertex { x, y, z, host_data: [0; 12] }
    }
}

/// A triangle: three vertex records back to back, 72 bytes, the module's
/// `Tri`. As a reference it stands for its whole plane; its edges play no
/// part.
#[repr(C)]
#[derive(Clone, Copy, Debug, Default, PartialEq)]
pub struct Tri {
    pub v0: TriVertex,
    pub v1: TriVertex,
    pub v2: TriVertex,
}

impl Tri {
    pub const fn new(v0: TriVertex, v1: TriVertex, v2: TriVertex) -> Tri {
        Tri { v0, v1, v2 }
    }
}

/// The module's four entry points as the header declares them. Each reads
/// as many records as its count says, unchecked.
pub mod sys {
    use super::{Tri, TriVertex, Vec3};

    // Linked by build.rs (libBrimvale from BRIMVALE_LIB_DIR or pkg-config).
    extern "C" {
        /// True when an edge of `second`, tested as (v0, v1), (v1, v2),
        /// (v2, v0), crosses the plane of `reference` or ends on it.
        pub fn CheckTriTriCollision(reference: *const Tri, second: *const Tri) -> bool;

        /// True when (x, y, z) lies exactly on the plane of `reference`
        /// (its offset kept in binary64).
        pub fn CheckTriPointCollision(reference: *const Tri, x: f32, y: f32, z: f32) -> bool;

        /// True when an edge of one of the strip triangles 0 to `count`
        /// INCLUSIVE crosses the plane or ends on it; triangle i is
        /// strip[i], strip[i + 1], strip[i + 2]. `strip` must hold
        /// `count + 3` records: for N vertices pass N − 3. A negative count
        /// reads nothing and gives false.
        pub fn CheckTriTriArrayCollision(reference: *const Tri, strip: *const TriVertex, count: i32) -> bool;

        /// True when one of points[0] to points[count − 1] lies exactly on
        /// the plane (offset rounded to binary32). A count of zero or less
        /// reads nothing and gives false.
        pub fn CheckTriPointArrayCollision(reference: *const Tri, points: *const Vec3, count: i32) -> bool;
    }
}
