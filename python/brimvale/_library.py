"""The four queries bound to one loaded module."""

import ctypes

from . import _records
from ._loader import load_module

# The point scan runs while i < count, so any int32 count is safe.
POINT_COUNT_LIMIT = 2**31 - 1
# The strip scan runs while i <= count, which never ends at the largest
# int32; one less is the largest count that ends.
STRIP_COUNT_LIMIT = 2**31 - 2

_POINT_RECORD_BYTES = 12
_VERTEX_RECORD_BYTES = 24


def _address(array):
    return array.ctypes.data


class Library:
    """The Brimvale queries of one loaded module.

    ``Library()`` finds the module as the package does for its module-level
    functions; ``Library(path)`` loads exactly the file given. Every query
    returns the module's own answer: nothing here computes geometry.
    """

    def __init__(self, path=None):
        cdll, self.path = load_module(path)
        pointer, count, value = ctypes.c_void_p, ctypes.c_int32, ctypes.c_float
        self._tri_tri = self._bind(cdll.CheckTriTriCollision, pointer, pointer)
        self._tri_point = self._bind(cdll.CheckTriPointCollision, pointer, value, value, value)
        self._strip = self._bind(cdll.CheckTriTriArrayCollision, pointer, pointer, count)
        self._points = self._bind(cdll.CheckTriPointArrayCollision, pointer, pointer, count)

    @staticmethod
    def _bind(function, *argtypes):
        function.argtypes = argtypes
        function.restype = ctypes.c_bool
        return function

    def __repr__(self):
        return f"brimvale.Library({self.path!r})"

    def tri_tri(self, reference, second):
        """True when an edge of ``second`` crosses the plane of ``reference`` or ends on it.

        Both triangles take any form ``Library.strip`` accepts for 3 vertices:
        a (3, 3) array-like of the positions of v0, v1, v2, or 24-byte vertex
        records. The edges are tested as (v0, v1), (v1, v2), (v2, v0).
        """
        reference = _records.triangle(reference, "reference")
        second = _records.triangle(second, "second")
        return self._tri_tri(_address(reference), _address(second))

    def tri_point(self, reference, point):
        """True when ``point`` (x, y, z, rounded to float32) lies exactly on the plane of ``reference``.

        The plane's offset enters unrounded here, so this can disagree with
        ``points`` for the same point.
        """
        reference = _records.triangle(reference, "reference")
        xyz = _records.point(point, "point")
        # Bytes, not Python floats, so a NaN reaches the module as it was.
        x, y, z = (ctypes.c_float.from_buffer_copy(xyz, 4 * i) for i in range(3))
        return self._tri_point(_address(reference), x, y, z)

    def points(self, reference, points):
        """True when one of the (N, 3) ``points`` lies exactly on the plane of ``reference``.

        A C-contiguous float32 array is passed as it is; any other array-like
        is converted to one once. The scan stops at the first hit; N = 0
        gives False. More than 2**31 - 1 points are scanned in consecutive
        calls, stopping at the first that hits.
        """
        # The arrays stay bound to names until the calls return: an address
        # alone does not keep its buffer alive.
        reference = _records.triangle(reference, "reference")
        points = _records.point_records(points, "points")
        reference_at, start, total = _address(reference), _address(points), points.shape[0]
        for first in range(0, total, POINT_COUNT_LIMIT):
            count = min(POINT_COUNT_LIMIT, total - first)
            if self._points(reference_at, start + first * _POINT_RECORD_BYTES, count):
                return True
        return False

    def strip(self, reference, vertices):
        """True when an edge of a triangle of the strip crosses the plane of ``reference`` or ends on it.

        N vertices make the N - 2 triangles (i, i + 1, i + 2); fewer than 3
        raise ValueError. ``vertices`` is an (N, 3) array-like of positions,
        converted once into 24-byte records, or, passed as it is when
        C-contiguous, an (N, 6) float32 array or a structured TRI_VERTEX
        array in which only the first 12 bytes of each record are read.
        Strips of more than 2**31 - 1 triangles are scanned in consecutive
        calls that overlap by two vertices, stopping at the first that hits.
        """
        reference = _records.triangle(reference, "reference")
        records, total = _records.vertex_records(vertices, "vertices")
        if total < 3:
            raise ValueError(f"vertices: a strip needs at least 3 vertices, got {total}")
        reference_at, start, triangles = _address(reference), _address(records), total - 2
        chunk = STRIP_COUNT_LIMIT + 1
        for first in range(0, triangles, chunk):
            # The module's count is inclusive: it tests triangles 0 to count.
            count = min(chunk, triangles - first) - 1
            if self._strip(reference_at, start + first * _VERTEX_RECORD_BYTES, count):
                return True
        return False
