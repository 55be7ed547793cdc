// The load and output buffers. They start on a cache line: the system's copy
// into and out of a process runs markedly slower from a buffer that does not
// (measured on a large conversion: a third more time with the buffers 16
// bytes past a page boundary, where plain new[] puts blocks this large).
#pragma once

#include <cstddef>
#include <memory>
#include <new>

namespace txtcel {

constexpr std::size_t BUFFER_ALIGNMENT = 64;

struct aligned_delete {
    void operator()(unsigned char* bytes) const {
        ::operator delete[](bytes, std::align_val_t{BUFFER_ALIGNMENT});
    }
};

using byte_buffer = std::unique_ptr<unsigned char[], aligned_delete>;

// Uninitialised storage of `size` bytes; throws std::bad_alloc like new[].
inline byte_buffer make_byte_buffer(std::size_t size) {
    return byte_buffer(new (std::align_val_t{BUFFER_ALIGNMENT}) unsigned char[size]);
}

}  // namespace txtcel
