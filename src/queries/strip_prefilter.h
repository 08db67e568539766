// When an edge can be cleared without its division.
//
// Take dP = RN(sP + offset) and dQ = RN(sQ + offset), the end points'
// distances in binary64; dQ is exactly the plain test's numerator before its
// sign flip. The kernels clear an edge when dP is finite and
//     RN(dQ * RN(dP - 2^-40 dQ)) > 0.
// 2^-40 dQ is exact (a nonzero dQ is at least 2^-298 in magnitude), and each
// rounding keeps the sign of its exact result, a product that underflows
// to zero failing the test; so a cleared edge has dP and dQ nonzero with the
// same sign and |dP| > 2^-40 |dQ|. Then dQ is finite too, so sP, sQ and the
// offset all are, and the plain test cannot accept the edge:
// - sP = sQ: the plain test skips the edge.
// - Say dQ > 0 (the other sign mirrors it). If sP > sQ, then
//   t = RN(-dQ / RN(sP - sQ)) is negative, and never -0: projections of
//   finite binary32 data are multiples of 2^-298 below 2^259 in magnitude,
//   so the quotient stays far above the underflow threshold.
// - If sP < sQ, with d = sQ - sP > 0 exactly, the exact distances satisfy
//   dQ* - dP* = d and dP* > 0, so dQ* / d >= 1 + dP* / dQ* >= 1 + 2^-41;
//   three roundings of 2^-53 cannot bring t down to 1: t > 1.
// An infinite dP must take the division: with sP infinite and sQ finite,
// the plain t is -0 or +0, which the plain test accepts. NaN distances and
// zeros fail the ordered comparisons, and those edges take the division too.
#pragma once

#include <limits>

namespace brimvale {
// Internal linkage, for the same reason as in scan_plane.h.
namespace {

constexpr double kStripPrefilterRatio = 0x1p-40;
constexpr double kLargestDouble = std::numeric_limits<double>::max();

}  // namespace
}  // namespace brimvale
