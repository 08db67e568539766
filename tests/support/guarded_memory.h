// Test inputs whose every byte the code under test may read, and nothing more.
//
// GuardedBytes copies bytes into freshly mapped read-only pages so that the
// last byte sits right before an inaccessible guard page. Reading one byte
// past the end, or writing anywhere, faults at once and kills the test.
#pragma once

#include <cstddef>
#include <vector>

#include "brimvale.h"

namespace brimvale_test {

class GuardedBytes {
public:
    enum class Guard {
        kAfter,           // guard page right after the last byte
        kBeforeAndAfter,  // and another one before the first data page
    };

    // A size of 0 gives a pointer right at the guard page: nothing readable.
    // `readable_after` more bytes may be read past the copy before the
    // guard page; as records need no alignment, a test may end the copy at
    // any offset from the page seam.
    GuardedBytes(const void* source, std::size_t size, Guard guard = Guard::kAfter, std::size_t readable_after = 0);
    ~GuardedBytes();

    GuardedBytes(GuardedBytes&& other) noexcept;
    GuardedBytes& operator=(GuardedBytes&& other) = delete;
    GuardedBytes(const GuardedBytes&) = delete;
    GuardedBytes& operator=(const GuardedBytes&) = delete;

    const unsigned char* data() const { return data_; }
    std::size_t size() const { return size_; }

    // The bytes seen as records of type T, for passing on: the start may
    // not keep T's alignment, so the test itself reads nothing through it.
    template <typename T>
    const T* As() const {
        return reinterpret_cast<const T*>(data_);
    }

private:
    void* mapping_ = nullptr;
    std::size_t mapping_size_ = 0;
    const unsigned char* data_ = nullptr;
    std::size_t size_ = 0;
};

// Whole 12-byte points, then `readable_after` bytes before the guard page.
GuardedBytes GuardPoints(const std::vector<Vec3>& points, std::size_t readable_after = 0);

// Vertex records of which only the positions may be read: the guard page
// follows the last record's position `readable_after` bytes later, so with
// fewer than 12 the host bytes of the last record lie partly on it.
GuardedBytes GuardVertexPositions(const std::vector<TriVertex>& vertices, std::size_t readable_after = 0);

// A triangle readable up to byte 60: v2's host bytes lie on the guard page.
GuardedBytes GuardTriPositions(const Tri& tri);

}  // namespace brimvale_test
