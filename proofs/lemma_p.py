"""Lemma P of bounds.h: the binary32 point prefilter of the x86 kernels.

The error core is linear real arithmetic over the rounding model of
rounding.py, in every direction and flush mode; the bit patterns, the
threshold's forms and the bound B are checked exhaustively in z3's
floating-point and bit-vector theories.
"""
import itertools
from fractions import Fraction

import z3

from checks import Lemma, run
from rounding import (BINARY32, BINARY64, DIRECTIONS, Z3_DIRECTIONS, RealRounding, flushed, fp_value,
                      magnitude, q)

lemma = Lemma("Lemma P", plants={
    "no-cap": {"kPrefilterCapExponent": 128, "kPrefilterCapBits": 0x7f800000},
    "overflow-fault": {},  # the kernels' old test: no cap on T at all
    "slack-halved": {"kPrefilterDoubling": 1 << 24},
    "slack-quartered": {"kPrefilterDoubling": 3 << 23},
    "no-bound-floor": {"kPrefilterBoundFloor": Fraction(0)},
})

MARGIN = Fraction(1, 2**20)        # 2 |d'| > T puts 2^16 D at least 2^-20 M' from zero
NORMAL_SUM_SLACK = Fraction(1, 2**21)  # K <= 2 in binary32 keeps the exact sum below 2 (1 + 2^-21) + 2^-120
OFFSET_SLACK = Fraction(1, 2**22)      # |o'| <= 2^15 B (1 + 2^-22)
SMALLEST_NORMAL32 = BINARY32.smallest_normal
FLUSH_MODES = [(False, False), (True, False), (False, True), (True, True)]  # (FTZ, DAZ)


def doubling_factor(c):
    """The factor kPrefilterDoubling applies to a normal binary32 value: a whole number of binades."""
    steps, rest = divmod(c["kPrefilterDoubling"], 1 << 23)
    assert rest == 0 and steps > 0, "kPrefilterDoubling adds whole binades"
    return 2**steps


def normal_sum_limit(c):
    return c["kPrefilterUnitNormalSum"] * (1 + NORMAL_SUM_SLACK) + Fraction(1, 2**120)


def offset_per_bound(c):
    return (1 + OFFSET_SLACK) / c["kPrefilterBoundSlope"]


def cap(c):
    return Fraction(2) ** c["kPrefilterCapExponent"]


def mode_name(direction, ftz, daz):
    return f"{direction}" + (" FTZ" if ftz else "") + (" DAZ" if daz else "")


@lemma.check("an exact normal sum K <= 2 bounds each coordinate's product (nonlinear)")
def products_bounded(c, plant):
    n = z3.Reals("n1 n2 n3")
    x = z3.Reals("x1 x2 x3")
    m, limit = z3.Reals("m limit")
    premises = [sum(magnitude(v) for v in n) <= limit] + [magnitude(v) <= m for v in x]
    return [("", premises, sum(magnitude(a * b) for a, b in zip(n, x)) <= limit * m)]


@lemma.check("the binary32 sum K <= 2 bounds the exact sum of |n|")
def normal_sum(c, plant):
    cases = []
    for direction, (ftz, daz) in itertools.product(DIRECTIONS, FLUSH_MODES):
        r = RealRounding(BINARY32, direction, flush=ftz or daz)
        n = z3.Reals("n1 n2 n3")
        premises = []
        used = [_maybe_flushed(v, daz, premises, f"nk{i}") for i, v in enumerate(n)]
        k = r.round(r.round(magnitude(used[0]) + magnitude(used[1])) + magnitude(used[2]))
        premises += r.constraints + [r.no_overflow(), k <= q(c["kPrefilterUnitNormalSum"])]
        cases.append((mode_name(direction, ftz, daz), premises, sum(magnitude(v) for v in n) <= q(normal_sum_limit(c))))
    return cases


def _maybe_flushed(value, flush, premises, name):
    """value as an operand: under DAZ (or after FTZ) a subnormal one may be read as zero."""
    if not flush:
        return value
    error = z3.Real(f"{name}_flush")
    premises.append(z3.Or(error == 0, z3.And(error == -value, magnitude(value) < q(SMALLEST_NORMAL32))))
    return value + error


