#!/usr/bin/env python3
"""Turn the benchmark JSON into Markdown: ns per record, the ratios to the
raw read, to the plain scalar query and to the Eigen peer, and the speed
targets met or missed; and, on request, a plot of ns per record against
size. Python 3 standard library only, but for the plot (matplotlib).

    report.py results.json [--output results.md] [--plot results.png]
"""
import argparse
import json
import sys

NS_PER_UNIT = {"ns": 1.0, "us": 1e3, "ms": 1e6, "s": 1e9}

LABELS = {
    "raw_read": "raw read, widest loads (the limit)",
    "raw_read_256": "raw read, 256-bit loads",
    "dll_as_wine": "Windows DLL, OS features as Wine reports",
    "dll_as_windows": "Windows DLL, OS features as Windows reports",
    "plain_scalar": "plain scalar",
    "module": "module entry point",
    "eigen": "Eigen peer",
    "empty_call": "empty call",
}

# The contenders the targets are judged on, before any kernel.
JUDGED = "module"


# The order of the tables' rows; kernels go between the plain scalar query
# and the module, from the plainest to the widest.
ORDER = ["raw_read", "raw_read_256", "empty_call", "plain_scalar", "kernel_scalar", "kernel_sse2",
         "kernel_avx128", "kernel_avx2", "kernel_avx512f", "kernel_avx512dq", "module", "dll_as_wine",
         "dll_as_windows", "eigen"]

# The Windows DLL beside the Linux kernel it should run.
DLL_PAIRS = [("dll_as_wine", "kernel_avx2"), ("dll_as_windows", "kernel_avx512f")]


def contender_rank(contender):
    # Other builds of the module (BRIMVALE_BENCH_MODULES) right after it.
    if contender.startswith("module_"):
        return (ORDER.index("module"), contender)
    return (ORDER.index(contender) if contender in ORDER else len(ORDER), contender)


def label(contender):
    if contender.startswith("kernel_"):
        return "kernel " + contender[len("kernel_"):]
    if contender.startswith("module_"):
        return "module " + contender[len("module_"):]
    return LABELS.get(contender, contender)


def size_label(records):
    for unit, name in ((1 << 20, "Mi"), (1 << 10, "Ki")):
        if records >= unit and records % unit == 0:
            return f"{records // unit} {name}"
    return str(records)


def load(path):
    """Medians by (group, contender, size) in ns per call, the run's
    context, and the names of the benchmarks that reported an error."""
    with open(path, encoding="utf-8") as source:
        data = json.load(source)
    runs = data["benchmarks"]
    has_medians = any(run.get("aggregate_name") == "median" for run in runs)
    times, errors = {}, []
    for run in runs:
        if run.get("error_occurred"):
            errors.append(run["run_name"])
            continue
        if has_medians and run.get("aggregate_name") != "median":
            continue
        group, contender, *size = run["run_name"].split("/")
        key = (group, contender, int(size[0]) if size else None)
        times[key] = run["real_time"] * NS_PER_UNIT[run["time_unit"]]
    return times, data.get("context", {}), errors, has_medians


class Results:
    def __init__(self, times):
        self.times = times

    def contenders(self, group):
        """In a fixed order: the benchmarks may have run interleaved."""
        seen = {contender for g, contender, _ in self.times if g == group}
        return sorted(seen, key=contender_rank)

    def sizes(self, group):
        return sorted({size for g, _, size in self.times if g == group})

    def time(self, group, contender, size=None):
        return self.times.get((group, contender, size))

    def ratio(self, group, contender, size, reference, invert=False):
        """reference time / contender time (a speed-up), or its inverse."""
        mine = self.time(group, contender, size)
        theirs = self.time(group, reference, size)
        if mine is None or theirs is None:
            return None
        return mine / theirs if invert else theirs / mine


def number(value, digits=2):
    return "–" if value is None else f"{value:.{digits}f}"


def table(header, rows):
    lines = ["| " + " | ".join(header) + " |", "|" + "---|" * len(header)]
    lines += ["| " + " | ".join(row) + " |" for row in rows]
    return "\n".join(lines)


def per_size_table(results, group, cell, contenders=None):
    sizes = results.sizes(group)
    rows = []
    for contender in contenders or results.contenders(group):
        cells = [cell(contender, size) for size in sizes]
        if any(c != "–" for c in cells):
            rows.append([label(contender)] + cells)
    return table(["contender"] + [size_label(s) for s in sizes], rows)


