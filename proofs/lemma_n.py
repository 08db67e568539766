"""Lemma N of bounds.h: the NEON point prefilter, on the plane divided by n_p.

Checked in steps, each step's premises the claims of the steps before it
(the same functions below state both):
- byte test: the top bytes give 2^-16 m < |d|, B < |d| < 2^109, over every
  binary32 pattern of d, q, r and B (bit-vector and floating-point theories);
- an infinite or NaN p leaves d infinite or NaN (q and r fail the byte test);
- coefficients: each is within K1 |x| + K0 of its exact quotient x;
- products: then a q is within (K1 + K0) m of (n_q / n_p) q (nonlinear);
- error core: d is within 0.53 |d| of E = p + (n_q q + n_r r + offset) / n_p,
  and the plain scan's terms, divided by n_p, sum to at most 2^19 |d|;
- plain scan: its binary64 distance is then nonzero.
The real-arithmetic steps hold in every rounding direction, with every
binary32 result below the normal range kept or flushed (FPCR.FZ). The model
admits the exact product as a product's rounding, so a fused multiply-add
would be covered too.
"""
import itertools
from fractions import Fraction

import z3

from checks import Lemma, run
from rounding import BINARY32, BINARY64, DIRECTIONS, Z3_DIRECTIONS, RealRounding, magnitude, q

