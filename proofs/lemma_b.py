"""Lemma B of bounds.h: the strip's band, and its three binary64 encodings.

The band's claim is linear real arithmetic; the encodings (bit patterns on
high halves, ordered compares, high words less a start) are checked over
every 64-bit pattern in z3's floating-point and bit-vector theories.
"""
from fractions import Fraction

import z3

from checks import Lemma, run
from lemma_e import in_range, nonzero_at_least_grain, same_signs
from rounding import BINARY64, DIRECTIONS, RealRounding, magnitude, q

lemma = Lemma("Lemma B", plants={"band-ulp-wide": {}, "width-ulp-wide": {"kStripBandWidth": Fraction(2**40) * (1 + Fraction(1, 2**52))}})

F64 = BINARY64.sort()
SIGN = 1 << 63


def is_power_of_two(value):
    return value > 0 and (value.numerator & (value.numerator - 1)) == 0 and (value.denominator & (value.denominator - 1)) == 0


def scaled(r, value, factor, name):
    """value * factor: exact for a power of two (no result leaves the normal range here), else rounded."""
    return q(factor) * value if is_power_of_two(factor) else r.round(q(factor) * value, name)


@lemma.check("both ends inside (L, H): one sign, nonzero, |dP| > 2^-40 |dQ| (Lemma E's premises)")
def band(c, plant):
    cases = []
    for direction in DIRECTIONS:
        r = RealRounding(BINARY64, direction, subnormal_results=False)
        d0, d_p, d_q = z3.Reals("d0 dP dQ")
        low = scaled(r, magnitude(d0), c["kStripBandLowScale"], "L")
        high = z3.If(low < q(c["kStripBandCapLow"]), scaled(r, low, c["kStripBandWidth"], "H"), q(c["kLargestDouble"]))
        side = z3.If(d0 < 0, -1, 1)
        premises = in_range(d0, d_p, d_q) + [nonzero_at_least_grain(d0)] + r.constraints + [r.no_overflow()]
        premises += [z3.And(low < side * v, side * v < high) for v in (d_p, d_q)]
        claim = z3.And(same_signs(d_p, d_q), magnitude(d_p) > q(c["kStripPrefilterRatio"]) * magnitude(d_q))
        cases.append((direction, premises, claim))
    return cases


def band_ends(c):
    """L = |d0| 2^-20 and H as MakeStripBand makes them, as binary64 patterns, for any d0."""
    low_bits = z3.BitVec("L", 64)
    low = z3.fpBVToFP(low_bits, F64)
    # L has no sign, and is zero, at least 2^-318 (|d0| >= 2^-298), infinite or NaN.
    premises = [z3.Extract(63, 63, low_bits) == 0,
                z3.Or(z3.fpIsZero(low), z3.fpGEQ(low, z3.FPVal(2.0**-318, F64)), z3.fpIsInf(low), z3.fpIsNaN(low))]
    width_exponent = c["kStripBandWidth"].numerator.bit_length() - 1
    below_cap = z3.fpLT(low, z3.FPVal(float(c["kStripBandCapLow"]), F64))
    # A normal L times 2^40 adds 40 to the exponent field; zero stays zero.
    product = z3.If(z3.fpIsZero(low), low_bits, low_bits + (width_exponent << 52))
    high_bits = z3.If(below_cap, product, z3.BitVecVal(0x7fefffffffffffff, 64))
    return premises, low_bits, high_bits


def fp(bits):
    return z3.fpBVToFP(bits, F64)


def high_half(bits):
    return z3.Extract(63, 32, bits)


def inside_band(c, d_bits, flip, low_bits, high_bits):
    """The claim: d lies on the band's side, its magnitude strictly between L and H."""
    oriented = fp(d_bits ^ z3.If(flip, z3.BitVecVal(SIGN, 64), z3.BitVecVal(0, 64)))
    return z3.And(z3.fpGT(oriented, fp(low_bits)), z3.fpLT(oriented, fp(high_bits)))


def encoding_case(c, test):
    if not is_power_of_two(c["kStripBandWidth"]):
        return [("the encodings need H = L 2^40 exactly: a power of two", [], z3.BoolVal(False))]
    premises, low_bits, high_bits = band_ends(c)
    d_bits = z3.BitVec("d", 64)
    flip = z3.Bool("flip")
    premises.append(test(d_bits, flip, low_bits, high_bits))
    return [("", premises, inside_band(c, d_bits, flip, low_bits, high_bits))]


@lemma.check("band on the high halves of the patterns, signed (sse2, avx128)")
def encoding_sse(c, plant):
    def test(d_bits, flip, low_bits, high_bits):
        oriented = high_half(d_bits ^ z3.If(flip, z3.BitVecVal(SIGN, 64), z3.BitVecVal(0, 64)))
        below_high = high_half(high_bits) >= oriented if plant == "band-ulp-wide" else high_half(high_bits) > oriented
        return z3.And(oriented > high_half(low_bits), below_high)
    return encoding_case(c, test)


@lemma.check("band by ordered compares (avx2)")
def encoding_avx2(c, plant):
    def test(d_bits, flip, low_bits, high_bits):
        oriented = fp(d_bits ^ z3.If(flip, z3.BitVecVal(SIGN, 64), z3.BitVecVal(0, 64)))
        below_high = (z3.fpLEQ if plant == "band-ulp-wide" else z3.fpLT)(oriented, fp(high_bits))
        return z3.And(z3.fpGT(oriented, fp(low_bits)), below_high)
    return encoding_case(c, test)


@lemma.check("band as one unsigned range of high words (neon)")
def encoding_neon(c, plant):
    def test(d_bits, flip, low_bits, high_bits):
        sign = z3.If(flip, z3.BitVecVal(SIGN, 64), z3.BitVecVal(0, 64))
        low = high_half(low_bits | sign)    # copysign(L, flip)
        high = high_half(high_bits | sign)
        nonempty = z3.And(z3.fpLT(fp(low_bits), fp(high_bits)), z3.UGT(high, low + 1))
        start = z3.If(nonempty, low + 1, z3.BitVecVal(0, 32))
        width = z3.If(nonempty, high - low - 1, z3.BitVecVal(0, 32))
        if plant == "band-ulp-wide":
            width = width + 1
        # vsubhn: the high word of d's pattern less start in the high word, which borrows nothing.
        place = high_half(d_bits - z3.Concat(start, z3.BitVecVal(0, 32)))
        return z3.ULT(place, width)
    return encoding_case(c, test)


if __name__ == "__main__":
    run(lemma)
