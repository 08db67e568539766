"""Arrays too long for one call are scanned in consecutive calls.

The limits are lowered here so that small arrays split; the answers must be
those of one call, and the calls must stop at the first that hits.
"""

import numpy as np
import pytest

from brimvale import _library

# The plane y = 2, as the three 24-byte records a direct call reads.
Y2 = np.zeros((3, 6), dtype=np.float32)
Y2[:, :3] = [(0, 2, 0), (1, 2, 0), (0, 2, 1)]


def random_positions(rng, count):
    """Positions mostly above the plane y = 2, now and then on or below it."""
    positions = rng.integers(-3, 4, size=(count, 3)).astype(np.float32)
    positions[:, 1] = rng.choice([3, 4, 5, 2, 1], size=count, p=[0.3, 0.3, 0.34, 0.03, 0.03])
    return positions


def check_calls(calls, base, record_bytes, starts, whole, hits, total):
    """The calls start a test at every record once, in order, up to the first hit.

    `starts(count)` is how many records a call of that count starts a test at;
    `hits[i]` says whether the test starting at record i hits on its own.
    """
    covered, answers, last = [], [], range(0)
    for (_, address, count), answer in calls:
        first = (address - base) // record_bytes
        last = range(first, first + starts(count))
        covered.extend(last)
        answers.append(answer)
    assert covered == list(range(len(covered)))
    assert not any(answers[:-1])
    if whole:
        assert answers[-1] and hits.index(True) in last
    else:
        assert len(covered) == total


@pytest.mark.parametrize("limit", [0, 1, 2, 5])
def test_long_strips_split_with_overlapping_vertices(library, direct, record, monkeypatch, limit):
    rng = np.random.default_rng(limit)
    for _ in range(300):
        vertices = np.zeros((int(rng.integers(3, 24)), 6), dtype=np.float32)
        vertices[:, :3] = random_positions(rng, len(vertices))
        triangles = len(vertices) - 2
        per_triangle = [direct.CheckTriTriArrayCollision(Y2.ctypes.data, row.ctypes.data, 0)
                        for row in vertices[:triangles]]
        whole = direct.CheckTriTriArrayCollision(Y2.ctypes.data, vertices.ctypes.data,
                                                 triangles - 1)

        with monkeypatch.context() as patch:
            patch.setattr(_library, "STRIP_COUNT_LIMIT", limit)
            calls = record("_strip")
            assert library.strip(Y2, vertices) is whole

        assert all(0 <= count <= limit for (_, _, count), _ in calls.calls)
        # A call tests triangles first to first + count, inclusive.
        check_calls(calls.calls, vertices.ctypes.data, 24, lambda count: count + 1,
                    whole, per_triangle, triangles)


@pytest.mark.parametrize("limit", [1, 2, 3, 7])
def test_long_point_arrays_split(library, direct, record, monkeypatch, limit):
    rng = np.random.default_rng(limit)
    for _ in range(300):
        points = random_positions(rng, int(rng.integers(0, 24)))
        on_plane = [direct.CheckTriPointArrayCollision(Y2.ctypes.data, row.ctypes.data, 1)
                    for row in points]
        whole = direct.CheckTriPointArrayCollision(Y2.ctypes.data, points.ctypes.data, len(points))

        with monkeypatch.context() as patch:
            patch.setattr(_library, "POINT_COUNT_LIMIT", limit)
            calls = record("_points")
            assert library.points(Y2, points) is whole

        assert all(1 <= count <= limit for (_, _, count), _ in calls.calls)
        check_calls(calls.calls, points.ctypes.data, 12, lambda count: count,
                    whole, on_plane, len(points))
