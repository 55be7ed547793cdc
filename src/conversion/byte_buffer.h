// The load and output buffers. They start on a cache line: the system's copy
// into and out of a process runs markedly slower from a buffer that does not
// (measured on a large conversion: a third more time with the buffers 16
// bytes past a page boundary, where plain new[] puts blocks this large).
#pragma once

#include <cstddef>
#include <memory>

#include "platform/file.h"

namespace txtcel {

constexpr std::size_t BUFFER_ALIGNMENT = 64;

struct aligned_delete {
    void operator()(unsigned char* bytes) const { platform::release_aligned(bytes); }
};

using byte_buffer = std::unique_ptr<unsigned char[], aligned_delete>;

// Allocates `size` bytes on a cache line, or returns nullptr when there is no
// memory for them. Tests put a failing allocator in its place.
using buffer_allocator = unsigned char* (*)(std::size_t size);

// --- Interface ---

// The allocator in use; starts as platform::allocate_aligned.
buffer_allocator& active_buffer_allocator();

// Uninitialised storage of `size` bytes, or an empty buffer when it cannot
// be allocated: a caller reports that as the failure of its own step.
inline byte_buffer make_byte_buffer(std::size_t size) {
    return byte_buffer(active_buffer_allocator()(size));
}

}  // namespace txtcel
