"""Lemma B32 of bounds.h: the band certified from Lemma P's binary32 distance (avx512).

Linear real arithmetic: Lemma P's error core (to nearest, as the lanes
round) and the plain scan's binary64 error in the host's direction give the
band's two ends from the binary32 tests on a = |d'|, on either side of the
plane; z3's bit-vector and floating-point theories check that the lanes'
tests on patterns, d''s sign flipped to the band's side, are those tests.
"""
import itertools
from fractions import Fraction

import z3

from checks import Lemma, run
from rounding import BINARY32, BINARY64, DIRECTIONS, RealRounding, magnitude, q

lemma = Lemma("Lemma B32", plants={"high-ulp-wide": {"kBinary32BandHighScale": Fraction(2**16) * Fraction(5, 8) * (1 + Fraction(1, 2**52))},
                                  "low-halved": {"kBinary32BandLowScale": Fraction(2**16)},
                                  "low-compare-unsigned": {}})

MARGIN = Fraction(1, 2**20)                        # Lemma P: |d' - 2^16 D| + 2^-20 M' < T/2
BINARY64_SCAN_ERROR = 3 * Fraction(1, 2**52)       # |d - D| <= 3 * 2^-52 M in any direction
SIDES = {"above": 1, "below": -1}                  # the band (L, H) above the plane, or (-H, -L) below it
F32 = BINARY32.sort()


@lemma.check("a > max(T, L2) and max(a, T) <= H2 put the binary64 distance inside (L, H)")
def certified(c, plant):
    cases = []
    scale = q(c["kPrefilterScale"])
    for direction, (side, sign) in itertools.product(DIRECTIONS, SIDES.items()):
        r = RealRounding(BINARY64, direction, subnormal_results=False)
        exact, d_prime, d, size, t, low, high, low2, high2 = z3.Reals("D dprime d M T L H L2 H2")
        a = sign * d_prime  # the pattern of d' with its sign flipped to the band's side
        # The band's ends, with the code's binary64 products and its binary32 roundings outward (AtLeast, AtMost).
        premises = [low > 0, high > low, size >= magnitude(exact), t > 0, a > 0, high < q(c["kBinary32BandCapHigh"]),
                    low2 >= r.round(low * q(c["kBinary32BandLowScale"]), "L2"),
                    high2 <= r.round(high * q(c["kBinary32BandHighScale"]), "H2"),
                    magnitude(d_prime - scale * exact) + q(MARGIN) * scale * size < t / 2,
                    magnitude(d - exact) <= q(BINARY64_SCAN_ERROR) * size,
                    a > t, a > low2, a <= high2, t <= high2]
        premises += r.constraints + [r.no_overflow()]
        cases.append((f"{direction}, {side}", premises, z3.And(sign * d > low, sign * d < high)))
    return cases


@lemma.check("InBand's patterns: d' with its sign flipped to the band's side passes only as a > max(T, L2), max(a, T) <= H2")
def in_band_patterns(c, plant):
    cases = []
    for side, sign in SIDES.items():
        d, largest, low, bound, high = z3.BitVecs("d largest L2 B H2", 32)
        flip = z3.BitVecVal(0 if sign > 0 else 1 << 31, 32)
        value = {name: z3.fpBVToFP(bits, F32) for name, bits in
                 (("d", d), ("m", largest), ("L2", low), ("B", bound), ("H2", high))}
        # Magnitude patterns: m (a NaN for a NaN coordinate), L2 rounded up (AtLeastAsBinary32), B >= Lemma P's
        # floor or the off pattern, H2 rounded down to a finite value (AtMostAsBinary32).
        premises = [z3.Extract(31, 31, bits) == 0 for bits in (largest, low, bound, high)]
        premises += [z3.Not(z3.fpIsNaN(value["L2"])), z3.Not(z3.fpIsNaN(value["H2"])), z3.Not(z3.fpIsInf(value["H2"])),
                     z3.Or(z3.fpGEQ(value["B"], z3.FPVal(float(c["kPrefilterBoundFloor"]), F32)),
                           bound == c["kPrefilterOffBits"])]
        oriented = d ^ flip
        band_low = z3.If(low > bound, low, bound)
        threshold = z3.If(z3.UGT(largest, band_low), largest, band_low)
        # Signed, as the lanes compare: unsigned, a d' on the other side would pass.
        above_low = z3.UGT(oriented, threshold) if plant == "low-compare-unsigned" else oriented > threshold
        in_band = z3.And(above_low, z3.If(oriented > largest, oriented, largest) <= high)
        a = z3.fpBVToFP(oriented, F32)
        on_side = value["d"] if sign > 0 else z3.fpNeg(value["d"])
        claims = [z3.Not(z3.fpIsNaN(a)), z3.Not(z3.fpIsInf(a)), z3.fpEQ(a, on_side), z3.fpGT(a, value["m"]),
                  z3.fpGT(a, value["B"]), z3.fpGT(a, value["L2"]), z3.fpLEQ(a, value["H2"]), z3.fpLEQ(value["m"], value["H2"])]
        cases.append((side, premises + [in_band], z3.And(claims)))
    return cases


if __name__ == "__main__":
    run(lemma)
