// A file name the program makes, in a buffer from the same allocator as the
// load and output buffers. It has no bound of its own: a system whose memory
// is tight sizes that allocator for the longest name its command line holds.
#pragma once

#include <cstddef>
#include <string_view>

#include "conversion/byte_buffer.h"

namespace txtcel {

struct name_buffer {
    byte_buffer bytes;  // size + 1 bytes, the last one a NUL
    std::size_t size = 0;

    // The name, or "" when none is held.
    const char* c_str() const { return bytes ? reinterpret_cast<const char*>(bytes.get()) : ""; }
    std::string_view view() const { return {c_str(), size}; }
};

// --- Interface ---

// Gives `name` room for `size` bytes and a NUL after them, dropping what it
// held. Returns the first of those bytes, or nullptr, with `name` left
// empty, when there is no memory for them.
inline char* resize_name(name_buffer& name, std::size_t size) {
    name = name_buffer{};
    name.bytes = make_byte_buffer(size + 1);
    if (!name.bytes) return nullptr;
    name.size = size;
    name.bytes[size] = '\0';
    return reinterpret_cast<char*>(name.bytes.get());
}

}  // namespace txtcel