def core_cases(c, plant, directions, flush_modes, capped):
    """|d' - 2^16 D| + 2^-20 M' < T / f for a finite d', f the doubling factor."""
    f = doubling_factor(c)
    scale = c["kPrefilterScale"]
    for direction, (ftz, daz) in itertools.product(directions, flush_modes):
        flush = ftz or daz
        r = RealRounding(BINARY32, direction, flush=flush)
        a = z3.Reals("a_z a_y a_x")   # n'z z, n'y y, n'x x with the unflushed n'
        g = z3.Reals("g_z g_y g_x")   # what a flushed n' takes from them
        o, g_o, m, t, b = z3.Reals("o g_o m T B")
        premises = [sum(magnitude(v) for v in a) <= q(scale * normal_sum_limit(c)) * m, m >= 0, t >= m, t >= b,
                    b >= q(c["kPrefilterBoundFloor"]), magnitude(o) <= q(offset_per_bound(c)) * b,
                    magnitude(o) < q(scale * c["kPrefilterOffsetLimit"])]
        premises.append(t < q(cap(c)) if capped else t <= q(BINARY32.largest))
        for v in g:
            premises.append(magnitude(v) <= (q(SMALLEST_NORMAL32) * m if flush else 0))
        premises.append(magnitude(g_o) <= (q(SMALLEST_NORMAL32) if flush else 0))
        p_z = r.round(a[0] + g[0])
        p_y = r.round(a[1] + g[1])
        s_zy = r.round(p_z + p_y)
        p_x = r.round(a[2] + g[2])
        s_zyx = r.round(s_zy + p_x)
        d = r.round(s_zyx + o + g_o)
        premises += r.constraints + [r.no_overflow()]  # d' finite: no infinity on the way
        exact = sum(a) + o
        size = sum(magnitude(v) for v in a) + magnitude(o)
        claim = magnitude(d - exact) + q(MARGIN) * size < t / f
        yield mode_name(direction, ftz, daz), premises, claim


@lemma.check("error core, host rounding, below the cap (sse2, avx128, avx2)")
def core_host(c, plant):
    return list(core_cases(c, plant, DIRECTIONS, FLUSH_MODES, capped=plant != "overflow-fault"))


@lemma.check("error core, embedded round-to-nearest, no cap (avx512)")
def core_nearest(c, plant):
    return list(core_cases(c, plant, ["RNE"], FLUSH_MODES, capped=False))


@lemma.check("2^16 D at least 2^-20 M' from zero: the plain binary64 distance is nonzero")
def binary64_nonzero(c, plant):
    f = doubling_factor(c)
    scale = c["kPrefilterScale"]
    cases = []
    for direction in DIRECTIONS:
        r = RealRounding(BINARY64, direction, subnormal_results=False)
        a = z3.Reals("a_z a_y a_x")
        o, d, t = z3.Reals("o d T")
        size = sum(magnitude(v) for v in a) + magnitude(o)
        # Coordinates and T below the largest binary32 value, n' at most 2^17: the sums never overflow.
        premises = [f * magnitude(d) > t, magnitude(d - (sum(a) + o)) + q(MARGIN) * size < t / f,
                    magnitude(o) < q(2**127)] + [magnitude(v) < q(2**145) for v in a]
        distance = r.round(r.round(r.round((a[0] + a[1]) / q(scale)) + a[2] / q(scale)) + o / q(scale))
        premises += r.constraints + [r.no_overflow()]
        cases.append((direction, premises, distance != 0))
    return cases


# --- bit-level facts -------------------------------------------------------

F32 = BINARY32.sort()
F64 = BINARY64.sort()


def widened(v):
    return z3.fpToFP(z3.RNE(), v, F64)  # exact


def pattern_value(bits):
    return z3.fpBVToFP(bits, F32)


def magnitude_bits(bits):
    return bits & 0x7fffffff


def doubled_beats_threshold(c, d_bits, t_bits, capped_by_min):
    doubled = magnitude_bits(d_bits) + c["kPrefilterDoubling"]
    if capped_by_min:
        cap_bits = z3.BitVecVal(c["kPrefilterCapBits"], 32)
        doubled = z3.If(doubled < cap_bits, doubled, cap_bits)
    return doubled > t_bits  # signed, as the compare instructions take it


