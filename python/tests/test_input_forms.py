"""Every accepted input form gives the answer of the module's own layout.

Inputs already in the module's layout must reach it without a copy (the
address passed is the array's own); all others are converted first.
"""

import numpy as np
import pytest

import brimvale

Y2 = np.array([(0, 2, 0), (1, 2, 0), (0, 2, 1)], dtype=np.float32)  # plane y = 2


def vertex_array(positions, dtype=brimvale.TRI_VERTEX, seed=0):
    """Structured records holding `positions`, their other bytes random."""
    records = np.frombuffer(np.random.default_rng(seed).bytes(len(positions) * dtype.itemsize),
                            dtype=dtype).copy()
    for axis, name in enumerate("xyz"):
        records[name] = positions[:, axis]
    return records


def six_columns(positions, seed=0):
    """(N, 6) float32 records, the host's three columns random."""
    records = np.random.default_rng(seed).standard_normal((len(positions), 6)).astype(np.float32)
    records[:, :3] = positions
    return records


HOST_DTYPE = np.dtype([("x", "f4"), ("y", "f4"), ("z", "f4"),
                       ("u", "f4"), ("v", "f4"), ("colour", "u4")])


def widened(array, columns):
    """A view of `array` inside a wider one, so its rows are strided."""
    wide = np.zeros((array.shape[0], columns), dtype=array.dtype)
    wide[:, :array.shape[1]] = array
    return wide[:, :array.shape[1]]


def every_other_row(array):
    doubled = np.repeat(array, 2, axis=0)
    return doubled[::2]


# The strip has its only crossing in its last triangle, so the whole strip
# must arrive intact for the answer to be True.
STRIP = np.array([(0, 3, 0), (1, 3, 0), (0, 4, 0), (1, 4, 0), (0, 1, 0)], dtype=np.float32)
POINTS = np.array([(0, 0, 0), (3, 5, 3), (1, 1, 1), (7, 2, 9)], dtype=np.float32)  # hit last

# (query, form, make, passed as it is)
ARRAY_FORMS = [
    ("strip", "structured", lambda: vertex_array(STRIP), True),
    ("strip", "host dtype", lambda: vertex_array(STRIP, HOST_DTYPE), True),
    ("strip", "six columns", lambda: six_columns(STRIP), True),
    ("strip", "read-only six columns",
     lambda: np.frombuffer(six_columns(STRIP).tobytes(), dtype=np.float32).reshape(-1, 6), True),
    ("strip", "float32 positions", lambda: STRIP, False),
    ("strip", "float64 positions", lambda: STRIP.astype(np.float64), False),
    ("strip", "int positions", lambda: STRIP.astype(np.int64), False),
    ("strip", "list", lambda: STRIP.tolist(), False),
    ("strip", "strided positions", lambda: widened(STRIP, 5), False),
    ("strip", "Fortran positions", lambda: np.asfortranarray(STRIP), False),
    ("strip", "strided six columns", lambda: every_other_row(six_columns(STRIP)), False),
    ("strip", "float64 six columns", lambda: six_columns(STRIP).astype(np.float64), False),
    ("strip", "strided structured", lambda: every_other_row(vertex_array(STRIP)), False),
    ("strip", "reversed structured", lambda: vertex_array(STRIP[::-1])[::-1], False),
    ("points", "float32", lambda: POINTS, True),
    ("points", "read-only float32",
     lambda: np.frombuffer(POINTS.tobytes(), dtype=np.float32).reshape(-1, 3), True),
    ("points", "float64", lambda: POINTS.astype(np.float64), False),
    ("points", "list", lambda: POINTS.tolist(), False),
    ("points", "strided rows", lambda: widened(POINTS, 4), False),
    ("points", "every other row", lambda: every_other_row(POINTS), False),
    ("points", "Fortran", lambda: np.asfortranarray(POINTS), False),
]
# The entry point each query calls and the count it must pass.
ENTRY_POINT = {"strip": ("_strip", len(STRIP) - 3), "points": ("_points", len(POINTS))}


@pytest.mark.parametrize("query, form, make, zero_copy", ARRAY_FORMS,
                         ids=[f"{query}: {form}" for query, form, _, _ in ARRAY_FORMS])
def test_array_forms(library, record, query, form, make, zero_copy):
    subject = make()
    attribute, count = ENTRY_POINT[query]
    calls = record(attribute)
    ask = getattr(library, query)
    assert ask(Y2, subject) is True  # found only in the last record
    assert ask(Y2, subject[:-1]) is False
    (_, address, passed), _ = calls.calls[0]
    assert passed == count
    # A list has no address of its own to compare with.
    if isinstance(subject, np.ndarray):
        assert (address == subject.ctypes.data) is zero_copy


