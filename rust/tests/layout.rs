//! The records' byte layouts, which must be the header's: the module reads
//! them through raw pointers.

use brimvale::{Tri, TriVertex, Vec3};
use std::mem::size_of;
use std::ptr::addr_of;

fn offset<T, F>(record: &T, field: *const F) -> usize {
    field as usize - record as *const T as usize
}

#[test]
fn sizes_match_the_header() {
    assert_eq!(size_of::<Vec3>(), 12);
    assert_eq!(size_of::<TriVertex>(), 24);
    assert_eq!(size_of::<Tri>(), 72);
}

#[test]
fn field_offsets_match_the_header() {
    let point = Vec3::default();
    let vertex = TriVertex::default();
    let triangle = Tri::default();
    let cases: [(&str, usize, usize); 10] = [
        ("Vec3.x", offset(&point, addr_of!(point.x)), 0),
        ("Vec3.y", offset(&point, addr_of!(point.y)), 4),
        ("Vec3.z", offset(&point, addr_of!(point.z)), 8),
        ("TriVertex.x", offset(&vertex, addr_of!(vertex.x)), 0),
        ("TriVertex.y", offset(&vertex, addr_of!(vertex.y)), 4),
        ("TriVertex.z", offset(&vertex, addr_of!(vertex.z)), 8),
        ("TriVertex.host_data", offset(&vertex, addr_of!(vertex.host_data)), 12),
        ("Tri.v0", offset(&triangle, addr_of!(triangle.v0)), 0),
        ("Tri.v1", offset(&triangle, addr_of!(triangle.v1)), 24),
        ("Tri.v2", offset(&triangle, addr_of!(triangle.v2)), 48),
    ];
    for (field, actual, expected) in cases {
        assert_eq!(actual, expected, "offset of {}", field);
    }
}