def encoding_claim(c, d_bits, t_bits):
    """What the bit test must establish: d' finite, f |d'| > T, T below the cap."""
    f = doubling_factor(c)
    d = pattern_value(d_bits)
    t = pattern_value(t_bits)
    scaled = z3.fpMul(z3.RNE(), widened(z3.fpAbs(d)), z3.FPVal(float(f), F64))  # exact in binary64
    return z3.And(z3.Not(z3.fpIsInf(d)), z3.Not(z3.fpIsNaN(d)), z3.Not(z3.fpIsNaN(t)),
                  z3.fpGT(scaled, widened(t)), z3.fpLT(widened(t), fp_value(cap(c), F64)))


def threshold_premises(c, t_bits):
    """T's pattern has no sign bit, and T >= B >= 2^-119 or T is a NaN."""
    t = pattern_value(t_bits)
    floor = z3.FPVal(float(c["kPrefilterBoundFloor"]), F32)
    return [z3.Extract(31, 31, t_bits) == 0, z3.Or(z3.fpIsNaN(t), z3.fpGEQ(t, floor))]


@lemma.check("bit test: 2|d'| > T and T < 2^109 as two compares (sse2, avx128)")
def encoding_sse(c, plant):
    d_bits, t_bits = z3.BitVecs("d t", 32)
    cap_bits = z3.BitVecVal(c["kPrefilterCapBits"], 32)
    cleared = doubled_beats_threshold(c, d_bits, t_bits, False)
    if plant != "overflow-fault":
        cleared = z3.And(cleared, cap_bits > t_bits)
    return [("", threshold_premises(c, t_bits) + [cleared], encoding_claim(c, d_bits, t_bits))]


@lemma.check("bit test: the doubled pattern capped by a min (avx2)")
def encoding_avx2(c, plant):
    d_bits, t_bits = z3.BitVecs("d t", 32)
    cleared = doubled_beats_threshold(c, d_bits, t_bits, plant != "overflow-fault")
    return [("", threshold_premises(c, t_bits) + [cleared], encoding_claim(c, d_bits, t_bits))]


@lemma.check("bit test: no cap, for finite coordinates (avx512, round-to-nearest)")
def encoding_avx512(c, plant):
    d_bits, t_bits = z3.BitVecs("d t", 32)
    cleared = doubled_beats_threshold(c, d_bits, t_bits, False)
    d = pattern_value(d_bits)
    t = pattern_value(t_bits)
    f = doubling_factor(c)
    scaled = z3.fpMul(z3.RNE(), widened(z3.fpAbs(d)), z3.FPVal(float(f), F64))
    claim = z3.And(z3.Not(z3.fpIsInf(d)), z3.Not(z3.fpIsNaN(d)), z3.fpGT(scaled, widened(t)))
    # T is infinite or NaN only for a coordinate that is (d' is then too), or B's pattern when off.
    finite_or_off = z3.Or(z3.Not(z3.Or(z3.fpIsInf(t), z3.fpIsNaN(t))), t_bits == c["kPrefilterOffBits"])
    return [("", threshold_premises(c, t_bits) + [cleared, finite_or_off], claim)]


@lemma.check("an infinite or NaN coordinate leaves d' infinite or NaN")
def nonfinite_coordinate(c, plant):
    cases = []
    for direction in DIRECTIONS:
        rm = Z3_DIRECTIONS[direction]
        n, x, before, after = z3.FPs("n x before after", F32)
        d = z3.fpAdd(rm, z3.fpAdd(rm, before, z3.fpMul(rm, n, x)), after)
        premises = [z3.Or(z3.fpIsInf(x), z3.fpIsNaN(x))]
        cases.append((direction, premises, z3.Or(z3.fpIsInf(d), z3.fpIsNaN(d))))
    return cases


