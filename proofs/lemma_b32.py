"""Lemma B32 of bounds.h: the band certified from Lemma P's binary32 distance (avx512).

Linear real arithmetic: Lemma P's error core (to nearest, as the lanes
round) and the plain scan's binary64 error in the host's direction give the
band's two ends from the binary32 tests on a = |d'|.
"""
from fractions import Fraction

import z3

from checks import Lemma, run
from rounding import BINARY64, DIRECTIONS, RealRounding, magnitude, q

lemma = Lemma("Lemma B32", plants={"high-ulp-wide": {"kBinary32BandHighScale": Fraction(2**16) * Fraction(5, 8) * (1 + Fraction(1, 2**52))},
                                  "low-halved": {"kBinary32BandLowScale": Fraction(2**16)}})

MARGIN = Fraction(1, 2**20)                        # Lemma P: |d' - 2^16 D| + 2^-20 M' < T/2
BINARY64_SCAN_ERROR = 3 * Fraction(1, 2**52)       # |d - D| <= 3 * 2^-52 M in any direction


@lemma.check("a > max(T, L2) and max(a, T) <= H2 put the binary64 distance inside (L, H)")
def certified(c, plant):
    cases = []
    scale = q(c["kPrefilterScale"])
    for direction in DIRECTIONS:
        r = RealRounding(BINARY64, direction, subnormal_results=False)
        exact, d_prime, d, size, t, low, high, low2, high2 = z3.Reals("D dprime d M T L H L2 H2")
        # The band's ends, with the code's binary64 products and its binary32 roundings outward (AtLeast, AtMost).
        premises = [low > 0, high > low, size >= magnitude(exact), t > 0, d_prime > 0, high < q(c["kBinary32BandCapHigh"]),
                    low2 >= r.round(low * q(c["kBinary32BandLowScale"]), "L2"),
                    high2 <= r.round(high * q(c["kBinary32BandHighScale"]), "H2"),
                    magnitude(d_prime - scale * exact) + q(MARGIN) * scale * size < t / 2,
                    magnitude(d - exact) <= q(BINARY64_SCAN_ERROR) * size,
                    d_prime > t, d_prime > low2, d_prime <= high2, t <= high2]
        premises += r.constraints + [r.no_overflow()]
        cases.append((direction, premises, z3.And(d > low, d < high)))
    return cases


if __name__ == "__main__":
    run(lemma)