def array_section(results, group, title, record, peer=None):
    if not results.sizes(group):
        return []
    ns_per_record = lambda c, s: number(results.time(group, c, s) / s if results.time(group, c, s) else None)
    others = [c for c in results.contenders(group) if not c.startswith("raw_read")]
    parts = [
        f"### {title}: ns per {record}",
        per_size_table(results, group, ns_per_record),
        f"### {title}: time ÷ raw read (1.00 is the limit; lower is better)",
        per_size_table(results, group, lambda c, s: number(results.ratio(group, c, s, "raw_read", invert=True)), others),
        f"### {title}: speed-up over the plain scalar query (higher is better)",
        per_size_table(results, group, lambda c, s: number(results.ratio(group, c, s, "plain_scalar")), others),
    ]
    if peer:
        parts += [
            f"### {title}: speed-up over the {label(peer)} (higher is better)",
            per_size_table(results, group, lambda c, s: number(results.ratio(group, c, s, peer)), others),
        ]
    if results.time(group, "kernel_avx2", results.sizes(group)[0]) is not None:
        parts += [
            f"### {title}: speed-up over kernel avx2 (higher is better)",
            per_size_table(results, group, lambda c, s: number(results.ratio(group, c, s, "kernel_avx2")), others),
        ]
    dll_rows = []
    for dll, linux in DLL_PAIRS:
        cells = [number(results.ratio(group, dll, s, linux, invert=True)) for s in results.sizes(group)]
        if any(c != "–" for c in cells):
            dll_rows.append([f"{label(dll)} ÷ {label(linux)}"] + cells)
    if dll_rows:
        parts += [f"### {title}: the Windows DLL's time ÷ the same kernel's on Linux (1.00 is a match)",
                  table(["pair"] + [size_label(s) for s in results.sizes(group)], dll_rows)]
    return parts


def short_section(results, group, title, records_of):
    if not results.sizes(group):
        return []
    sizes = results.sizes(group)
    header = ["contender"] + [str(records_of(s)) for s in sizes]
    ns_rows, speedup_rows = [], []
    for contender in results.contenders(group):
        ns_rows.append([label(contender)] + [number(results.time(group, contender, s), 1) for s in sizes])
        speedup_rows.append([label(contender)] + [number(results.ratio(group, contender, s, "plain_scalar")) for s in sizes])
    return [
        f"### {title}: ns per call",
        table(header, ns_rows),
        f"### {title}: speed-up over the plain scalar query",
        table(header, speedup_rows),
    ]


def single_section(results):
    rows = []
    for group, name in (("single_point", "CheckTriPointCollision"), ("single_tri", "CheckTriTriCollision")):
        empty = results.time(group, "empty_call")
        plain = results.time(group, "plain_scalar")
        module = results.time(group, "module")
        if None in (empty, plain, module):
            continue
        rows.append([name, number(empty, 1), number(plain, 1), number(module, 1),
                     number(plain - empty, 1), number(module - empty, 1), number(plain / module)])
    if not rows:
        return []
    header = ["query", "empty call ns", "plain scalar ns", "module ns",
              "plain − empty", "module − empty", "speed-up over plain"]
    return ["### Single queries (no hit)", table(header, rows)]


MESH_CASES = [("mesh_strips", "strips, one call each"), ("mesh_points", "points, one call per run of"),
              ("mesh_tri", "CheckTriTriCollision, each triangle"), ("mesh_point", "CheckTriPointCollision, each vertex")]


def mesh_section(results):
    """The real mesh's short calls: ns per call for each contender, and the
    module's speed-up over each other build of it run beside it."""
    rows_of = []
    for group, what in MESH_CASES:
        for planes in ("cut", "miss"):
            name = f"{group}_{planes}"
            for size in results.sizes(name):
                rows_of.append((name, size, f"{what}{f' {size}' if size else ''}, planes that {planes} it"))
    if not rows_of:
        return []
    contenders = sorted({c for (g, c, _) in results.times if g.startswith("mesh_")}, key=contender_rank)
    others = [c for c in contenders if c.startswith("module_")]
    header = (["case"] + [f"{label(c)} ns" for c in contenders] +
              [f"module over {label(c)}" for c in ["plain_scalar"] + others])
    rows = [[what] + [number(results.time(g, c, s), 1) for c in contenders] +
            [number(results.ratio(g, "module", s, c)) for c in ["plain_scalar"] + others]
            for g, s, what in rows_of]
    return ["### Short calls on a real mesh (ns per call, hits included)", table(header, rows)]


