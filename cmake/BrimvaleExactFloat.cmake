# Floating-point code generation that keeps every answer bit-exact.
#
# - No contraction of a*b+c into fused multiply-adds (GCC fuses by default on
#   aarch64 and wherever FMA is enabled), and nothing fast-math-like.
# - GCC 12's SLP vectoriser has been seen to fold away the binary32 rounding
#   of stored cross-product components; the differential tests against the
#   independent model catch it, and keeping SLP off on these sources avoids it.
# - The host may round in any direction, so no compiler may rewrite an
#   operation as one that rounds alike only to nearest: Clang otherwise
#   rounds -x to binary32 as the negation of x rounded, which differs
#   under round-down and round-up.
# - sqrt needs no errno: its argument is a sum of squares, so the call into
#   libm that would set errno is dead weight. This changes no value.
# - 32-bit x86 must use SSE2 arithmetic, never x87 excess precision.
function(brimvale_exact_float target scope)
  target_compile_options(${target} ${scope}
    -ffp-contract=off
    -fno-fast-math
    -frounding-math
    -fno-math-errno
    $<$<CXX_COMPILER_ID:GNU>:-fno-tree-slp-vectorize>)
  if(CMAKE_SYSTEM_PROCESSOR MATCHES "^(i.86|x86)$")
    target_compile_options(${target} ${scope} -msse2 -mfpmath=sse)
  endif()
endfunction()
