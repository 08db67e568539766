"""Wrong shapes and short strips are refused; no call reads past an array."""

import numpy as np
import pytest

import brimvale

Y2 = [(0, 2, 0), (1, 2, 0), (0, 2, 1)]
DEGENERATE = [(0, 0, 0), (1, 1, 1), (2, 2, 2)]  # not-a-number plane: strips read to the end
NAN = float("nan")
INF = float("inf")


@pytest.mark.parametrize("vertices", [
    np.zeros((0, 3)), np.zeros((1, 3)), np.zeros((2, 3), np.float32),
    np.zeros((2, 6), np.float32), np.zeros(2, brimvale.TRI_VERTEX),
])
def test_strip_of_fewer_than_three_vertices_is_refused(library, record, vertices):
    calls = record("_strip")
    with pytest.raises(ValueError, match="at least 3 vertices"):
        library.strip(Y2, vertices)
    assert calls.calls == []


WRONG_LAYOUT = [
    np.zeros(4, [("x", "f4"), ("y", "f4"), ("z", "f4")]),                  # 12-byte records
    np.zeros(4, [("x", "f8"), ("y", "f8"), ("z", "f8")]),                  # 24 bytes, float64
    np.zeros(4, [("y", "f4"), ("x", "f4"), ("z", "f4"), ("h", "V12")]),    # fields out of place
    np.zeros(4, [("x", ">f4" if np.little_endian else "<f4"), ("y", "f4"), ("z", "f4"),
                 ("h", "V12")]),                                           # foreign byte order
    np.zeros((2, 2), brimvale.TRI_VERTEX),                                 # not 1-D
]


@pytest.mark.parametrize("call, argument", [
    ("points", np.zeros(3)),
    ("points", np.zeros((4, 2))),
    ("points", np.zeros((4, 4))),
    ("points", np.zeros((4, 3, 1))),
    ("points", np.zeros(4, brimvale.TRI_VERTEX)),
    ("strip", np.zeros(9)),
    ("strip", np.zeros((4, 4))),
    ("strip", np.zeros((4, 3, 2))),
    *(("strip", layout) for layout in WRONG_LAYOUT),
    ("tri_tri", np.zeros((2, 3))),
    ("tri_tri", np.zeros((4, 3))),
    ("tri_tri", np.zeros(9)),
    ("tri_tri", np.zeros(4, brimvale.TRI_VERTEX)),
    ("tri_point", (1, 2)),
    ("tri_point", np.zeros((1, 3))),
])
def test_wrong_shapes_are_refused(library, call, argument):
    # The faulty argument goes second; a well-formed one in its place succeeds.
    with pytest.raises(ValueError):
        getattr(library, call)(Y2, argument)


@pytest.mark.parametrize("reference", [np.zeros((3, 2)), np.zeros(4, brimvale.TRI_VERTEX)])
def test_wrong_reference_is_refused(library, reference):
    with pytest.raises(ValueError, match="reference"):
        library.points(reference, np.zeros((1, 3)))


@pytest.mark.parametrize("count", [3, 4, 170, 171])
def test_strip_reads_end_exactly_at_the_array_end(library, guarded, count):
    buffer = guarded(count * 24)
    vertices = buffer.view(brimvale.TRI_VERTEX)
    vertices["x"], vertices["y"], vertices["z"] = 1, 3, 2
    assert library.strip(DEGENERATE, vertices) is False
    assert library.strip(DEGENERATE, buffer.view(np.float32).reshape(-1, 6)) is False


@pytest.mark.parametrize("count", [1, 2, 341, 342])
def test_points_read_end_exactly_at_the_array_end(library, guarded, count):
    points = guarded(count * 12).view(np.float32).reshape(-1, 3)
    points[:] = 5  # off the plane y = 2
    assert library.points(Y2, points) is False


@pytest.mark.parametrize("reference, points, hit", [
    (Y2, [(NAN, 0, 0)], True),                  # a not-a-number distance counts as zero
    (Y2, [(0, INF, 0)], False),
    (Y2, [(INF, 2, 0)], True),                  # 0 * inf is not a number
    ([(0, NAN, 0), (1, 2, 0), (0, 2, 1)], [(9, 9, 9)], True),
    ([(0, INF, 0), (1, 2, 0), (0, 2, 1)], [(9, 9, 9)], True),
])
def test_non_finite_points_pass_through(library, reference, points, hit):
    assert library.points(reference, points) is hit
    assert library.tri_point(reference, points[0]) is hit


@pytest.mark.parametrize("reference, vertices, crosses", [
    (Y2, [(NAN, NAN, NAN)] * 3, False),
    (Y2, [(0, 3, 0), (0, NAN, 0), (1, 1, 0)], True),  # edges through NaN skipped, third crosses
    (Y2, [(0, INF, 0), (0, 0, 0), (1, 0, 0)], True),
    ([(0, NAN, 0), (1, 2, 0), (0, 2, 1)], [(0, 3, 0), (0, 1, 0), (1, 3, 0)], False),
])
def test_non_finite_triangles_pass_through(library, reference, vertices, crosses):
    assert library.strip(reference, vertices) is crosses
    assert library.tri_tri(reference, vertices) is crosses
