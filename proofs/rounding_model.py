"""Gappa checks the per-operation bounds that rounding.py's real model assumes.

For each format and direction: a result in the normal range is within the
unit roundoff of its exact value, relatively, and one below it within the
subnormal step (half of it to nearest), absolutely. Overflow and flushing
are modelled in rounding.py itself and need no rounding bound.
"""
import itertools
import subprocess
import sys
import tempfile
from fractions import Fraction
from pathlib import Path

from rounding import BINARY32, BINARY64, DIRECTIONS

GAPPA_DIRECTIONS = {"RNE": "ne", "RTZ": "zr", "RUP": "up", "RDN": "dn"}
GAPPA_FORMATS = {"binary32": "ieee_32", "binary64": "ieee_64"}


def hexfloat(fraction):
    """Exact: a power of two may lie below binary64's range (half the subnormal step)."""
    exponent = fraction.numerator.bit_length() - fraction.denominator.bit_length()
    if fraction == Fraction(2) ** exponent:
        return f"0x1p{exponent}"
    return float(fraction).hex()


def goals(fmt, direction):
    u = hexfloat(fmt.unit_roundoff(direction))
    tiny = hexfloat(fmt.subnormal_step / (2 if direction == "RNE" else 1))
    normal, largest = hexfloat(fmt.smallest_normal), hexfloat(fmt.largest)
    return {
        "positive normal": f"a in [{normal}, {largest}] -> (rnd(a) - a) / a in [-{u}, {u}]",
        "negative normal": f"a in [-{largest}, -{normal}] -> (rnd(a) - a) / a in [-{u}, {u}]",
        "below normal": f"a in [-{normal}, {normal}] -> rnd(a) - a in [-{tiny}, {tiny}]",
    }


def main():
    failed = []
    with tempfile.TemporaryDirectory() as scratch:
        for fmt, direction in itertools.product((BINARY32, BINARY64), DIRECTIONS):
            for name, goal in goals(fmt, direction).items():
                script = Path(scratch) / "goal.g"
                script.write_text(f"@rnd = float<{GAPPA_FORMATS[fmt.name]}, {GAPPA_DIRECTIONS[direction]}>;\n{{ {goal} }}\n")
                result = subprocess.run(["gappa", str(script)], capture_output=True, text=True)
                label = f"rounding model: {fmt.name} {direction} {name}"
                print(("proven   " if result.returncode == 0 else "UNPROVEN ") + label, flush=True)
                if result.returncode != 0:
                    failed.append(label)
                    print("    " + result.stderr.strip().replace("\n", "\n    "))
    if failed:
        print("rounding model FAILED: " + "; ".join(failed))
        return 1
    print("rounding model: every bound proven by Gappa")
    return 0


if __name__ == "__main__":
    sys.exit(main())