def min_short_speedup(results, group, contender):
    ratios = [results.ratio(group, contender, s, "plain_scalar") for s in results.sizes(group)]
    return None if not ratios or None in ratios else min(ratios)


def worst_dll_ratio(results, group):
    ratios = [results.ratio(group, dll, s, linux, invert=True)
              for dll, linux in DLL_PAIRS for s in results.sizes(group)]
    ratios = [r for r in ratios if r is not None]
    return max(ratios) if ratios else None


def targets(results):
    """(what, needed, comparison, value for a contender)."""
    ki, mi = 1 << 10, 1 << 20
    speedup = lambda group, size, reference: lambda c: results.ratio(group, c, size, reference)
    over_avx2 = [
        (f"{what} over kernel avx2, {size_label(size)}", needed, ">=", speedup(group, size, "kernel_avx2"))
        for what, group, sizes, needed in (
            ("point scan", "points", (ki, 16 * ki), 2.0), ("point scan", "points", (mi,), 1.5),
            ("near-plane-heavy point scan", "points_near", (ki, 16 * ki, mi), 2.5),
            ("strip scan", "strip", (ki, 16 * ki), 2.3), ("strip scan", "strip", (mi,), 1.5),
            ("near-plane-heavy strip scan", "strip_near", (ki, 16 * ki, mi), 1.4))
        for size in sizes]
    return over_avx2 + [
        ("point scan time ÷ raw read (widest loads), 16 Mi points", 1.10, "<=",
         lambda c: results.ratio("points", c, 16 * mi, "raw_read", invert=True)),
        ("strip scan time ÷ raw read (widest loads), 8 Mi vertices", 1.10, "<=",
         lambda c: results.ratio("strip", c, 8 * mi, "raw_read", invert=True)),
        ("Windows DLL ÷ Linux, same kernel, points, worst size", 1.05, "<=",
         lambda c: worst_dll_ratio(results, "points") if c == JUDGED else None),
        ("Windows DLL ÷ Linux, same kernel, strips, worst size", 1.05, "<=",
         lambda c: worst_dll_ratio(results, "strip") if c == JUDGED else None),
        ("point scan over plain scalar, 1 Ki points", 2.4, ">=", speedup("points", ki, "plain_scalar")),
        ("point scan over plain scalar, 16 Ki points", 2.4, ">=", speedup("points", 16 * ki, "plain_scalar")),
        ("point scan time ÷ raw read, 16 Mi points", 1.25, "<=",
         lambda c: results.ratio("points", c, 16 * mi, "raw_read", invert=True)),
        ("point scan over Eigen, 1 Ki points", 1.3, ">=", speedup("points", ki, "eigen")),
        ("strip scan over plain scalar, 1 Ki vertices", 4.0, ">=", speedup("strip", ki, "plain_scalar")),
        ("strip scan over plain scalar, 16 Ki vertices", 4.0, ">=", speedup("strip", 16 * ki, "plain_scalar")),
        ("strip scan over plain scalar, 8 Mi vertices", 3.5, ">=", speedup("strip", 8 * mi, "plain_scalar")),
        ("CheckTriPointCollision over plain scalar", 1.0, ">=",
         lambda c: results.ratio("single_point", c, None, "plain_scalar")),
        ("CheckTriTriCollision over plain scalar", 1.0, ">=",
         lambda c: results.ratio("single_tri", c, None, "plain_scalar")),
        ("short point arrays (1–8) over plain scalar, worst size", 1.0, ">=",
         lambda c: min_short_speedup(results, "short_points", c)),
        ("short strips (1–8 triangles) over plain scalar, worst size", 1.0, ">=",
         lambda c: min_short_speedup(results, "short_strip", c)),
    ]


def targets_section(results):
    kernels = sorted({c for (_, c, _) in results.times if c.startswith("kernel_") and c != "kernel_scalar"},
                     reverse=True)
    contenders = [JUDGED] + kernels
    rows, missed = [], 0
    for what, needed, comparison, value_of in targets(results):
        values = [value_of(c) for c in contenders]
        judged = values[0]
        if judged is None:
            verdict = "not measured"
        elif (judged >= needed) if comparison == ">=" else (judged <= needed):
            verdict = "met"
        else:
            verdict = "**missed**"
            missed += 1
        rows.append([what, f"{comparison} {needed:g}"] + [number(v) for v in values] + [verdict])
    header = ["target", "needed"] + [label(c) for c in contenders] + [f"verdict ({label(JUDGED)})"]
    return [f"### Targets ({missed} missed)", table(header, rows)]


