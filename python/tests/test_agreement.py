"""The package answers exactly as the module called by hand, on random inputs."""

import ctypes

import numpy as np
import pytest

SPECIAL = np.array([np.nan, -np.nan, np.inf, -np.inf, 0.0, -0.0, 1e-45, -1e-45, 1.1754942e-38,
                    3.4028235e38, -3.4028235e38, 1.0, -1.0, 2.0], dtype=np.float32)


def random_values(rng, shape):
    """float32 values: small integers (so points land on planes and edges end
    on them), special values, and raw bit patterns."""
    grid = rng.integers(-3, 4, size=shape).astype(np.float32)
    special = rng.choice(SPECIAL, size=shape)
    bits = rng.integers(0, 2**32, size=shape, dtype=np.uint64).astype(np.uint32).view(np.float32)
    kind = rng.choice(3, size=shape, p=[0.9, 0.05, 0.05])
    return np.where(kind == 0, grid, np.where(kind == 1, special, bits))


def widened(array):
    """The same values as float64; signalling NaNs come out quiet, the same to the module."""
    with np.errstate(invalid="ignore"):
        return array.astype(np.float64)


def random_records(rng, count):
    """count 24-byte vertex records as (count, 6) float32, host bytes random too."""
    records = rng.integers(0, 2**32, size=(count, 6), dtype=np.uint64).astype(np.uint32)
    records = records.view(np.float32)
    records[:, :3] = random_values(rng, (count, 3))
    return records


@pytest.fixture(scope="module")
def cases():
    rng = np.random.default_rng(20261224)
    return [(random_records(rng, 3), random_records(rng, int(rng.integers(3, 40))),
             random_values(rng, (int(rng.integers(0, 40)), 3)))
            for _ in range(3000)]


def test_triangles_agree(library, direct, cases):
    answers = []
    for reference, vertices, _ in cases:
        second = vertices[:3]
        expected = direct.CheckTriTriCollision(reference.ctypes.data, second.ctypes.data)
        assert library.tri_tri(reference, second) is expected
        assert library.tri_tri(reference[:, :3], widened(second[:, :3])) is expected
        answers.append(expected)
    assert 0.2 < np.mean(answers) < 0.8  # both answers well represented


def test_strips_agree(library, direct, cases):
    answers = []
    for reference, vertices, _ in cases:
        expected = direct.CheckTriTriArrayCollision(reference.ctypes.data, vertices.ctypes.data,
                                                    len(vertices) - 3)
        assert library.strip(reference, vertices) is expected
        assert library.strip(reference[:, :3], vertices[:, :3]) is expected
        answers.append(expected)
    assert 0.2 < np.mean(answers) < 0.8


def test_points_agree(library, direct, cases):
    answers = []
    for reference, _, points in cases:
        expected = direct.CheckTriPointArrayCollision(reference.ctypes.data, points.ctypes.data,
                                                      len(points))
        assert library.points(reference, points) is expected
        assert library.points(reference, widened(points)) is expected
        answers.append(expected)
        for point in points[:2]:
            x, y, z = (ctypes.c_float(float(value)) for value in point)
            assert library.tri_point(reference, point) is direct.CheckTriPointCollision(
                reference.ctypes.data, x, y, z)
    assert 0.2 < np.mean(answers) < 0.8
