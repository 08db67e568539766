// What lanes may ask of the shared loops (block_scans.h) beyond the
// defaults. Lanes derive from SharedLoopDefaults and hide a member to
// change it; the loops read nothing else of them but their interface.
#pragma once

#include <cstddef>
#include <cstdint>

namespace brimvale {
// Internal linkage, for the same reason as in scan_plane.h.
namespace {

struct SharedLoopDefaults {
    // At a page seam, and for the records after the last whole block, the
    // loops take the plain scan. Lanes whose block is long enough that
    // this costs more than a block test instead have the block moved back:
    // it ends at the last record it may load, and records tested already
    // are tested again, which changes no answer and no flag.
    static constexpr bool kMovesBackAtSeams = false;
    // How far ahead the hot loops prefetch, and from which array size in
    // bytes: in the caches a prefetch is only work.
    static constexpr std::uintptr_t kPrefetchBytes = 8192;
    static constexpr std::int64_t kPrefetchFromBytes = 0;
    // After two turns in a row that the prefilter could not clear, this
    // many turns of points go straight to the exact test: on data crowding
    // the plane the prefilter is work that clears nothing. None by default.
    static constexpr std::int64_t kExactRunTurns = 0;
};

}  // namespace
}  // namespace brimvale
