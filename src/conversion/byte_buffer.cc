/*
 * Keeps the one allocator that make_byte_buffer calls, handed out by reference so that assigning
 * to it replaces it.
 */
#include "conversion/byte_buffer.h"

namespace txtcel {
namespace {

unsigned char* host_allocate(std::size_t size) {
    return static_cast<unsigned char*>(platform::allocate_aligned(size, BUFFER_ALIGNMENT));
}

}  // namespace

buffer_allocator& active_buffer_allocator() {
    static buffer_allocator active = host_allocate;
    return active;
}

}  // namespace txtcel
