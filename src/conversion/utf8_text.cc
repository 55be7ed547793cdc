#include "conversion/utf8_text.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <limits>
#include <new>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "conversion/cell_kernels.h"
#include "conversion/constants.h"
#include "glyphs/glyphs.h"

namespace txtcel {

namespace {

// Each load is read this far into the buffer, on a cache line. Just before
// it wait the bytes of a sequence that the previous load cut short, and
// before those a held CR, so that a run starts with them.
constexpr std::size_t LOAD_OFFSET = BUFFER_ALIGNMENT;
static_assert(LOAD_OFFSET >= 1 + MAX_INVALID_UTF8);

constexpr unsigned char BYTE_ORDER_MARK[] = {0xEF, 0xBB, 0xBF};
constexpr std::uint64_t HIGH_BITS = 0x8080808080808080;

// Four bytes as a little-endian word, whatever the processor's order.
std::uint32_t load_bytes(const unsigned char* at) {
    std::uint32_t word = 0;
    std::memcpy(&word, at, sizeof word);
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
    word = __builtin_bswap32(word);
#endif
    return word;
}

std::uint64_t load_word(const unsigned char* at) {
    std::uint64_t word = 0;
    std::memcpy(&word, at, sizeof word);
    return word;
}

// The first byte at or after `at` that is not ASCII, or `end`.
unsigned char* skip_ascii(unsigned char* at, const unsigned char* end) {
    while (end - at >= 32) {
        if (((load_word(at) | load_word(at + 8) | load_word(at + 16) | load_word(at + 24)) &
             HIGH_BITS) != 0)
            break;
        at += 32;
    }
    while (end - at >= 8 && (load_word(at) & HIGH_BITS) == 0) at += 8;
    while (at < end && *at < 0x80) ++at;
    return at;
}

// Copies ASCII bytes from `in` down to `out`, which trails it, up to the
// first byte that is not ASCII or `end`. A word is loaded whole before it is
// stored, so the overlap is harmless.
void copy_ascii(unsigned char*& in, unsigned char*& out, const unsigned char* end) {
    while (end - in >= 8) {
        std::uint64_t word = load_word(in);
        if ((word & HIGH_BITS) != 0) break;
        std::memcpy(out, &word, sizeof word);
        in += 8;
        out += 8;
    }
    while (in < end && *in < 0x80) *out++ = *in++;
}

// Lines and shades of a screen repeat one glyph many times: decodes on
// while the next characters are the three bytes `sequence` again.
void repeat_sequence(unsigned char*& in, unsigned char*& out, const unsigned char* end,
                     std::uint32_t sequence, unsigned char byte) {
#if defined(__SSE2__)
    // 48 bytes that each equal the byte three on are 16 characters alike,
    // the first of them `sequence`. The 16 bytes stored at `out`, which
    // trails `in`, reach none of the bytes after those 48.
    const __m128i bytes = _mm_set1_epi8(static_cast<char>(byte));
    auto same_three_on = [](const unsigned char* at) {
        __m128i here = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
        __m128i on = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + 3));
        return _mm_cmpeq_epi8(here, on);
    };
    while (end - in >= 48 && (load_bytes(in) & 0xFFFFFF) == sequence &&
           _mm_movemask_epi8(_mm_and_si128(
               same_three_on(in), _mm_and_si128(same_three_on(in + 16), same_three_on(in + 29)))) ==
               0xFFFF) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out), bytes);
        in += 48;
        out += 16;
    }
#endif
    while (end - in >= 3 && (load_bytes(in) & 0xFFFFFF) == sequence) {
        *out++ = byte;
        in += 3;
    }
}