# Both are true faults: with the floor removed, the plane x = 2^-121 clears its own point (2^-121, 0, 0);
# with a slope of 2^-24, the plane x + y + z = 1 + 2^-23 clears its point (1, 2^-24, 2^-24) to nearest.
lemma = Lemma("Lemma N", plants={"top-byte-uncorrected": {"kDistanceByteMax": (127 + 109) // 2},
                                 "no-bound-floor": {"kUnitPrefilterBoundFloor": Fraction(0)},
                                 "bound-slope-shallow": {"kUnitPrefilterBoundSlope": Fraction(1, 2**24)}})

F32 = BINARY32.sort()
F64 = BINARY64.sort()

COEFFICIENT_RELATIVE = Fraction(1, 2**23) * (1 + Fraction(1, 2**27))  # K1: a binary64 then a binary32 rounding
COEFFICIENT_FLOOR_SLACK = 1 + Fraction(1, 2**50)                       # K0 = the floor, a hair more
CORE_ERROR = Fraction(53, 100)       # |d - E| <= 0.53 |d|
SCAN_SIZE = Fraction(2**19)          # |p| + |n_q q / n_p| + |n_r r / n_p| + |offset / n_p| <= 2^19 |d|
# The plain scan sums z, y, x: p, q, r are x, y, z, or y, z, x, or z, x, y, so p comes last, second or first.
SCAN_ORDERS = {"p = x": ("r", "q", "p"), "p = y": ("q", "p", "r"), "p = z": ("p", "r", "q")}


def threshold_exponent(c):
    """The test's 16: |d| > 2^-16 m, the byte bias in halved exponents."""
    return 2 * c["kDistanceByteBias"]


# --- bit-level facts -------------------------------------------------------

def top_byte(bits):
    """e': the top byte of a pattern without its sign, the biased exponent halved."""
    return z3.Extract(31, 24, bits & 0x7fffffff)


def widened(bits):
    return z3.fpToFP(z3.RNE(), z3.fpBVToFP(bits, F32), F64)


def times_power_of_two(value, exponent):
    return z3.fpMul(z3.RNE(), value, z3.FPVal(2.0**exponent, F64))  # exact in binary64 here


@lemma.check("top bytes: e'_d <= 117 and e'_d + 8 > max(e'_q, e'_r, e'_B + 8) give 2^-16 m < |d|, B < |d| < 2^109")
def byte_test(c, plant):
    d, q, r, b = z3.BitVecs("d q r B", 32)
    bias = c["kDistanceByteBias"]
    # B is positive, normal and below 2^109 (set-up keeps it within 2^-118 and the cap), or the test is off.
    bound = z3.If(b == 0, z3.BitVecVal(c["kPrefilterBoundOff"], 8), top_byte(b) + bias)
    b_value = z3.fpBVToFP(b, F32)
    premises = [z3.Or(b == 0, z3.And(z3.fpIsNormal(b_value), z3.fpIsPositive(b_value),
                                     z3.fpLT(b_value, z3.FPVal(2.0**c["kPrefilterCapExponent"], F32))))]
    # Widened to 9 bits, as the saturating subtraction and the maximum leave no wrap.
    e_d = z3.ZeroExt(1, top_byte(d))
    threshold = z3.ZeroExt(1, z3.If(z3.UGT(top_byte(q), top_byte(r)), top_byte(q), top_byte(r)))
    threshold = z3.If(z3.UGT(z3.ZeroExt(1, bound), threshold), z3.ZeroExt(1, bound), threshold)
    cleared = z3.And(z3.ULE(e_d, c["kDistanceByteMax"]), z3.UGT(e_d + bias, threshold))
    premises.append(cleared)
    size = z3.fpAbs(widened(d))
    scale = threshold_exponent(c)
    claims = [z3.Not(z3.fpIsNaN(size)), z3.Not(z3.fpIsInf(size)), z3.fpIsNormal(size),
              z3.fpLT(size, z3.FPVal(2.0**c["kPrefilterCapExponent"], F64)),
              z3.fpGT(times_power_of_two(size, scale), z3.fpAbs(widened(q))),
              z3.fpGT(times_power_of_two(size, scale), z3.fpAbs(widened(r))),
              z3.Implies(b != 0, z3.fpGT(size, widened(b))), b != 0]
    return [("", premises, z3.And(claims))]


@lemma.check("an infinite or NaN p leaves d infinite or NaN")
def nonfinite_p(c, plant):
    cases = []
    for direction in DIRECTIONS:
        rm = Z3_DIRECTIONS[direction]
        p, aq, br, coefficient = z3.FPs("p aq br c", F32)
        d = z3.fpAdd(rm, z3.fpAdd(rm, z3.fpAdd(rm, p, aq), br), coefficient)
        cases.append((direction, [z3.Or(z3.fpIsInf(p), z3.fpIsNaN(p))], z3.Or(z3.fpIsInf(d), z3.fpIsNaN(d))))
    return cases


# --- the divided plane, in real arithmetic ---------------------------------

def roundings(direction):
    """The host's binary64 set-up (quotients of binary32 values, never subnormal) and its binary32 lanes."""
    return RealRounding(BINARY64, direction, subnormal_results=False), RealRounding(BINARY32, direction, flush=True)


def coefficient(c, r64, r32, exact, name):
    """Coefficient(): the binary64 quotient, and its binary32 rounding or zero below the floor."""
    quotient = r64.round(exact, f"{name}64")
    floor = q(c["kUnitPrefilterCoefficientFloor"])
    return quotient, z3.If(magnitude(quotient) < floor, q(0), r32.round(quotient, name))


def coefficient_error(c, value, exact):
    """Step 'coefficients': |value - x| <= K1 |x| + K0."""
    k0 = q(c["kUnitPrefilterCoefficientFloor"] * COEFFICIENT_FLOOR_SLACK)
    return magnitude(value - exact) <= q(COEFFICIENT_RELATIVE) * magnitude(exact) + k0


def product_bounds(c, exact_product, product, m):
    """Step 'products': |(n_q / n_p) q| <= m and |a q - (n_q / n_p) q| <= (K1 + K0) m."""
    width = COEFFICIENT_RELATIVE + c["kUnitPrefilterCoefficientFloor"] * COEFFICIENT_FLOOR_SLACK
    return [magnitude(exact_product) <= m, magnitude(product - exact_product) <= q(width) * m]


def distance_range(c, d):
    """From the byte test: d is normal and below the cap."""
    return [magnitude(d) >= q(BINARY32.smallest_normal), magnitude(d) < q(Fraction(2) ** c["kPrefilterCapExponent"])]


def core_claim(p, exact_q, exact_r, gamma, d):
    """Step 'error core': |d - E| <= 0.53 |d|, and the plain scan's terms over n_p sum to at most 2^19 |d|."""
    exact = p + exact_q + exact_r + gamma
    terms = magnitude(p) + magnitude(exact_q) + magnitude(exact_r) + magnitude(gamma)
    return z3.And(magnitude(d - exact) <= q(CORE_ERROR) * magnitude(d), terms <= q(SCAN_SIZE) * magnitude(d))


@lemma.check("coefficients: Coefficient(RN64(x)) is within K1 |x| + K0 of x")
def coefficients(c, plant):
    cases = []
    for direction in DIRECTIONS:
        r64, r32 = roundings(direction)
        exact = z3.Real("x")
        quotient, value = coefficient(c, r64, r32, exact, "a")
        # |n_q / n_p| <= 1, and the test is off unless |offset / n_p| < 2^124.
        premises = [magnitude(quotient) < q(c["kUnitPrefilterOffsetLimit"])]
        premises += r64.constraints + r32.constraints + [r64.no_overflow(), r32.no_overflow()]
        cases.append((direction, premises, coefficient_error(c, value, exact)))
    return cases


@lemma.check("products: |n_q / n_p| <= 1 and |q| <= m bound a q and its error (nonlinear)")
def products(c, plant):
    alpha, a, coordinate, m = z3.Reals("alpha a q m")
    premises = [magnitude(alpha) <= 1, coefficient_error(c, a, alpha), magnitude(coordinate) <= m]
    return [("", premises, z3.And(product_bounds(c, alpha * coordinate, a * coordinate, m)))]


@lemma.check("error core: a cleared d lies within 0.53 |d| of E, and p is bounded by d")
def core(c, plant):
    cases = []
    for direction in DIRECTIONS:
        r64, r32 = roundings(direction)
        p, exact_q, exact_r, product_q, product_r, m, gamma = z3.Reals("p X Y P Q m gamma")
        premises = [magnitude(p) <= q(BINARY32.largest), m >= 0]
        premises += product_bounds(c, exact_q, product_q, m) + product_bounds(c, exact_r, product_r, m)
        c64, c32 = coefficient(c, r64, r32, gamma, "c")
        premises.append(magnitude(c64) < q(c["kUnitPrefilterOffsetLimit"]))
        bound64 = r64.round(q(c["kUnitPrefilterBoundSlope"]) * magnitude(c64) + q(c["kUnitPrefilterBoundFloor"]), "B64")
        bound = r32.round(bound64, "B")
        d = r32.round(r32.round(r32.round(p + r32.round(product_q, "aq")) + r32.round(product_r, "br")) + c32, "d")
        # No infinity on the way: it would leave d infinite or NaN, which the byte test never clears.
        premises += r64.constraints + r32.constraints + [r64.no_overflow(), r32.no_overflow()]
        # The byte test's claims; m is the larger of |q| and |r| as the arithmetic reads them.
        premises += distance_range(c, d) + [q(Fraction(2) ** threshold_exponent(c)) * magnitude(d) > m, magnitude(d) > bound]
        cases.append((direction, premises, core_claim(p, exact_q, exact_r, gamma, d)))
    return cases


@lemma.check("plain scan: within 0.53 |d| of E and its terms below 2^19 |d|, the binary64 distance is nonzero")
def plain_scan(c, plant):
    cases = []
    for direction, (order_name, order) in itertools.product(DIRECTIONS, SCAN_ORDERS.items()):
        # Divided by n_p: the products n_q q are exact, so each term is p, X or Y, and a rounding in one
        # direction becomes one in that direction or its mirror, both among those checked.
        r64 = RealRounding(BINARY64, direction, subnormal_results=False)
        p, exact_q, exact_r, gamma, d = z3.Reals("p X Y gamma d")
        term = {"p": p, "q": exact_q, "r": exact_r}
        distance = r64.round(r64.round(r64.round(term[order[0]] + term[order[1]]) + term[order[2]]) + gamma)
        # Products of binary32 values are below 2^256 and sums of three of them with the offset below 2^259:
        # nothing overflows binary64, and with finite terms the distance is no NaN.
        premises = distance_range(c, d) + [core_claim(p, exact_q, exact_r, gamma, d)]
        premises += r64.constraints + [r64.no_overflow()]
        cases.append((f"{direction}, {order_name}", premises, distance != 0))
    return cases


if __name__ == "__main__":
    run(lemma)
