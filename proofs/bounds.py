"""The constants of src/queries/kernels/bounds.h, read by name from the source.

A proof takes its constants from here, so a constant changed in the code
without its proof makes the proof fail. A name that is missing is an error.
"""
import re
import sys
from fractions import Fraction
from pathlib import Path

BOUNDS_H = Path(__file__).resolve().parent.parent / "src" / "queries" / "kernels" / "bounds.h"

_DEFINITION = re.compile(r"^\s*constexpr\s+(float|double|int|int32_t|uint32_t|uint8_t)\s+(k\w+)\s*=\s*([^;]+);")
_HEX_FLOAT = re.compile(r"0x[0-9a-fA-F.]+p[-+]?\d+[fF]?")
_INTEGER = re.compile(r"\b(0x[0-9a-fA-F]+|\d+)[uU]?\b")
_C_CONSTANTS = {"__DBL_MAX__": Fraction(sys.float_info.max), "__FLT_MAX__": Fraction(2**128 - 2**104)}


def _python_expression(text, is_integer):
    """A C constant expression as Python over Fractions and ints."""
    text = _HEX_FLOAT.sub(lambda m: f"_F({str(Fraction(float.fromhex(m.group(0).rstrip('fF'))))!r})", text)
    text = re.sub(r"(?<![\w.'])(\d+\.\d*|\.\d+)[fF]?(?![\w'])", lambda m: f"_F({m.group(1)!r})", text)
    text = _INTEGER.sub(lambda m: m.group(1), text)
    if is_integer:
        text = text.replace("/", "//")
    return text


def read(path=BOUNDS_H):
    """Every constexpr constant of bounds.h, as an int or an exact Fraction."""
    values = dict(_C_CONSTANTS)
    for line in Path(path).read_text().splitlines():
        match = _DEFINITION.match(line)
        if not match:
            continue
        kind, name, expression = match.groups()
        is_integer = kind not in ("float", "double")
        scope = {"_F": Fraction, **values}
        value = eval(_python_expression(expression, is_integer), {"__builtins__": {}}, scope)
        values[name] = int(value) if is_integer else Fraction(value)
    return values


class Constants:
    """The constants a proof uses; a missing name fails loudly, a planted fault may replace one."""

    def __init__(self, overrides=None, path=BOUNDS_H):
        self._values = read(path)
        self._values.update(overrides or {})

    def __getitem__(self, name):
        if name not in self._values:
            raise SystemExit(f"bounds.h defines no constant named {name}: the proof and the code disagree")
        return self._values[name]


if __name__ == "__main__":
    for name, value in read().items():
        print(f"{name} = {value}")