std::uint64_t count_line_feeds(const unsigned char* from, const unsigned char* to) {
    std::uint64_t count = 0;
#if defined(__SSE2__)
    // Each lane counts its line feeds for at most 255 blocks before the
    // lanes are summed, so no lane overflows.
    const __m128i line_feed = _mm_set1_epi8(static_cast<char>(LINE_FEED));
    const __m128i zero = _mm_setzero_si128();
    while (to - from >= 16) {
        std::size_t blocks = std::min<std::size_t>(static_cast<std::size_t>(to - from) / 16, 255);
        __m128i lanes = zero;
        for (std::size_t i = 0; i < blocks; ++i, from += 16) {
            __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from));
            lanes = _mm_sub_epi8(lanes, _mm_cmpeq_epi8(block, line_feed));
        }
        __m128i sums = _mm_sad_epu8(lanes, zero);
        count += static_cast<std::uint64_t>(_mm_cvtsi128_si32(sums)) +
                 static_cast<std::uint64_t>(_mm_extract_epi16(sums, 4));
    }
#endif
    for (; from < to; ++from) count += *from == LINE_FEED ? 1 : 0;
    return count;
}

// Moves the place past the delivered characters in [from, to), a run's
// bytes. Once every kept problem has its place, places are no longer needed.
void account(utf8_text_stream& input, const unsigned char* from, const unsigned char* to) {
    if (input.problem_count >= KEPT_UTF8_PROBLEMS) return;
    std::uint64_t line_feeds = count_line_feeds(from, to);
    if (line_feeds == 0) {
        input.column += static_cast<std::uint64_t>(to - from);
        return;
    }
    input.line += line_feeds;
    const unsigned char* last = to - 1;
    while (*last != LINE_FEED) --last;
    input.column = static_cast<std::uint64_t>(to - last - 1);
}

// Counts a problem, and keeps it with its place when it is among the first:
// its character is to be the run's byte at `at`, and the run is accounted
// up to `accounted`.
void note_problem(utf8_text_stream& input, const unsigned char*& accounted, const unsigned char* at,
                  const utf8_problem& problem) {
    if (input.problem_count < KEPT_UTF8_PROBLEMS) {
        account(input, accounted, at);
        accounted = at;
        utf8_problem& kept = input.problems[input.problem_count];
        kept = problem;
        kept.line = input.line;
        kept.column = input.column + 1;
    }
    ++input.problem_count;
}

bool is_cell_byte(int byte) {
    return byte == LINE_FEED || byte == CARRIAGE_RETURN || byte == END_MARKER;
}

