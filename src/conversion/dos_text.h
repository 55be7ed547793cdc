// Reading DOS text: a CR LF pair is one line end (LF), a lone CR is an
// ordinary character, and 0x1A ends the text. The bytes come from the file in
// loads of a fixed size, which has no effect on the characters delivered.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "platform/file.h"

namespace txtcel {

constexpr int END_OF_TEXT = -1;
constexpr unsigned char LINE_FEED = 0x0A;
constexpr unsigned char CARRIAGE_RETURN = 0x0D;
constexpr unsigned char END_MARKER = 0x1A;
constexpr std::size_t DEFAULT_LOAD_SIZE = std::size_t{256} * 1024;

struct text_stream {
    platform::file file;
    std::size_t load_size = DEFAULT_LOAD_SIZE;
    std::unique_ptr<unsigned char[]> buffer;
    std::size_t next = 0;  // the next byte of the load to deliver
    std::size_t end = 0;   // one past the last byte of the load
    bool at_end = false;   // end of file or the end marker was reached
    bool failed = false;   // a read failed; nothing more is delivered
};

// --- Interface ---

// Opens `name` for reading in loads of `load_size` bytes (at least 1).
// Returns false when it cannot be opened; see platform::open_for_reading.
bool open_text_stream(text_stream& input, const char* name,
                      std::size_t load_size = DEFAULT_LOAD_SIZE);

// Returns the next character, 0 to 255, or END_OF_TEXT at the end of the
// file, at the end marker or after a failed read; `failed` tells them apart.
// Every call after the end returns END_OF_TEXT again.
inline int next_text_char(text_stream& input);

// Closes the file. Returns false when the close fails.
bool close_text_stream(text_stream& input);

// --- Inline implementations ---

// Delivers the first character of a fresh load, and settles a CR that ended
// the previous one.
int next_text_char_slow(text_stream& input, bool after_carriage_return);

inline int next_text_char(text_stream& input) {
    if (input.next == input.end) return next_text_char_slow(input, false);
    unsigned char c = input.buffer[input.next++];
    if (c == END_MARKER) {
        input.at_end = true;
        input.next = input.end = 0;
        return END_OF_TEXT;
    }
    if (c == CARRIAGE_RETURN) {
        if (input.next == input.end) return next_text_char_slow(input, true);
        if (input.buffer[input.next] == LINE_FEED) return input.buffer[input.next++];
    }
    return c;
}

}  // namespace txtcel
