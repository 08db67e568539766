"""Lemma E of bounds.h: an edge cleared from its two end distances.

Linear real arithmetic over the binary64 rounding model, in every
direction. No binary64 value here falls below the normal range: the
projections of binary32 data are multiples of 2^-298, so FTZ and DAZ
change nothing.
"""
from fractions import Fraction

import z3

from checks import Lemma, run
from rounding import BINARY64, DIRECTIONS, RealRounding, magnitude, q

lemma = Lemma("Lemma E", plants={"ratio-too-small": {"kStripPrefilterRatio": Fraction(1, 2**53)}})

GRAIN = Fraction(1, 2**298)   # every nonzero projection or distance is at least this
REACH = Fraction(2**131)      # and every one is below this (finite binary32 data)


def in_range(*values):
    return [magnitude(v) < q(REACH) for v in values]


def nonzero_at_least_grain(v):
    return z3.Or(v == 0, magnitude(v) >= q(GRAIN))


def same_signs(a, b):
    return z3.Or(z3.And(a > 0, b > 0), z3.And(a < 0, b < 0))


def plain_accepts(r, s_p, s_q, d_q):
    """The plain test's 0 <= t <= 1 for t = RN(-dQ / RN(sP - sQ)), sP != sQ, as linear constraints."""
    premises = []
    den = r.round(s_p - s_q, "denominator")
    # The quotient is far above the underflow threshold, so t keeps its sign and is never -0.
    slack = 1 / (1 - q(BINARY64.unit_roundoff(r.direction)))
    accepted = z3.Or(
        z3.And(den > 0, -d_q >= 0, -d_q <= slack * den),
        z3.And(den < 0, d_q >= 0, d_q <= -slack * den))
    premises.append(s_p != s_q)
    return premises, accepted


@lemma.check("dP, dQ of one sign with |dP| > 2^-40 |dQ|: the plain test rejects the edge")
def rejects(c, plant):
    cases = []
    for direction in DIRECTIONS:
        r = RealRounding(BINARY64, direction, subnormal_results=False)
        s_p, s_q, offset = z3.Reals("sP sQ offset")
        d_p = r.round(s_p + offset, "dP")
        d_q = r.round(s_q + offset, "dQ")
        accept_premises, accepted = plain_accepts(r, s_p, s_q, d_q)
        premises = in_range(s_p, s_q, offset) + [nonzero_at_least_grain(v) for v in (d_p, d_q, s_p - s_q)]
        premises += [same_signs(d_p, d_q), magnitude(d_p) > q(c["kStripPrefilterRatio"]) * magnitude(d_q)]
        premises += accept_premises + r.constraints + [r.no_overflow()]
        cases.append((direction, premises, z3.Not(accepted)))
    return cases


@lemma.check("RN(dQ RN(dP - 2^-40 dQ)) > 0 with dP finite gives that")
def edge_test(c, plant):
    cases = []
    for direction in DIRECTIONS:
        r = RealRounding(BINARY64, direction, subnormal_results=False)
        d_p, d_q = z3.Reals("dP dQ")
        # 2^-40 dQ is exact: a nonzero dQ is at least 2^-298.
        margin = r.round(d_p - q(c["kStripPrefilterRatio"]) * d_q, "margin")
        # A rounded product is positive only when the exact one is.
        cleared = same_signs(d_q, margin)
        premises = in_range(d_p, d_q) + [nonzero_at_least_grain(d_q), cleared] + r.constraints + [r.no_overflow()]
        claim = z3.And(same_signs(d_p, d_q), magnitude(d_p) > q(c["kStripPrefilterRatio"]) * magnitude(d_q))
        cases.append((direction, premises, claim))
    return cases


if __name__ == "__main__":
    run(lemma)
