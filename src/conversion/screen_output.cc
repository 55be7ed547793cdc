#include "conversion/screen_output.h"

#include <algorithm>
#include <cstring>

#include "conversion/constants.h"

namespace txtcel {
namespace {

// Writes out the first `size` bytes of the buffer and moves the rest up.
// Returns false when the write fails or failed before.
bool write_out(screen_stream& output, std::size_t size) {
    if (output.failed) return false;
    if (size > 0 && !platform::write_all(output.file, output.buffer.get(), size)) {
        output.failed = true;
        output.used = 0;
        return false;
    }
    std::memmove(output.buffer.get(), output.buffer.get() + size, output.used - size);
    output.used -= size;
    output.written += size;
    return true;
}

// Writes out full buffers while the bytes stored run past capacity.
bool write_full_buffers(screen_stream& output) {
    while (output.used > output.capacity) {
        if (!write_out(output, output.capacity)) return false;
    }
    return true;
}

}  // namespace

bool allocate_screen_stream(screen_stream& output, std::size_t capacity) {
    output = screen_stream{};
    output.capacity = std::max<std::size_t>(capacity, 1);
    output.convert = active_cell_kernel();
    output.buffer = make_byte_buffer(output.capacity + KERNEL_WRITE_SLACK);
    return output.buffer != nullptr;
}

bool open_screen_stream(screen_stream& output, const char* name, const platform::file& input,
                        std::size_t capacity) {
    // The buffer comes first: a run that has no memory for it must leave an
    // existing output as it was, not truncated.
    return allocate_screen_stream(output, capacity) &&
           platform::create_for_writing(name, input, output.file);
}

bool put_text(screen_stream& output, const unsigned char* text, std::size_t count,
              line_state& line) {
    for (;;) {
        std::size_t taken =
            output.convert(text, count, line, output.buffer.get(), output.used, output.capacity);
        text += taken;
        count -= taken;
        // Bytes past capacity mean the buffer is full and more is to come.
        if (!write_full_buffers(output)) return false;
        if (count == 0) return true;
    }
}

bool put_cell(screen_stream& output, unsigned char character, line_state& line) {
    output.buffer[output.used] = character;
    output.buffer[output.used + 1] = line.attribute;
    output.used += 2;
    ++line.column;
    return write_full_buffers(output);
}

bool put_blank_cells(screen_stream& output, std::uint64_t count, unsigned char attribute) {
    for (; count > 0; --count) {
        output.buffer[output.used] = BLANK_CHAR;
        output.buffer[output.used + 1] = attribute;
        output.used += 2;
        if (!write_full_buffers(output)) return false;
    }
    return true;
}

bool close_screen_stream(screen_stream& output) {
    bool written = !platform::is_open(output.file) || write_out(output, output.used);
    output.buffer.reset();
    bool closed = platform::close_file(output.file);
    return written && closed;
}

}  // namespace txtcel