// Decodes the load from `next` into a run in place, the run starting at
// `start`: each character takes at least one byte and gives one, so the run
// never overtakes the bytes still to decode. Stops when the load is decoded,
// but for a sequence it cuts short, or after a cell. Returns the end of the
// run.
std::size_t decode_run(utf8_text_stream& input, std::size_t start) {
    unsigned char* const base = input.buffer.get();
    unsigned char* in = base + input.next;
    unsigned char* out = in;
    const unsigned char* const end = base + input.end;
    const unsigned char* accounted = base + start;
    while (in < end) {
        if (*in < 0x80) {
            // ASCII is its own bytes; while nothing has shrunk, it stays put.
            if (out == in) {
                in = out = skip_ascii(in, end);
            } else {
                copy_ascii(in, out, end);
            }
            continue;
        }
        // The common sequences, complete and valid with a glyph that is not
        // a cell, take the short way, on their bytes as one little-endian
        // word; all others, the glyphs of 0x01..0x1A among them, the long
        // one below. The word may take bytes past the load, from the slack
        // or an earlier load: only bytes before `end` are let count.
        const auto available = static_cast<std::size_t>(end - in);
        const std::uint32_t word = load_bytes(in);
        if ((word & 0xC0C0F0) == 0x8080E0 && available >= 3) {
            const auto code_point = static_cast<char16_t>(
                (word & 0x0F) << 12 | (word >> 2 & 0xFC0) | (word >> 16 & 0x3F));
            const unsigned char byte = glyphs::bmp_cp437_byte(code_point);
            if (byte > END_MARKER && code_point >= 0x800) {
                *out++ = byte;
                in += 3;
                repeat_sequence(in, out, end, word & 0xFFFFFF, byte);
                continue;
            }
        } else if ((word & 0xC0E0) == 0x80C0 && available >= 2) {
            // C0 and C1, the overlong leads, give code points below U+0080,
            // which have no entry here.
            const unsigned char byte = glyphs::bmp_cp437_byte(
                static_cast<char16_t>((word & 0x1F) << 6 | (word >> 8 & 0x3F)));
            if (byte > END_MARKER) {
                *out++ = byte;
                in += 2;
                continue;
            }
        }
        const utf8_sequence found = decode_utf8_sequence(in, available);
        if (found.cut && !input.last_load) break;  // the next load completes it
        if (!found.valid) {
            utf8_problem problem;
            problem.size = static_cast<unsigned char>(found.size);
            std::memcpy(problem.bytes, in, found.size);
            note_problem(input, accounted, out, problem);
            *out++ = PROBLEM_CHAR;
            in += found.size;
            continue;
        }
        in += found.size;
        const int byte = glyphs::cp437_byte(found.code_point);
        if (byte < 0) {
            utf8_problem problem;
            problem.code_point = found.code_point;
            note_problem(input, accounted, out, problem);
            *out++ = PROBLEM_CHAR;
        } else if (is_cell_byte(byte)) {
            input.cell = byte;
            break;
        } else {
            *out++ = static_cast<unsigned char>(byte);
        }
    }
    input.next = static_cast<std::size_t>(in - base);
    auto stop = static_cast<std::size_t>(out - base);
    if (input.cell < 0) {
        input.load_decoded = true;
        // A CR that ends the decoded load is settled by the next code point;
        // one before a cell, U+001A or the end of the file is a character.
        if (!input.last_load && stop > start && base[stop - 1] == CARRIAGE_RETURN) {
            input.carriage_return_held = true;
            --stop;
        }
    }
    account(input, accounted, base + stop);
    if (input.cell >= 0 && input.problem_count < KEPT_UTF8_PROBLEMS) ++input.column;
    return stop;
}

// Reads the next load in after what is left of the last: a cut sequence
// and a held CR. Returns false after a failed read; a held CR's meaning is
// unknown then, so it is not delivered.
bool load_utf8_text(utf8_text_stream& input) {
    unsigned char* const base = input.buffer.get();
    const std::size_t carried = input.end - input.next;
    std::memmove(base + LOAD_OFFSET - carried, base + input.next, carried);
    input.next = LOAD_OFFSET - carried;
    input.end = LOAD_OFFSET;
    if (input.carriage_return_held) base[input.next - 1] = CARRIAGE_RETURN;
    const std::int64_t got = platform::read_load(input.file, base + LOAD_OFFSET, input.load_size);
    if (got < 0) {
        input.failed = true;
        return false;
    }
    input.load_decoded = false;
    input.end += static_cast<std::size_t>(got);
    if (got == 0) input.last_load = true;
    // A byte 0x1A is always U+001A, never part of a sequence, so the text is
    // cut there before it is decoded, and nothing after it is looked at.
    if (auto* marker = std::memchr(base + LOAD_OFFSET, END_MARKER, static_cast<std::size_t>(got))) {
        input.end = static_cast<std::size_t>(static_cast<unsigned char*>(marker) - base);
        input.last_load = true;
    }
    return true;
}

// Drops a byte-order mark that starts the text, once enough bytes are at
// hand to tell; until then, decoding carries them over as a cut sequence.
void drop_byte_order_mark(utf8_text_stream& input) {
    const unsigned char* at = input.buffer.get() + input.next;
    const std::size_t compared = std::min(input.end - input.next, sizeof BYTE_ORDER_MARK);
    const bool starts_as_one = std::memcmp(at, BYTE_ORDER_MARK, compared) == 0;
    const bool whole = compared == sizeof BYTE_ORDER_MARK;
    if (starts_as_one && whole) input.next += compared;
    // Told apart when the bytes differ, all three are in hand, or no more come.
    input.byte_order_mark_possible = starts_as_one && !whole && !input.last_load;
}

}  // namespace

