// The screen image file: a buffered, binary output stream.
#pragma once

#include <cstddef>
#include <memory>

#include "platform/file.h"

namespace txtcel {

constexpr std::size_t DEFAULT_OUTPUT_BUFFER_SIZE = std::size_t{1024} * 1024;

struct screen_stream {
    platform::file file;
    std::size_t capacity = DEFAULT_OUTPUT_BUFFER_SIZE;
    std::unique_ptr<unsigned char[]> buffer;
    std::size_t used = 0;
    // A write failed. The file keeps what the platform accepted; the bytes
    // still buffered are dropped and nothing more is written.
    bool failed = false;
};

// --- Interface ---

// Creates or truncates `name` for binary writing through a buffer of
// `capacity` bytes (at least 1). Returns false when it cannot be opened and
// when it is the input file itself; see platform::create_for_writing.
bool open_screen_stream(screen_stream& output, const char* name, const platform::file& input,
                        std::size_t capacity = DEFAULT_OUTPUT_BUFFER_SIZE);

// Stores the low 8 bits of `value`, first writing out a full buffer. Returns
// the byte stored, or -1 after printing "Error writing output file." when
// that write fails.
inline int put_output_byte(screen_stream& output, int value);

// Writes out the buffer. Returns false when the write fails or failed before.
bool flush_screen_stream(screen_stream& output);

// Writes out the buffer and closes the file; the file is closed even when the
// write fails. Returns false when either fails.
bool close_screen_stream(screen_stream& output);

// --- Inline implementations ---

int put_output_byte_slow(screen_stream& output, int value);

inline int put_output_byte(screen_stream& output, int value) {
    if (output.used == output.capacity) return put_output_byte_slow(output, value);
    output.buffer[output.used++] = static_cast<unsigned char>(value);
    return value & 0xFF;
}

}  // namespace txtcel
