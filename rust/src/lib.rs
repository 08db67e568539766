//! Safe Rust calls into Brimvale, the module that answers whether a
//! triangle, a strip of triangles, a point or an array of points touches
//! the infinite plane of a reference triangle.
//!
//! The crate's version follows the library's, 1.1.0. It calls only the four
//! entry points, which every 1.x module exports (the major version is the
//! ABI). Nothing here computes geometry: every answer is the module's own.
//!
//! The functions work out each count from a slice's length, so no call can
//! read past a slice: a strip of N vertices is passed as N − 3, points as
//! their number. Slices longer than an `i32` count allows are scanned in
//! consecutive calls that give the answer one call would.
//!
//! ```no_run
//! use brimvale::{Tri, TriVertex, Vec3};
//!
//! // Three points of the plane y = 2.
//! let ground = Tri::new(
//!     TriVertex::new(0.0, 2.0, 0.0),
//!     TriVertex::new(1.0, 2.0, 0.0),
//!     TriVertex::new(0.0, 2.0, 1.0),
//! );
//! assert!(brimvale::tri_point_collision(&ground, 5.0, 2.0, -7.0));
//! assert!(brimvale::tri_points_collision(&ground, &[Vec3::new(0.0, 0.0, 0.0), Vec3::new(3.0, 2.0, 3.0)]));
//! let strip = [(0.0, 3.0), (1.0, 3.0), (0.0, 1.0)].map(|(x, y)| TriVertex::new(x, y, 0.0));
//! assert_eq!(brimvale::tri_strip_collision(&ground, &strip), Ok(true));
//! ```
//!
//! The raw entry points are in [`sys`].

use std::error::Error;
use std::fmt;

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
/// as many records as its count says, unchecked; the safe functions of the
/// crate compute the counts.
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

/// A strip of fewer than 3 vertices, which holds no triangle.
#[derive(Clone, Copy, Debug, PartialEq, Eq)]
pub struct StripTooShort {
    /// The number of vertices given.
    pub vertices: usize,
}

impl fmt::Display for StripTooShort {
    fn fmt(&self, f: &mut fmt::Formatter<'_>) -> fmt::Result {
        write!(f, "a strip needs at least 3 vertices, got {}", self.vertices)
    }
}

impl Error for StripTooShort {}

/// The most points one call scans: the module's loop runs while i < count,
/// so every i32 count ends.
const POINTS_PER_CALL: usize = i32::MAX as usize;

/// The most strip triangles one call scans. Its count is the triangles
/// less one, and the loop runs while i <= count, which never ends at
/// i32::MAX: so at most i32::MAX − 1 as count, i32::MAX triangles.
const STRIP_TRIANGLES_PER_CALL: usize = i32::MAX as usize;

// The largest pieces' counts must be ones the module's loops end on.
const _: () = assert!(POINTS_PER_CALL <= i32::MAX as usize);
const _: () = assert!(STRIP_TRIANGLES_PER_CALL - 1 < i32::MAX as usize);

/// True when an edge of `second` crosses the plane of `reference` or ends
/// on it. The edges are tested as (v0, v1), (v1, v2), (v2, v0), in that
/// direction: rounding can make the direction matter for an end point on
/// the plane.
pub fn tri_tri_collision(reference: &Tri, second: &Tri) -> bool {
    // SAFETY: both are whole records, and the module only reads them.
    unsafe { sys::CheckTriTriCollision(reference, second) }
}

/// True when the point (x, y, z) lies exactly on the plane of `reference`.
/// The plane's offset enters unrounded here, so this can disagree with
/// [`tri_points_collision`] on the same point.
pub fn tri_point_collision(reference: &Tri, x: f32, y: f32, z: f32) -> bool {
    // SAFETY: the module reads the reference record only.
    unsafe { sys::CheckTriPointCollision(reference, x, y, z) }
}

/// True when an edge of one of the strip's triangles crosses the plane of
/// `reference` or ends on it. N vertices make the N − 2 triangles
/// (i, i + 1, i + 2), all with the edge order of [`tri_tri_collision`] (no
/// winding alternation). Fewer than 3 vertices are refused.
pub fn tri_strip_collision(reference: &Tri, strip: &[TriVertex]) -> Result<bool, StripTooShort> {
    strip_in_pieces(reference, strip, STRIP_TRIANGLES_PER_CALL)
}

/// True when one of `points` lies exactly on the plane of `reference` (its
/// offset rounded to binary32). The scan stops at the first hit; no points
/// give false.
pub fn tri_points_collision(reference: &Tri, points: &[Vec3]) -> bool {
    points_in_pieces(reference, points, POINTS_PER_CALL)
}

