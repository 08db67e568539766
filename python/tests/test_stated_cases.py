"""The documented outcomes, asked through the package's module-level queries."""

import numpy as np
import pytest

import brimvale

Y2 = [(0, 2, 0), (1, 2, 0), (0, 2, 1)]  # plane y = 2
DEGENERATE = [(0, 0, 0), (1, 1, 1), (2, 2, 2)]
SLOPED = [(1, 2, 3), (4, 6, 5), (2, 7, 1)]


@pytest.mark.parametrize("reference, point, on_plane", [
    (Y2, (5, 2, -7), True),           # outside the edges, on the plane
    (Y2, (0, 2.0001, 0), False),      # no tolerance
    (DEGENERATE, (3, -1, 8), True),   # a not-a-number plane hits every point
    (SLOPED, (1, 2, 3), True),        # the unrounded offset puts v0 on the plane
    (SLOPED, (4, 6, 5), False),
    (SLOPED, (2, 7, 1), False),
])
def test_tri_point(reference, point, on_plane):
    assert brimvale.tri_point(reference, point) is on_plane


@pytest.mark.parametrize("reference, points, hit", [
    (Y2, [(0, 0, 0), (3, 2, 3), (0, 5, 0)], True),
    (Y2, [(0, 0, 0)], False),
    (Y2, [(5, 2, -7)], True),
    (DEGENERATE, [(3, -1, 8)], True),
    (DEGENERATE, np.empty((0, 3)), False),  # nothing to scan, whatever the plane
    (SLOPED, [(1, 2, 3)], False),     # the offset rounded to float32 misses v0
    (SLOPED, [(4, 6, 5), (2, 7, 1)], False),
])
def test_points(reference, points, hit):
    assert brimvale.points(reference, points) is hit


@pytest.mark.parametrize("reference, second, crosses", [
    (Y2, [(0, 3, 0), (0, 1, 0), (1, 3, 0)], True),        # t = 0.5
    (Y2, [(0, 3, 0), (1, 3, 0), (0, 4, 0)], False),       # wholly above
    (Y2, [(0, 2, 0), (1, 3, 0), (0, 3, 0)], True),        # P on the plane, t = 1
    (Y2, [(1, 3, 0), (0, 2, 0), (0, 3, 0)], True),        # Q on the plane, t = 0
    (Y2, [(50, 1, 50), (50, 3, 50), (51, 3, 50)], True),  # far from the triangle
    (Y2, [(0, 2, 0), (5, 2, 0), (0, 2, 5)], False),       # coplanar
    (Y2, Y2, False),
    ([(2, 0, 0), (3, 3, 2), (2, 4, 5)], [(2, 0, 0), (3, 3, 2), (2, 4, 5)], True),
    ([(1, 4, 5), (4, -2, 5), (2, -2, -2)], [(1, 4, 5), (4, -2, 5), (2, -2, -2)], True),
    (Y2, [(0, 2, 0), (5, 2, 0), (0, 7, 0)], True),        # first edge in the plane
    ([(0, 3, 0), (0, 1, 0), (1, 3, 0)], Y2, True),        # arguments swapped
    ([(0, 3, 10), (0, 1, 10), (1, 3, 10)], Y2, False),
    (DEGENERATE, [(0, 3, 0), (0, 1, 0), (1, 3, 0)], False),
])
def test_tri_tri(reference, second, crosses):
    assert brimvale.tri_tri(reference, second) is crosses


STRIP = [(0, 3, 0), (1, 3, 0), (0, 4, 0), (1, 4, 0), (0, 1, 0)]  # only triangle 2 crosses
# Edge direction decides: the first edge's t lands just above 1, or at 1 when
# the last two vertices are swapped.
NEAR_PLANE = [(0, 0, 0), (1, 0, 0), (0, 1, 1)]
NEAR_STRIP = [(0, 1, 1 + 2**-23), (-1e9, -1e9, 0), (-1e9, -1e9, 1e9)]
NEAR_STRIP_SWAPPED = [NEAR_STRIP[0], NEAR_STRIP[2], NEAR_STRIP[1]]


@pytest.mark.parametrize("reference, vertices, crosses", [
    (Y2, STRIP, True),
    (Y2, STRIP[:4], False),
    (Y2, STRIP[:3], False),
    (DEGENERATE, STRIP, False),
    (NEAR_PLANE, NEAR_STRIP, False),
    (NEAR_PLANE, NEAR_STRIP_SWAPPED, True),
])
def test_strip(reference, vertices, crosses):
    assert brimvale.strip(reference, vertices) is crosses
    if len(vertices) == 3:
        assert brimvale.tri_tri(reference, vertices) is crosses