def test_float64_points_are_rounded_to_float32_first(library):
    # 2 + 2**-30 is not a float32; rounded, it is 2 and on the plane.
    assert library.points(Y2, np.array([[0, 2 + 2**-30, 0]])) is True
    assert library.tri_point(Y2, (0, 2 + 2**-30, 0)) is True
    assert library.points(Y2, np.array([[0, 2 + 2**-22, 0]])) is False


TRIANGLE_FORMS = {
    "list": lambda t: t.tolist(),
    "float64": lambda t: t.astype(np.float64),
    "strided": lambda t: widened(t, 7),
    "structured": lambda t: vertex_array(t),
    "host dtype": lambda t: vertex_array(t, HOST_DTYPE),
    "six columns": lambda t: six_columns(t),
    "strided structured": lambda t: every_other_row(vertex_array(t)),
}
SECOND = np.array([(0, 3, 0), (0, 1, 0), (1, 3, 0)], dtype=np.float32)
ABOVE = np.array([(0, 3, 0), (1, 3, 0), (0, 4, 0)], dtype=np.float32)


@pytest.mark.parametrize("form", TRIANGLE_FORMS)
def test_triangle_forms(library, form):
    as_form = TRIANGLE_FORMS[form]
    assert library.tri_tri(as_form(Y2), as_form(SECOND)) is True
    assert library.tri_tri(as_form(Y2), as_form(ABOVE)) is False
    assert library.tri_point(as_form(Y2), (5, 2, -7)) is True
    assert library.points(as_form(Y2), POINTS) is True
    assert library.strip(as_form(Y2), STRIP) is True


# NumPy casts booleans and complex numbers to float32 (True is 1.0, an
# imaginary part is dropped), but neither is a coordinate: every argument
# refuses them, as arrays or as lists, before the module is called.
NOT_REAL = [
    ("bool array", lambda a: np.asarray(a) != 0, "bool"),
    ("list of bools", lambda a: (np.asarray(a) != 0).tolist(), "bool"),
    ("complex array", lambda a: np.asarray(a, dtype=np.complex64), "complex64"),
    ("list of complex", lambda a: np.asarray(a, dtype=complex).tolist(), "complex128"),
]
# (argument, the call with that argument made by `bad`)
EVERY_ARGUMENT = [
    ("points", lambda lib, bad: lib.points(Y2, bad(POINTS))),
    ("reference", lambda lib, bad: lib.points(bad(Y2), POINTS)),
    ("vertices", lambda lib, bad: lib.strip(Y2, bad(STRIP))),
    ("vertices", lambda lib, bad: lib.strip(Y2, bad(six_columns(STRIP)))),
    ("second", lambda lib, bad: lib.tri_tri(Y2, bad(SECOND))),
    ("point", lambda lib, bad: lib.tri_point(Y2, bad((5, 2, -7)))),
]


@pytest.mark.parametrize("kind, bad, dtype", NOT_REAL, ids=[kind for kind, _, _ in NOT_REAL])
@pytest.mark.parametrize("argument, call", EVERY_ARGUMENT,
                         ids=["points", "reference", "vertices", "six columns", "second", "point"])
def test_bool_and_complex_are_refused(library, record, kind, bad, dtype, argument, call):
    calls = [record(attribute) for attribute in ("_points", "_strip", "_tri_tri", "_tri_point")]
    with pytest.raises(ValueError, match=rf"^{argument}: .*dtype {dtype}$"):
        call(library, bad)
    assert all(recorder.calls == [] for recorder in calls)


# An empty sequence has no row length of its own: it is taken as the empty
# (0, 3) array, so each query answers as it does for that.
EMPTY = [
    ("points", "list", [], False),
    ("points", "tuple", (), False),
    ("points", "1-D array", np.array([]), False),
    ("points", "(0, 3) array", np.empty((0, 3)), False),
    ("strip", "list", [], "at least 3 vertices, got 0"),
    ("strip", "(0, 3) array", np.empty((0, 3)), "at least 3 vertices, got 0"),
]


@pytest.mark.parametrize("query, form, empty, outcome", EMPTY,
                         ids=[f"{query}: {form}" for query, form, _, _ in EMPTY])
def test_empty_sequences_are_empty_arrays_of_positions(library, query, form, empty, outcome):
    ask = getattr(library, query)
    if outcome is False:
        assert ask(Y2, empty) is False
    else:
        with pytest.raises(ValueError, match=outcome):
            ask(Y2, empty)
