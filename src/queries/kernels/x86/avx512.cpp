// The AVX-512 kernel, built twice: with Foundation alone, and with DQ, whose
// VRANGEPS saves a few operations a block. Its point lanes are in
// avx512/point_lanes.h, its strip lanes in avx512/strip_lanes.h; each
// binary64 lane does exactly the plain scan's operations in its order, and
// nothing here may use FMA.

// GCC 12 warns about the undefined vectors inside its own AVX-512 intrinsics.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#pragma GCC diagnostic ignored "-Wuninitialized"
#endif
#include "queries/kernels/block_scans.h"
#include "queries/kernels/x86/avx512/point_lanes.h"
#include "queries/kernels/x86/avx512/strip_lanes.h"

BRIMVALE_KERNEL_OF_LANES(Avx512PointLanes, Avx512StripLanes)