/// One call for a strip of 3 to STRIP_TRIANGLES_PER_CALL + 2 vertices.
fn strip_call(reference: &Tri, strip: &[TriVertex]) -> bool {
    debug_assert!((3..=STRIP_TRIANGLES_PER_CALL + 2).contains(&strip.len()));
    // The count is inclusive: triangles 0 to N − 3 of N vertices.
    let count = (strip.len() - 3) as i32;
    // SAFETY: the module reads count + 3 = strip.len() vertices.
    unsafe { sys::CheckTriTriArrayCollision(reference, strip.as_ptr(), count) }
}

/// The strip in calls of at most `triangles_per_call` triangles. Each piece
/// starts where the one before left off and holds the 2 vertices after its
/// last triangle, which the next piece's first triangle shares.
fn strip_in_pieces(reference: &Tri, strip: &[TriVertex], triangles_per_call: usize) -> Result<bool, StripTooShort> {
    if strip.len() < 3 {
        return Err(StripTooShort { vertices: strip.len() });
    }
    let triangles = strip.len() - 2;
    Ok((0..triangles).step_by(triangles_per_call).any(|first| {
        let end = first + triangles_per_call.min(triangles - first) + 2;
        strip_call(reference, &strip[first..end])
    }))
}

/// The points in calls of at most `points_per_call` points, stopping at the
/// first that hits.
fn points_in_pieces(reference: &Tri, points: &[Vec3], points_per_call: usize) -> bool {
    points.chunks(points_per_call).any(|piece| {
        debug_assert!(piece.len() <= POINTS_PER_CALL);
        // SAFETY: the module reads at most count = piece.len() points.
        unsafe { sys::CheckTriPointArrayCollision(reference, piece.as_ptr(), piece.len() as i32) }
    })
}

#[cfg(test)]
mod tests {
    use super::*;

    fn ground() -> Tri {
        // The plane y = 2.
        Tri::new(TriVertex::new(0.0, 2.0, 0.0), TriVertex::new(1.0, 2.0, 0.0), TriVertex::new(0.0, 2.0, 1.0))
    }

    /// Strips of n vertices for every n from 3 to 9, each the first n of
    /// n + 1 vertices: above the plane before index `below`, under it from
    /// there on. Only the triangles holding both sides of the change hit,
    /// and when the change comes right after the strip only a read past its
    /// end would hit. Every piece size, from one triangle to more than the
    /// strip holds, must give the answer one call gives, and the right one.
    #[test]
    fn strips_in_pieces_answer_as_one_call() {
        let reference = ground();
        for n in 3..=9usize {
            for below in 0..=n {
                let vertices: Vec<TriVertex> =
                    (0..=n).map(|i| TriVertex::new(i as f32, if i < below { 3.0 } else { 1.0 }, 0.0)).collect();
                let strip = &vertices[..n];
                let expected = 0 < below && below < n;
                assert_eq!(strip_call(&reference, strip), expected, "one call, n = {}, below from {}", n, below);
                for per_call in 1..=n {
                    assert_eq!(
                        strip_in_pieces(&reference, strip, per_call),
                        Ok(expected),
                        "n = {}, below from {}, {} triangles per call",
                        n,
                        below,
                        per_call
                    );
                }
            }
        }
    }

    /// Point arrays with a single point on the plane at each index, or none
    /// (the point after the array is on it, so a read past the end shows),
    /// in pieces of every size.
    #[test]
    fn points_in_pieces_answer_as_one_call() {
        let reference = ground();
        for n in 0..=9usize {
            for on_plane in 0..=n {
                let points: Vec<Vec3> =
                    (0..=n).map(|i| Vec3::new(i as f32, if i == on_plane { 2.0 } else { 3.0 }, 0.0)).collect();
                let array = &points[..n];
                let expected = on_plane < n;
                for per_call in 1..=n + 1 {
                    assert_eq!(
                        points_in_pieces(&reference, array, per_call),
                        expected,
                        "n = {}, on the plane at {}, {} points per call",
                        n,
                        on_plane,
                        per_call
                    );
                }
            }
        }
    }

    /// Short strips are refused before any piece is made, whatever the size
    /// of the pieces.
    #[test]
    fn strips_in_pieces_refuse_fewer_than_three_vertices() {
        let vertices = [TriVertex::new(0.0, 1.0, 0.0); 3];
        for n in 0..3 {
            for per_call in [1, STRIP_TRIANGLES_PER_CALL] {
                assert_eq!(strip_in_pieces(&ground(), &vertices[..n], per_call), Err(StripTooShort { vertices: n }));
            }
        }
    }
}
