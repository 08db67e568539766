"""Runs a lemma's checks with z3 and reports which one fails.

A check is a claim under premises; z3 proves it by finding no model of the
premises with the claim false. `--plant NAME` puts one of the lemma's known
faults into the model (a constant replaced, an encoding loosened) and then
succeeds only if some check catches it.
"""
import argparse
import multiprocessing
import os
import sys
import time
from fractions import Fraction

import z3

from bounds import Constants


class Lemma:
    def __init__(self, name, plants):
        self.name = name
        self.plants = plants  # planted fault name -> constant overrides (a dict, maybe empty)
        self._checks = []

    def check(self, title):
        """Registers a function (constants, plant) -> list of (case, premises, claim)."""
        def register(function):
            self._checks.append((title, function))
            return function
        return register

    def main(self, argv=None):
        parser = argparse.ArgumentParser(description=f"Checks {self.name} of bounds.h with z3.")
        parser.add_argument("--plant", choices=sorted(self.plants), help="plant a known fault; succeed if it is caught")
        parser.add_argument("--expect-sound", action="store_true",
                            help="with --plant: succeed if the planted change still proves (it is no fault)")
        parser.add_argument("--timeout", type=int, default=600, help="seconds per query")
        parser.add_argument("--jobs", type=int, default=os.cpu_count(), help="queries proven at once")
        args = parser.parse_args(argv)
        global _job
        constants = Constants(self.plants.get(args.plant, {}))
        queries = [(title, index) for title, function in self._checks
                   for index, _ in enumerate(function(constants, args.plant))]
        _job = (self, constants, args.plant, args.timeout)
        failures = []
        # Forked workers rebuild each query: z3 terms do not cross processes.
        with multiprocessing.get_context("fork").Pool(args.jobs) as pool:
            for label, outcome, text in pool.imap(_run_query, queries):
                print(text, flush=True)
                if outcome != "proven":
                    failures.append(label)
        if args.plant and args.expect_sound:
            print(f"planted change '{args.plant}' " + ("fails: " + "; ".join(failures) if failures else "still proves: it is sound"))
            return 1 if failures else 0
        if args.plant:
            if failures:
                print(f"planted fault '{args.plant}' is caught by: " + "; ".join(failures))
                return 0
            print(f"planted fault '{args.plant}' is NOT caught: every check of {self.name} still holds")
            return 1
        if failures:
            print(f"{self.name} FAILED: " + "; ".join(failures))
            return 1
        print(f"{self.name}: every check proven")
        return 0


_job = None  # (lemma, constants, plant, timeout), inherited by the forked workers


def _run_query(query):
    lemma, constants, plant, timeout = _job
    title, index = query
    function = dict(lemma._checks)[title]
    case, premises, claim = function(constants, plant)[index]
    outcome, detail, seconds = _prove(premises, claim, timeout)
    label = f"{lemma.name}: {title}" + (f" [{case}]" if case else "")
    return label, outcome, f"{outcome:9} {label} ({seconds:.1f} s){detail}"


def _prove(premises, claim, timeout):
    solver = z3.Solver()
    solver.set("timeout", timeout * 1000)
    solver.add(*premises)
    solver.add(z3.Not(claim))
    start = time.monotonic()
    result = solver.check()
    seconds = time.monotonic() - start
    if result == z3.unsat:
        return "proven", "", seconds
    if result == z3.sat:
        return "REFUTED", "\n    counterexample: " + _describe(solver.model()), seconds
    return "UNPROVEN", f"\n    z3: {solver.reason_unknown()}", seconds


def _describe(model):
    parts = []
    for declaration in sorted(model.decls(), key=str):
        value = model[declaration]
        if z3.is_fp_value(value):
            text = f"{value.as_string()}"
        elif z3.is_rational_value(value):
            text = _power_of_two_text(value)
        else:
            text = str(value)
        parts.append(f"{declaration}={text}")
    return ", ".join(parts)


def _power_of_two_text(value):
    f = Fraction(value.numerator_as_long(), value.denominator_as_long())
    if f == 0:
        return "0"
    exponent = abs(f.numerator).bit_length() - abs(f.denominator).bit_length()
    return f"{float(f / Fraction(2) ** exponent):.9g}*2^{exponent}"


def run(lemma):
    sys.exit(lemma.main())
