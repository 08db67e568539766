"""NumPy views of the records the module reads.

Every function here returns a C-contiguous array whose own shape fixes how
many records the module may read, so a count derived from it can never reach
past the buffer. Inputs already in the module's layout are returned as they
are (zero-copy); anything else is converted in one copy.
"""

import numpy as np

#: One vertex as the module reads it: a float32 position and 12 bytes the
#: module never looks at, 24 bytes in all.
TRI_VERTEX = np.dtype([("x", "=f4"), ("y", "=f4"), ("z", "=f4"),
                       ("host_data", "u1", (12,))])

_FLOAT32 = np.dtype(np.float32)
_POSITION_FIELDS = (("x", 0), ("y", 4), ("z", 8))


def _has_vertex_layout(dtype):
    """True for any 24-byte record with native float32 x, y, z at offsets 0, 4, 8."""
    if dtype.fields is None or dtype.itemsize != TRI_VERTEX.itemsize:
        return False
    for name, offset in _POSITION_FIELDS:
        field = dtype.fields.get(name)
        if field is None or field[0] != _FLOAT32 or field[1] != offset:
            return False
    return True


def _numbers(values, what):
    """values as an array, refusing the dtypes whose float32 cast is no coordinate."""
    array = np.asarray(values)
    # NumPy would turn True into 1.0 and drop an imaginary part (warning at
    # most), so the module would answer for coordinates nobody gave.
    if array.dtype.kind in "bc":
        raise ValueError(f"{what}: coordinates must be real numbers, got dtype {array.dtype}")
    return array


def _rows(values, what):
    """Like _numbers, but an empty sequence is the empty (0, 3) array.

    np.asarray([]) has shape (0,), which says nothing of a row's length.
    """
    array = _numbers(values, what)
    if array.ndim == 1 and array.size == 0 and array.dtype.fields is None:
        return array.reshape(0, 3)
    return array


def vertex_records(vertices, what):
    """The vertices as a C-contiguous array of 24-byte records.

    Accepts an (N, 3) array-like of positions (converted into new records),
    or, zero-copy when C-contiguous, an (N, 6) float32 array or a 1-D
    structured array with the TRI_VERTEX layout. Returns the array and N.
    """
    array = _rows(vertices, what)
    if array.dtype.fields is not None:
        if array.ndim != 1 or not _has_vertex_layout(array.dtype):
            raise ValueError(
                f"{what}: a structured array must be 1-D with 24-byte records holding "
                f"native float32 fields x, y, z at offsets 0, 4, 8 (got shape "
                f"{array.shape}, dtype {array.dtype})")
        return np.ascontiguousarray(array), array.shape[0]
    if array.ndim == 2 and array.shape[1] == 6:
        return np.ascontiguousarray(array, dtype=_FLOAT32), array.shape[0]
    if array.ndim == 2 and array.shape[1] == 3:
        records = np.zeros((array.shape[0], 6), dtype=_FLOAT32)
        records[:, :3] = array
        return records, array.shape[0]
    raise ValueError(
        f"{what}: expected an (N, 3) array of positions, an (N, 6) float32 array "
        f"of 24-byte vertex records or a structured TRI_VERTEX array, got shape "
        f"{array.shape}")


def triangle(tri, what):
    """A triangle as three contiguous 24-byte records (72 bytes)."""
    records, count = vertex_records(tri, what)
    if count != 3:
        raise ValueError(f"{what}: a triangle has 3 vertices, got {count}")
    return records


def point_records(points, what):
    """The points as a C-contiguous (N, 3) float32 array (12-byte records)."""
    array = _rows(points, what)
    if array.dtype.fields is not None or array.ndim != 2 or array.shape[1] != 3:
        raise ValueError(
            f"{what}: expected an (N, 3) array of float32 positions, got shape "
            f"{array.shape}, dtype {array.dtype}")
    return np.ascontiguousarray(array, dtype=_FLOAT32)


def point(xyz, what):
    """One point as a float32 array of 3 values."""
    array = _numbers(xyz, what)
    if array.dtype.fields is not None or array.shape != (3,):
        raise ValueError(f"{what}: expected 3 coordinates, got shape {array.shape}")
    return np.ascontiguousarray(array, dtype=_FLOAT32)
