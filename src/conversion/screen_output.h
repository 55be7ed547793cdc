// The screen image file: a buffered, binary output stream of cells.
#pragma once

#include <cstddef>
#include <cstdint>

#include "conversion/buffer_sizes.h"
#include "conversion/byte_buffer.h"
#include "conversion/cell_kernels.h"
#include "platform/file.h"

namespace txtcel {

struct screen_stream {
    platform::file file;
    std::size_t capacity = DEFAULT_OUTPUT_BUFFER_SIZE;
    // capacity + KERNEL_WRITE_SLACK bytes; bytes past capacity wait there
    // for the next write.
    byte_buffer buffer;
    std::size_t used = 0;
    std::uint64_t written = 0;  // bytes written out so far
    convert_function convert = nullptr;
    // A write failed. The file keeps what the platform accepted; the bytes
    // still buffered are dropped and nothing more is written.
    bool failed = false;
};

// --- Interface ---

// Creates or truncates `name` for binary writing through a buffer of
// `capacity` bytes (at least 1), with the cell kernel in use now. The buffer
// is allocated before the file is touched. Returns false when there is no
// memory for it, when the file cannot be opened and when it is the input
// file itself; see platform::create_for_writing.
bool open_screen_stream(screen_stream& output, const char* name, const platform::file& input,
                        std::size_t capacity = DEFAULT_OUTPUT_BUFFER_SIZE);

// Allocates the buffer of `capacity` bytes (at least 1) for a stream whose
// file the caller opens into output.file. Returns false when there is no
// memory for it.
bool allocate_screen_stream(screen_stream& output,
                            std::size_t capacity = DEFAULT_OUTPUT_BUFFER_SIZE);

// Converts a chunk of text into cells; see convert_function. The buffer is
// written out, exactly `capacity` bytes at a time, whenever it is full and
// more is to come. Returns false when that write fails.
bool put_text(screen_stream& output, const unsigned char* text, std::size_t count,
              line_state& line);

// Appends one cell of `character` as it is, with the line's attribute: a LF
// or CR here is a glyph, not a line end. Returns false when a write fails.
bool put_cell(screen_stream& output, unsigned char character, line_state& line);

// Appends `count` blank cells. Returns false when a write fails.
bool put_blank_cells(screen_stream& output, std::uint64_t count, unsigned char attribute);

// The cells put so far, written out or not.
inline std::uint64_t cells_put(const screen_stream& output) {
    return (output.written + output.used) / 2;
}

// Writes out the buffer and closes the file; the file is closed even when the
// write fails. Returns false when either fails, or a write failed before.
bool close_screen_stream(screen_stream& output);

}  // namespace txtcel