utf8_sequence decode_utf8_sequence(const unsigned char* at, std::size_t available) {
    const unsigned char lead = at[0];
    std::size_t length = 0;
    // The second byte's range rules out the overlong forms, the surrogates
    // and the code points past U+10FFFF; the others take any continuation.
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0) low = 0xA0;
        if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;
    } else {
        return {1, false, false, 0};  // a continuation byte, or one no sequence starts with
    }
    if (available < 2) return {1, false, true, 0};
    if (at[1] < low || at[1] > high) return {1, false, false, 0};
    char32_t code_point = (lead & (0x7Fu >> length)) << 6 | (at[1] & 0x3Fu);
    for (std::size_t i = 2; i < length; ++i) {
        if (available <= i) return {i, false, true, 0};
        if ((at[i] & 0xC0) != 0x80) return {i, false, false, 0};
        code_point = code_point << 6 | (at[i] & 0x3Fu);
    }
    return {length, true, false, code_point};
}

bool start_utf8_text_stream(utf8_text_stream& input, platform::file file, std::size_t load_size) {
    input = utf8_text_stream{};
    load_size = std::max<std::size_t>(load_size, 1);
    if (load_size > std::numeric_limits<std::size_t>::max() - LOAD_OFFSET - KERNEL_READ_SLACK)
        return false;
    const std::size_t size = LOAD_OFFSET + load_size + KERNEL_READ_SLACK;
    input.buffer = make_byte_buffer(size);
    if (!input.buffer) return false;
    // Zeroed once: the cell kernels may read the slack past a run.
    std::memset(input.buffer.get(), 0, size);
    input.file = file;
    input.load_size = load_size;
    input.next = input.end = LOAD_OFFSET;
    return true;
}

bool next_utf8_piece(utf8_text_stream& input, text_piece& piece) {
    for (;;) {
        if (input.cell >= 0) {
            input.cell_byte = static_cast<unsigned char>(std::exchange(input.cell, -1));
            piece = {&input.cell_byte, 1, input.cell_byte};
            return true;
        }
        if (input.at_end || input.failed) return false;
        if (input.load_decoded) {
            if (input.last_load) {
                input.at_end = true;
                return false;
            }
            if (!load_utf8_text(input)) return false;
        }
        if (input.byte_order_mark_possible) drop_byte_order_mark(input);
        const std::size_t start = input.next - (input.carriage_return_held ? 1 : 0);
        input.carriage_return_held = false;
        const std::size_t stop = decode_run(input, start);
        if (stop > start) {
            piece = {input.buffer.get() + start, stop - start, -1};
            return true;
        }
    }
}

bool close_utf8_text_stream(utf8_text_stream& input) {
    input.buffer.reset();
    input.next = input.end = 0;
    input.at_end = true;
    return platform::close_file(input.file);
}

std::size_t kept_utf8_problems(const utf8_text_stream& input) {
    return static_cast<std::size_t>(
        std::min<std::uint64_t>(input.problem_count, KEPT_UTF8_PROBLEMS));
}

std::string utf8_problem_text(const utf8_problem& problem) {
    char text[48];
    if (problem.size == 0) {
        std::snprintf(text, sizeof text, "U+%04X has no code page 437 glyph",
                      static_cast<unsigned>(problem.code_point));
        return text;
    }
    std::string words = "invalid UTF-8 sequence";
    for (std::size_t i = 0; i < problem.size && i < MAX_INVALID_UTF8; ++i) {
        std::snprintf(text, sizeof text, " %02X", problem.bytes[i]);
        words += text;
    }
    return words;
}

}  // namespace txtcel
