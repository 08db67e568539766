"""Lemma N of bounds.h: the NEON point prefilter's byte test.

Checked here: the test on top bytes (halved exponents) establishes the
inequalities the lemma's argument starts from, over every binary32 pattern
of d, q, r and B. The error core of the divided plane is argued in
bounds.h and not yet machine-checked (docs/proofs.md).
"""
import z3

from checks import Lemma, run
from rounding import BINARY32, BINARY64

lemma = Lemma("Lemma N", plants={"top-byte-uncorrected": {"kDistanceByteMax": (127 + 109) // 2}})

F32 = BINARY32.sort()
F64 = BINARY64.sort()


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
    scale = 2 * bias
    claims = [z3.Not(z3.fpIsNaN(size)), z3.Not(z3.fpIsInf(size)), z3.fpIsNormal(size),
              z3.fpLT(size, z3.FPVal(2.0**c["kPrefilterCapExponent"], F64)),
              z3.fpGT(times_power_of_two(size, scale), z3.fpAbs(widened(q))),
              z3.fpGT(times_power_of_two(size, scale), z3.fpAbs(widened(r))),
              z3.Implies(b != 0, z3.fpGT(size, widened(b))), b != 0]
    return [("", premises, z3.And(claims))]


if __name__ == "__main__":
    run(lemma)
