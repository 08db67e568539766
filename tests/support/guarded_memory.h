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
    GuardedBytes(const void* source, std::size_t size, Guard guard = Guard::kAfter);
    ~GuardedBytes();

    GuardedBytes(GuardedBytes&& other) noexcept;
    GuardedBytes& operator=(GuardedBytes&& other) = delete;
    GuardedBytes(const GuardedBytes&) = delete;
    GuardedBytes& operator=(const GuardedBytes&) = delete;

    const unsigned char* data() const { return data_; }
    std::size_t size() const { return size_; }

    // The bytes seen as records of type T; the end is page-aligned, so the
    // start keeps T's alignment whenever the size is a multiple of it.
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

// Whole 12-byte points.
GuardedBytes GuardPoints(const std::vector<Vec3>& points);

// Vertex records of which only the positions may be read: the 12 host bytes
// of the last record lie on the guard page.
GuardedBytes GuardVertexPositions(const std::vector<TriVertex>& vertices);

// A triangle readable up to byte 60: v2's host bytes lie on the guard page.
GuardedBytes GuardTriPositions(const Tri& tri);

}  // namespace brimvale_test