def plot(results, path, title):
    """ns per record against array size, one line per kernel and for the
    module, with the raw read as the limit: points and strips side by side.
    matplotlib (Debian: python3-matplotlib) is needed for this alone."""
    try:
        import matplotlib
    except ImportError:
        sys.exit("the plot needs matplotlib (Debian: apt-get install python3-matplotlib)")
    matplotlib.use("Agg")  # no display
    import matplotlib.pyplot as plt

    groups = [("points", "Point scan", "ns per point"), ("strip", "Strip scan", "ns per vertex")]
    figure, axes = plt.subplots(1, len(groups), figsize=(11, 5.4))
    for axis, (group, name, unit) in zip(axes, groups):
        sizes = [s for s in results.sizes(group) if s is not None]
        for contender in results.contenders(group):
            if not (contender.startswith("kernel_") or contender in ("module", "raw_read")):
                continue
            points = [(s, results.time(group, contender, s) / s) for s in sizes if results.time(group, contender, s)]
            if not points:
                continue
            style = {"raw_read": dict(color="black", linestyle="--", linewidth=2),
                     "module": dict(color="black", linewidth=1, marker="o", markersize=3)}.get(contender, {})
            axis.plot([p[0] for p in points], [p[1] for p in points], label=label(contender), **style)
        axis.set_xscale("log", base=2)
        axis.set_yscale("log")
        # A label for each size at least four times the last one labelled.
        labelled = [s for i, s in enumerate(sizes) if i == 0 or s >= 4 * sizes[i - 1]]
        axis.set_xticks(labelled)
        axis.set_xticklabels([size_label(s) for s in labelled])
        axis.set_title(name)
        axis.set_xlabel("records in the array (no hit: every scan reads them all)")
        axis.set_ylabel(unit)
        axis.grid(True, which="both", alpha=0.3)
    # One legend for both, below them, clear of the lines.
    handles, labels = axes[0].get_legend_handles_labels()
    figure.legend(handles, labels, loc="lower center", ncol=4, fontsize="small", frameon=False)
    figure.suptitle(title)
    figure.subplots_adjust(left=0.07, right=0.98, top=0.88, bottom=0.27, wspace=0.25)
    figure.savefig(path, dpi=100)


def context_line(context, has_medians):
    statistic = "medians of the repetitions" if has_medians else "single runs (no repetitions, no medians)"
    return (f"{context.get('date', '?')} on {context.get('host_name', '?')}: "
            f"{context.get('num_cpus', '?')} CPUs at {context.get('mhz_per_cpu', '?')} MHz, "
            f"load average {', '.join(f'{l:.2f}' for l in context.get('load_avg', []))}; "
            f"{statistic}, wall-clock time, no hit anywhere (every scan reads its whole array).")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("results", help="JSON written by --benchmark_out=FILE --benchmark_out_format=json")
    parser.add_argument("--output", help="also write the Markdown to this file")
    parser.add_argument("--plot", help="also draw ns per record against size to this PNG (needs matplotlib)")
    parser.add_argument("--plot-title", default="Brimvale: time per record, in one run",
                        help="the plot's title: name the machine")
    args = parser.parse_args()

    times, context, errors, has_medians = load(args.results)
    results = Results(times)
    parts = [context_line(context, has_medians)]
    if errors:
        parts.append("**Benchmarks that reported an error:** " + ", ".join(errors))
    parts += targets_section(results)
    parts += array_section(results, "points", "Point scan (CheckTriPointArrayCollision)", "point", peer="eigen")
    parts += array_section(results, "points_near", "Point scan, one point in four near the plane", "point")
    parts += array_section(results, "strip", "Strip scan (CheckTriTriArrayCollision)", "vertex")
    parts += array_section(results, "strip_near", "Strip scan, one vertex in four near the plane", "vertex")
    parts += short_section(results, "short_points", "Short point arrays, by points", lambda s: s)
    parts += short_section(results, "short_strip", "Short strips, by triangles", lambda s: s - 2)
    parts += single_section(results)
    parts += mesh_section(results)
    markdown = "\n\n".join(parts) + "\n"

    sys.stdout.write(markdown)
    if args.plot:
        plot(results, args.plot, args.plot_title)
    if args.output:
        with open(args.output, "w", encoding="utf-8") as out:
            out.write(markdown)
    return 1 if errors else 0


if __name__ == "__main__":
    sys.exit(main())
