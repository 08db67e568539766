"""What the package adds to a direct ctypes call on 1 Mi records passed zero-copy.

Run pinned to one core, e.g.
    BRIMVALE_LIBRARY=build/default/src/libBrimvale.so.1 \
        taskset -c 3 /usr/bin/python3 python/benchmarks/zero_copy.py
Direct and package calls alternate within each repetition, so drift in the
machine's load affects both alike; the table shows median times and the
median of the per-repetition ratios.
"""

import argparse
import ctypes
import statistics
import time

import numpy as np

import brimvale

RECORDS = 1 << 20


def bind(library_path):
    cdll = ctypes.CDLL(library_path)
    pointer, count = ctypes.c_void_p, ctypes.c_int32
    for function in (cdll.CheckTriTriArrayCollision, cdll.CheckTriPointArrayCollision):
        function.argtypes = (pointer, pointer, count)
        function.restype = ctypes.c_bool
    return cdll


def seconds_per_call(call, calls):
    start = time.perf_counter()
    for _ in range(calls):
        call()
    return (time.perf_counter() - start) / calls


def measure(cases, repetitions, calls):
    rows = []
    for name, direct, package in cases:
        assert direct() is package() is False  # a miss: the whole array is scanned
        direct_times, package_times = [], []
        for _ in range(repetitions):
            direct_times.append(seconds_per_call(direct, calls))
            package_times.append(seconds_per_call(package, calls))
        ratios = [p / d for p, d in zip(package_times, direct_times)]
        rows.append((name, statistics.median(direct_times), statistics.median(package_times),
                     statistics.median(ratios)))
    return rows


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--repetitions", type=int, default=31)
    parser.add_argument("--calls", type=int, default=20)
    arguments = parser.parse_args()

    library = brimvale.Library()
    cdll = bind(library.path)
    rng = np.random.default_rng(1)

    reference = np.zeros((3, 6), dtype=np.float32)  # plane y = 2, as 24-byte records
    reference[:, :3] = [(0, 2, 0), (1, 2, 0), (0, 2, 1)]
    reference_list = reference[:, :3].tolist()
    above = rng.uniform(3, 4, size=(RECORDS, 6)).astype(np.float32)  # y in [3, 4): no hit
    points = np.ascontiguousarray(above[:, :3])
    vertices = above
    structured = above.view(brimvale.TRI_VERTEX).reshape(-1)
    points_f64 = points.astype(np.float64)
    r, p, v = reference.ctypes.data, points.ctypes.data, vertices.ctypes.data

    cases = [
        ("points, float32 (N, 3)",
         lambda: cdll.CheckTriPointArrayCollision(r, p, RECORDS),
         lambda: library.points(reference, points)),
        ("points, reference as a list",
         lambda: cdll.CheckTriPointArrayCollision(r, p, RECORDS),
         lambda: library.points(reference_list, points)),
        ("strip, float32 (N, 6)",
         lambda: cdll.CheckTriTriArrayCollision(r, v, RECORDS - 3),
         lambda: library.strip(reference, vertices)),
        ("strip, structured",
         lambda: cdll.CheckTriTriArrayCollision(r, v, RECORDS - 3),
         lambda: library.strip(reference, structured)),
        ("points, float64 (converted)",
         lambda: cdll.CheckTriPointArrayCollision(r, p, RECORDS),
         lambda: library.points(reference, points_f64)),
    ]
    print(f"{RECORDS} records, {arguments.repetitions} repetitions of {arguments.calls} calls")
    print(f"{'case':32} {'direct us':>10} {'package us':>11} {'ratio':>7}")
    for name, direct, package, ratio in measure(cases, arguments.repetitions, arguments.calls):
        print(f"{name:32} {direct * 1e6:10.1f} {package * 1e6:11.1f} {ratio:7.3f}")


if __name__ == "__main__":
    main()
