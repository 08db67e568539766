"""The floating-point models the proofs share.

Real-arithmetic model (for z3's linear real arithmetic): a rounded result is
its exact value plus an error bounded by the format's unit roundoff for the
rounding direction, plus an absolute term for results below the normal
range (kept as subnormals, or flushed to zero when `flush` is set). Results
beyond the largest finite value become an infinity or the largest finite
value, as the direction decides; the bounds per operation are Gappa's
(rounding_model.g checks them).

Bit-level model (for z3's floating-point theory): the IEEE formats, with
FTZ and DAZ written out as flushes of subnormal results and operands.
"""
from dataclasses import dataclass
from fractions import Fraction

import z3

DIRECTIONS = ("RNE", "RTZ", "RUP", "RDN")
Z3_DIRECTIONS = {"RNE": z3.RNE(), "RTZ": z3.RTZ(), "RUP": z3.RTP(), "RDN": z3.RTN()}


@dataclass(frozen=True)
class Format:
    name: str
    precision: int      # significand bits, the implicit one included
    min_exponent: int   # of the smallest normal value

    @property
    def largest(self):
        return Fraction(2) ** (2 - self.min_exponent) * (1 - Fraction(1, 2**self.precision))

    @property
    def smallest_normal(self):
        return Fraction(2) ** self.min_exponent

    @property
    def subnormal_step(self):
        return self.smallest_normal / 2 ** (self.precision - 1)

    def unit_roundoff(self, direction):
        if direction == "RNE":
            # A hair above 2^-p: Gappa proves no tighter relative bound for binary64.
            return Fraction(1, 2**self.precision) * (1 + Fraction(1, 2**20))
        return Fraction(1, 2 ** (self.precision - 1))

    def sort(self):
        return z3.FPSort(self._exponent_bits(), self.precision)

    def _exponent_bits(self):
        return {24: 8, 53: 11}[self.precision]


BINARY32 = Format("binary32", 24, -126)
BINARY64 = Format("binary64", 53, -1022)


def q(fraction):
    """An exact rational as a z3 real."""
    fraction = Fraction(fraction)
    return z3.RealVal(f"{fraction.numerator}/{fraction.denominator}")


def magnitude(v):
    return z3.If(v >= 0, v, -v)


class RealRounding:
    """Rounded operations of one format, direction and flush mode, as constraints on z3 reals."""

    def __init__(self, fmt, direction, flush=False, subnormal_results=True):
        self.fmt, self.direction, self.flush = fmt, direction, flush
        self.subnormal_results = subnormal_results  # False where no result can fall below the normal range
        self.constraints = []
        self.overflows = []  # a Bool per operation: its result is an infinity
        self._count = 0

    def round(self, exact, name=None):
        self._count += 1
        name = name or f"r{self._count}"
        value = z3.Real(f"{self.fmt.name}_{self.direction}_{name}")
        infinite = z3.Bool(f"{name}_infinite")
        self.overflows.append(infinite)
        u = q(self.fmt.unit_roundoff(self.direction))
        tiny = q(0)
        if self.subnormal_results:
            tiny = q(self.fmt.subnormal_step / (2 if self.direction == "RNE" else 1))
        err = value - exact
        size = magnitude(exact)
        bound = u * size + tiny
        within = {
            "RNE": z3.And(err <= bound, -err <= bound),
            "RTZ": z3.And(err <= bound, -err <= bound, z3.If(exact >= 0, z3.And(value >= 0, value <= exact),
                                                             z3.And(value <= 0, value >= exact))),
            "RUP": z3.And(err >= 0, err <= bound),
            "RDN": z3.And(err <= 0, -err <= bound),
        }[self.direction]
        if self.flush:
            within = z3.Or(within, z3.And(value == 0, size < q(self.fmt.smallest_normal)))
        largest = q(self.fmt.largest)
        half_step = q(Fraction(2) ** (1 - self.fmt.min_exponent - self.fmt.precision))  # half an ulp of the largest
        if self.direction == "RNE":
            beyond = z3.If(size >= largest + half_step, infinite, z3.And(z3.Not(infinite), within))
        else:
            toward_infinity = {"RTZ": z3.BoolVal(False), "RUP": exact > 0, "RDN": exact < 0}[self.direction]
            finite_overflow = z3.And(z3.Not(infinite), value == z3.If(exact > 0, largest, -largest))
            beyond = z3.If(size > largest, z3.If(toward_infinity, infinite, finite_overflow),
                           z3.And(z3.Not(infinite), within))
        self.constraints.append(beyond)
        return value

    def no_overflow(self):
        return z3.Not(z3.Or(self.overflows)) if self.overflows else z3.BoolVal(True)


def fp_value(fraction, sort):
    return z3.FPVal(float(fraction), sort)


def flushed(v):
    """v, or a zero of its sign when it is subnormal: FTZ on a result, DAZ on an operand."""
    return z3.If(z3.fpIsSubnormal(v), z3.fpMul(z3.RNE(), v, z3.FPVal(0.0, v.sort())), v)
