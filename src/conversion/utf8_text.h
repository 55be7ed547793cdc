// Reading UTF-8 text as the character bytes of a screen. The line-end and
// end-of-text rules of DOS text apply to the decoded code points: U+000A
// ends a line, U+000D U+000A is one line end, a lone U+000D is the character
// 0x0D, and U+001A ends the text. Every other code point becomes the byte
// whose glyph it is. The bytes come from the file in loads of a fixed size,
// which has no effect on what is delivered, problems included.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "conversion/byte_buffer.h"
#include "conversion/dos_text.h"
#include "platform/file.h"

namespace txtcel {

// The problems kept with their place; the rest are only counted.
constexpr std::size_t KEPT_UTF8_PROBLEMS = 10;

// The longest invalid sequence, three bytes of a four-byte form.
constexpr std::size_t MAX_INVALID_UTF8 = 3;

// The character byte a problem's character gives, so that every character,
// right or wrong, is one cell and the cells after it keep their columns.
constexpr unsigned char PROBLEM_CHAR = '?';

// Invalid UTF-8, or a code point that no byte draws. An invalid sequence is
// the longest start of a valid one found there, or the one byte that cannot
// start one; it counts as one character.
struct utf8_problem {
    std::uint64_t line = 0;    // from 1, counted by line ends
    std::uint64_t column = 0;  // from 1, counted in characters
    unsigned char size = 0;    // of the invalid bytes; 0 for a code point without a glyph
    unsigned char bytes[MAX_INVALID_UTF8] = {};
    char32_t code_point = 0;
};

// Either a run of character bytes in DOS text terms, for the cell kernels,
// or one cell. In a run a LF ends a line, a CR just before a LF is part of
// that line end and a CR at its end is a character; it never holds 0x1A and
// may be read KERNEL_READ_SLACK bytes past its end. A cell is the byte 0x0A,
// 0x0D or 0x1A drawn from its glyph (◙, ♪ and →): a plain cell, which must
// not reach a kernel, as a kernel would take it for a line end.
struct text_piece {
    const unsigned char* text = nullptr;  // a cell's one byte, for a cell
    std::size_t size = 0;
    int cell = -1;  // -1 for a run, else the cell's byte
};

struct utf8_text_stream {
    platform::file file;
    std::size_t load_size = DEFAULT_LOAD_SIZE;
    // Room for a held CR and a sequence cut by the end of a load, the load,
    // and slack the kernels may read, kept zeroed. Runs are decoded in place.
    byte_buffer buffer;
    std::size_t next = 0;  // the next byte of the buffer to decode
    std::size_t end = 0;   // one past the last byte of the load to decode
    // Nothing is left to decode but a sequence the load cut short.
    bool load_decoded = true;
    int cell = -1;  // a cell to deliver next, or -1
    unsigned char cell_byte = 0;
    bool byte_order_mark_possible = true;  // nothing has been decoded yet
    // The decoded text ended in a CR, held back until the next code point
    // settles it.
    bool carriage_return_held = false;
    bool last_load = false;  // the end of the file or of the text is in the buffer
    bool at_end = false;     // everything is delivered
    bool failed = false;     // a read failed; nothing more is delivered

    // Where the text delivered so far ends: the line, and the characters
    // already in it.
    std::uint64_t line = 1;
    std::uint64_t column = 0;
    std::uint64_t problem_count = 0;
    std::array<utf8_problem, KEPT_UTF8_PROBLEMS> problems{};  // the first ones
};

// What the bytes at a lead byte of 0x80 or more decode to.
struct utf8_sequence {
    std::size_t size;  // the bytes it takes: for an invalid one, the longest valid start
    bool valid;
    bool cut;  // a valid start that the bytes at hand end
    char32_t code_point;
};

// --- Interface ---

// Decodes the sequence at `at`, of which `available` bytes (at least 1) are
// at hand. Overlong forms, surrogates and code points past U+10FFFF are
// invalid.
utf8_sequence decode_utf8_sequence(const unsigned char* at, std::size_t available);

// Starts reading `file`, already open (standard input or a pipe will do),
// in loads of `load_size` bytes (at least 1). Returns false when its buffer
// cannot be allocated; nothing is then held, and the file stays open.
bool start_utf8_text_stream(utf8_text_stream& input, platform::file file,
                            std::size_t load_size = DEFAULT_LOAD_SIZE);

// Sets `piece` to the next run or cell. A run holds at most load_size + 4
// bytes. Returns false at the end of the file, at U+001A (nothing after it
// is decoded or checked) or after a failed read; `failed` tells them apart.
// Every call after the end returns false again. The piece stays valid until
// the next call. Problems are noted in the stream as decoding meets them,
// and the character of each is PROBLEM_CHAR.
bool next_utf8_piece(utf8_text_stream& input, text_piece& piece);

// Releases the buffer and closes the file. Returns false when the close
// fails.
bool close_utf8_text_stream(utf8_text_stream& input);

// How many problems the stream keeps in `problems`.
std::size_t kept_utf8_problems(const utf8_text_stream& input);

// A problem in words, without its place: "U+0151 has no code page 437 glyph"
// or "invalid UTF-8 sequence E2 82".
std::string utf8_problem_text(const utf8_problem& problem);

}  // namespace txtcel