@lemma.check("T as the binary32 sum |x| + |y| + |z| + B is at least each term (sse2, avx128)")
def summed_threshold(c, plant):
    cases = []
    floor = z3.FPVal(float(c["kPrefilterBoundFloor"]), F32)
    for direction, (ftz, daz) in itertools.product(DIRECTIONS, FLUSH_MODES):
        rm = Z3_DIRECTIONS[direction]
        x, y, z, b = z3.FPs("x y z B", F32)
        operand = flushed if daz else (lambda v: v)
        result = flushed if ftz else (lambda v: v)

        def add(p, q):
            return result(z3.fpAdd(rm, operand(p), operand(q)))

        terms = [z3.fpAbs(v) for v in (x, y, z)]
        t = add(add(add(terms[0], terms[1]), terms[2]), b)
        premises = [z3.fpGEQ(b, floor)] + [z3.Not(z3.fpIsNaN(v)) for v in (x, y, z, b)]
        # The arithmetic reads a coordinate as its flushed value under DAZ, and so does the plain scan.
        claim = z3.And([z3.fpGEQ(t, operand(v)) for v in terms + [b]])
        cases.append((mode_name(direction, ftz, daz), premises, claim))
    return cases


@lemma.check("T as a max of magnitude patterns is at least each magnitude (avx2, avx512)")
def max_threshold(c, plant):
    p, q = z3.BitVecs("p q", 32)
    premises = [z3.Extract(31, 31, p) == 0, z3.Extract(31, 31, q) == 0,
                z3.Not(z3.fpIsNaN(pattern_value(p))), z3.Not(z3.fpIsNaN(pattern_value(q)))]
    signed = z3.If(p > q, p, q)
    unsigned = z3.If(z3.UGT(p, q), p, q)
    claims = [z3.fpGEQ(pattern_value(m), pattern_value(v)) for m in (signed, unsigned) for v in (p, q)]
    return [("", premises, z3.And(claims))]


@lemma.check("B >= 2^-119 and |o'| <= 2^15 B (1 + 2^-22); o' is 2^16 offset but for a flush")
def bound_from_offset(c, plant):
    cases = []
    for direction, (ftz, daz) in itertools.product(DIRECTIONS, FLUSH_MODES):
        rm = Z3_DIRECTIONS[direction]
        v = z3.FP("offset", F32)
        operand = flushed if daz else (lambda w: w)
        result = flushed if ftz else (lambda w: w)
        exact = z3.fpMul(z3.RNE(), widened(v), z3.FPVal(float(c["kPrefilterScale"]), F64))
        scaled = result(z3.fpMul(rm, operand(v), z3.FPVal(float(c["kPrefilterScale"]), F32)))
        size = z3.fpAbs(scaled)
        slope = z3.FPVal(float(c["kPrefilterBoundSlope"]), F32)
        floor = z3.FPVal(float(c["kPrefilterBoundFloor"]), F32)
        general = result(z3.fpAdd(rm, operand(result(z3.fpMul(rm, operand(size), slope))), floor))
        b = z3.If(z3.fpGEQ(size, z3.FPVal(float(c["kPrefilterSmallOffset"]), F32)), general,
                  z3.FPVal(float(c["kPrefilterSmallOffsetBound"]), F32))
        limit = z3.fpMul(z3.RNE(), widened(b), z3.FPVal(float(offset_per_bound(c)), F64))  # exact
        flush_error = z3.fpAbs(z3.fpSub(z3.RNE(), widened(scaled), exact))
        premises = [z3.Not(z3.fpIsNaN(v)), z3.Not(z3.fpIsInf(v)),
                    z3.fpLT(z3.fpAbs(v), z3.FPVal(float(c["kPrefilterOffsetLimit"]), F32))]
        if daz:
            # Under DAZ the plane's widening to binary64 (MakeScanPlane) already read a subnormal offset as zero.
            premises.append(z3.Not(z3.fpIsSubnormal(v)))
        claim = z3.And(z3.fpGEQ(b, floor), z3.fpLEQ(z3.fpAbs(exact), limit),
                       z3.fpLT(flush_error, z3.FPVal(float(SMALLEST_NORMAL32), F64)) if (ftz or daz)
                       else z3.fpEQ(widened(scaled), exact))
        cases.append((mode_name(direction, ftz, daz), premises, claim))
    return cases


if __name__ == "__main__":
    run(lemma)
