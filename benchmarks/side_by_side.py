#!/usr/bin/env python3
"""Time builds that cannot share a process (a 32-bit and a 64-bit benchmark
binary) side by side: each round runs every binary once, pinned to the same
core, in an order that alternates from round to round, so that a noisy
neighbour slows them alike. Prints Markdown tables of the medians in ns per
record, each contender's speed beside the same contender in every earlier build,
each contender's speed-up over its own build's scalar kernel, and the
Windows DLL beside the module. A build's command may be any program that
takes Google Benchmark's flags and prints its JSON, such as
brimvale_module_timing under Wine. Python 3 standard library only.

    side_by_side.py --cpu 7 --rounds 7 \\
        --build x86-64 build/bench/benchmarks/brimvale_bench \\
        --build i686 build/bench-i686/benchmarks/brimvale_bench build/mingw32/src/Brimvale.dll \\
        --build wine32 "sh cmake/toolchains/wine-run.sh $PWD/build/mingw32-bench/wine-prefix \\
                        build/mingw32-bench/src/brimvale_module_timing.exe"
"""
import argparse
import json
import os
import shlex
import statistics
import subprocess
import sys

NS_PER_UNIT = {"ns": 1.0, "us": 1e3, "ms": 1e6, "s": 1e9}
# The groups and sizes the tables show: arrays in cache, without a hit.
DEFAULT_FILTER = r"^(points|strip)/(kernel_|module|dll_as_wine)[a-z0-9_]*/(1024|16384)$"
# The kernel each DLL run executes: Wine reports AVX2 but not AVX-512F.
DLL_KERNEL = {"dll_as_wine": "kernel_avx2"}


def cpu_name():
    with open("/proc/cpuinfo", encoding="utf-8") as info:
        for line in info:
            if line.startswith("model name"):
                return line.split(":", 1)[1].strip()
    return "unknown CPU"


def run_once(program, dll, cpu, pattern, min_time):
    """ns per record of each benchmark, by (group, contender, size)."""
    env = dict(os.environ, BRIMVALE_BENCH_DLL=dll or "")
    command = ["taskset", "-c", str(cpu), *shlex.split(program), f"--benchmark_filter={pattern}",
               f"--benchmark_min_time={min_time}", "--benchmark_format=json",
               "--benchmark_enable_random_interleaving=true"]
    result = subprocess.run(command, env=env, stdout=subprocess.PIPE, check=True, text=True)
    times = {}
    for run in json.loads(result.stdout)["benchmarks"]:
        if run.get("error_occurred"):
            sys.exit(f"{program}: {run['run_name']}: {run.get('error_message')}")
        group, contender, size = run["run_name"].split("/")
        times[(group, contender, int(size))] = run["real_time"] * NS_PER_UNIT[run["time_unit"]] / int(size)
    return times


def table(header, rows):
    lines = ["| " + " | ".join(header) + " |", "|" + "---|" * len(header)]
    lines += ["| " + " | ".join(row) + " |" for row in rows]
    return "\n".join(lines)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--build", nargs="+", action="append", required=True, metavar=("NAME COMMAND", "DLL"),
                        help="a build's name, its benchmark command and, optionally, a Brimvale.dll it loads")
    parser.add_argument("--cpu", type=int, default=7, help="the core every run is pinned to")
    parser.add_argument("--rounds", type=int, default=7)
    parser.add_argument("--min-time", default="0.2", help="seconds per benchmark and run")
    parser.add_argument("--filter", default=DEFAULT_FILTER)
    args = parser.parse_args()
    if any(len(words) not in (2, 3) for words in args.build):
        parser.error("--build takes NAME BINARY [DLL]")
    builds = [(words[0], words[1], words[2] if len(words) > 2 else None) for words in args.build]

    runs = {name: [] for name, _, _ in builds}
    for round_number in range(args.rounds):
        order = builds if round_number % 2 == 0 else builds[::-1]
        for name, program, dll in order:
            print(f"round {round_number + 1}/{args.rounds}: {name}", file=sys.stderr)
            runs[name].append(run_once(program, dll, args.cpu, args.filter, args.min_time))
    medians = {name: {key: statistics.median(run[key] for run in runs[name]) for key in runs[name][0]}
               for name in runs}

    names = [name for name, _, _ in builds]
    keys = sorted({key for name in names for key in medians[name]})
    print(f"{cpu_name()}, one core (taskset -c {args.cpu}); medians of {args.rounds} interleaved rounds, "
          f"ns per record\n")

    def ns(name, key):
        return f"{medians[name][key]:.3f}" if key in medians[name] else "—"

    print(table(["array", "records", "contender", *names],
                [[group, str(size), contender, *(ns(name, (group, contender, size)) for name in names)]
                 for group, contender, size in keys]))

    for index, reference in enumerate(names[:-1]):
        later = names[index + 1:]
        rows = []
        for key in keys:
            if key in medians[reference] and any(key in medians[name] for name in later):
                rows.append([key[0], str(key[2]), key[1],
                             *(f"{medians[reference][key] / medians[name][key]:.2f}x" if key in medians[name] else "—"
                               for name in later)])
        if rows:
            print(f"\nSpeed of each later build beside {reference}, the same contender (higher is faster)\n")
            print(table(["array", "records", "contender", *later], rows))

    print("\nSpeed-up over the build's own scalar kernel\n")
    rows = []
    for group, contender, size in keys:
        scalar = (group, "kernel_scalar", size)
        if contender != "kernel_scalar":
            rows.append([group, str(size), contender,
                         *(f"{medians[name][scalar] / medians[name][(group, contender, size)]:.2f}x"
                           if (group, contender, size) in medians[name] and scalar in medians[name] else "—"
                           for name in names)])
    print(table(["array", "records", "contender", *names], rows))

    rows = []
    for name in names:
        for (group, contender, size), time in medians[name].items():
            kernel = DLL_KERNEL.get(contender)
            if kernel is None:
                continue
            module = medians[name].get((group, "module", size))
            same_kernel = medians[name].get((group, kernel, size))
            rows.append([name, group, str(size), contender, f"{time:.3f}",
                         f"{module / time:.2f}x" if module else "—",
                         f"{same_kernel / time:.2f}x ({kernel})" if same_kernel else "—"])
    if rows:
        print("\nThe Windows DLL, in the benchmark's process as Wine runs it, beside the module and the kernel it runs\n")
        print(table(["build", "array", "records", "DLL", "ns per record", "beside the module", "beside the kernel"],
                    rows))


if __name__ == "__main__":
    main()
