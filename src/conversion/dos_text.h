// Reading DOS text: a CR LF pair is one line end, a lone LF is a line end, a
// lone CR is an ordinary character, and 0x1A ends the text. The bytes come
// from the file in loads of a fixed size, which has no effect on the text
// delivered.
#pragma once

#include <cstddef>

#include "conversion/buffer_sizes.h"
#include "conversion/byte_buffer.h"
#include "conversion/constants.h"
#include "platform/file.h"

namespace txtcel {

struct text_stream {
    platform::file file;
    std::size_t load_size = DEFAULT_LOAD_SIZE;
    byte_buffer buffer;
    std::size_t next = 0;  // the next byte of the load to deliver
    std::size_t end = 0;   // one past the last byte of the load to deliver
    // The load ended in a CR, held back until the next load settles it.
    bool carriage_return_held = false;
    bool marker_loaded = false;  // the load was cut at the end marker
    bool at_end = false;         // end of file or the end marker was reached
    bool failed = false;         // a read failed; nothing more is delivered
};

// A run of text in the stream's buffer. In it a LF ends a line and a CR just
// before a LF is part of that line end; a CR at its end is a character, and
// a LF at its start has no CR before it.
struct text_chunk {
    const unsigned char* text = nullptr;
    std::size_t size = 0;
};

// --- Interface ---

// Opens `name` for reading in loads of `load_size` bytes (at least 1).
// Returns false, with nothing left open, when it cannot be opened (see
// platform::open_for_reading) or there is no memory for its buffer.
bool open_text_stream(text_stream& input, const char* name,
                      std::size_t load_size = DEFAULT_LOAD_SIZE);

// The same over a file already open, which the stream takes over (and
// closes, also when its buffer cannot be allocated).
bool start_text_stream(text_stream& input, platform::file file,
                       std::size_t load_size = DEFAULT_LOAD_SIZE);

// Sets `chunk` to the next run of text, at most one load. Returns false at
// the end of the file, at the end marker or after a failed read; `failed`
// tells them apart. Every call after the end returns false again. The chunk
// stays valid until the next call, and may be read KERNEL_READ_SLACK bytes
// past its end.
inline bool next_text_chunk(text_stream& input, text_chunk& chunk);

// Closes the file. Returns false when the close fails.
bool close_text_stream(text_stream& input);

// --- Inline implementations ---

enum class load_result { ended, loaded, carriage_return };

// Reads the next load and settles a held CR: `carriage_return` when that CR
// is a character, which `chunk` then holds.
load_result load_text(text_stream& input, text_chunk& chunk);

inline bool next_text_chunk(text_stream& input, text_chunk& chunk) {
    for (;;) {
        while (input.next == input.end) {
            switch (load_text(input, chunk)) {
                case load_result::ended:
                    return false;
                case load_result::carriage_return:
                    return true;
                case load_result::loaded:
                    break;
            }
        }
        chunk = {input.buffer.get() + input.next, input.end - input.next};
        input.next = input.end;
        // A CR that ends a load is settled by the first byte of the next one;
        // a CR just before the end marker is a character.
        if (chunk.text[chunk.size - 1] == CARRIAGE_RETURN && !input.marker_loaded) {
            input.carriage_return_held = true;
            --chunk.size;
        }
        if (chunk.size > 0) return true;
    }
}

}  // namespace txtcel
