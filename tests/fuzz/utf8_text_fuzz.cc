// The UTF-8 reader against a plain decoder of the whole buffer, written
// here from the rules with the table of well-formed sequences in hand: the
// characters, the cells and the problems with their places must agree. The
// first bytes of the fuzz input choose how the text is read; the rest is the
// text:
//
//   byte 0  load size, 1 to 255 (0: the default)
//   byte 1  most bytes one read returns (0: no limit)
//   byte 2  the read that fails, counted from 1 (0: none)
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "conversion/constants.h"
#include "conversion/utf8_text.h"
#include "fake_posix.h"
#include "fuzz_check.h"
#include "glyphs/glyphs.h"

namespace {

using namespace txtcel;

const std::size_t HEADER_SIZE = 3;

// A cell, in a list of characters: apart from every character byte.
const int CELL = 0x100;

struct model_problem {
    std::uint64_t line;
    std::uint64_t column;
    std::string bytes;  // empty for a code point without a glyph
    char32_t code_point;
};

struct decoded {
    std::vector<int> characters;  // a line end is one LF
    std::vector<model_problem> problems;
};

// The well-formed sequences by their lead byte, and the range of their
// second byte; every later byte is 0x80..0xBF.
struct lead_range {
    unsigned char first;
    unsigned char last;
    unsigned char second_low;
    unsigned char second_high;
    std::size_t length;
};

const lead_range LEADS[] = {
    {0xC2, 0xDF, 0x80, 0xBF, 2}, {0xE0, 0xE0, 0xA0, 0xBF, 3}, {0xE1, 0xEC, 0x80, 0xBF, 3},
    {0xED, 0xED, 0x80, 0x9F, 3}, {0xEE, 0xEF, 0x80, 0xBF, 3}, {0xF0, 0xF0, 0x90, 0xBF, 4},
    {0xF1, 0xF3, 0x80, 0xBF, 4}, {0xF4, 0xF4, 0x80, 0x8F, 4},
};

const lead_range* find_lead(unsigned char byte) {
    for (const lead_range& lead : LEADS) {
        if (byte >= lead.first && byte <= lead.last) return &lead;
    }
    return nullptr;
}

// Decodes `bytes`, the whole file when `whole`. Otherwise a read failed
// after them, and what they leave unsettled is not delivered: a sequence
// they cut short, and a CR that ends them or stands before that sequence.
decoded model_decode(const std::string& bytes, bool whole) {
    const std::size_t end = std::min(bytes.find('\x1a'), bytes.size());
    if (end < bytes.size()) whole = true;  // the end of the text is in hand
    decoded out;
    std::uint64_t line = 1;
    std::uint64_t column = 0;
    std::size_t i = bytes.compare(0, 3, "\xEF\xBB\xBF") == 0 && end >= 3 ? 3 : 0;
    auto character = [&](int c) {
        out.characters.push_back(c);
        ++column;
    };
    while (i < end) {
        const auto byte = static_cast<unsigned char>(bytes[i]);
        if (byte < 0x80) {
            const bool last = i + 1 == end;
            if (byte == LINE_FEED || (byte == CARRIAGE_RETURN && !last && bytes[i + 1] == '\n')) {
                out.characters.push_back(LINE_FEED);
                ++line;
                column = 0;
                i += byte == LINE_FEED ? 1 : 2;
                continue;
            }
            if (byte == CARRIAGE_RETURN && last && !whole) break;
            character(byte);
            ++i;
            continue;
        }
        const lead_range* lead = find_lead(byte);
        std::size_t taken = 1;
        char32_t code_point = 0;
        if (lead != nullptr) {
            code_point = byte & (0x7Fu >> lead->length);
            if (i + 1 < end && static_cast<unsigned char>(bytes[i + 1]) >= lead->second_low &&
                static_cast<unsigned char>(bytes[i + 1]) <= lead->second_high) {
                for (taken = 1; taken < lead->length && i + taken < end; ++taken) {
                    const auto next = static_cast<unsigned char>(bytes[i + taken]);
                    if (taken > 1 && (next & 0xC0) != 0x80) break;
                    code_point = code_point << 6 | (next & 0x3Fu);
                }
            }
            const bool cut = taken < lead->length && i + taken == end;
            if (cut && !whole) {
                if (!out.characters.empty() && i > 0 && bytes[i - 1] == '\r') {
                    out.characters.pop_back();
                }
                break;
            }
        }
        if (lead != nullptr && taken == lead->length) {
            const int cp437 = glyphs::cp437_byte(code_point);
            if (cp437 < 0) {
                out.problems.push_back({line, column + 1, "", code_point});
                character(PROBLEM_CHAR);
            } else if (cp437 == LINE_FEED || cp437 == CARRIAGE_RETURN || cp437 == END_MARKER) {
                character(CELL | cp437);
            } else {
                character(cp437);
            }
        } else {
            out.problems.push_back({line, column + 1, bytes.substr(i, taken), 0});
            character(PROBLEM_CHAR);
        }
        i += taken;
    }
    return out;
}

std::size_t size_or(std::uint8_t byte, std::size_t otherwise) {
    return byte == 0 ? otherwise : byte;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < HEADER_SIZE) return 0;
    const std::string text(reinterpret_cast<const char*>(data) + HEADER_SIZE, size - HEADER_SIZE);
    const std::size_t load_size = size_or(data[0], DEFAULT_LOAD_SIZE);

    testing::fake_posix fake;
    testing::fake_files& files = fake.files;
    files.input = text;
    files.read_limit = size_or(data[1], files.read_limit);
    files.fail_read = data[2];

    platform::file file;
    FUZZ_CHECK(platform::open_for_reading(files.input_name.c_str(), file));
    utf8_text_stream input;
    FUZZ_CHECK(start_utf8_text_stream(input, file, load_size));
    decoded got;
    for (text_piece piece; next_utf8_piece(input, piece);) {
        FUZZ_CHECK(piece.size > 0);
        if (piece.cell >= 0) {
            FUZZ_CHECK(piece.cell == LINE_FEED || piece.cell == CARRIAGE_RETURN ||
                       piece.cell == END_MARKER);
            FUZZ_CHECK(piece.size == 1 && piece.text[0] == piece.cell);
            got.characters.push_back(CELL | piece.cell);
            continue;
        }
        FUZZ_CHECK(piece.size <= load_size + 4);
        for (std::size_t i = 0; i < piece.size; ++i) {
            FUZZ_CHECK(piece.text[i] != END_MARKER);
            const bool ends_line = i + 1 < piece.size && piece.text[i + 1] == LINE_FEED;
            if (piece.text[i] != CARRIAGE_RETURN || !ends_line)
                got.characters.push_back(piece.text[i]);
        }
    }
    text_piece after;
    FUZZ_CHECK(!next_utf8_piece(input, after));
    FUZZ_CHECK(input.failed == files.read_failed);
    FUZZ_CHECK(files.reads_after_failure == 0);

    // After a failed read, the text is what the reads before it returned.
    const decoded model = files.read_failed
                              ? model_decode(text.substr(0, files.input_position), false)
                              : model_decode(text, true);
    FUZZ_CHECK(got.characters == model.characters);
    FUZZ_CHECK(input.problem_count == model.problems.size());
    FUZZ_CHECK(kept_utf8_problems(input) == std::min(model.problems.size(), KEPT_UTF8_PROBLEMS));
    for (std::size_t i = 0; i < kept_utf8_problems(input); ++i) {
        const utf8_problem& kept = input.problems[i];
        const model_problem& expected = model.problems[i];
        FUZZ_CHECK(kept.line == expected.line);
        FUZZ_CHECK(kept.column == expected.column);
        FUZZ_CHECK(std::string(reinterpret_cast<const char*>(kept.bytes), kept.size) ==
                   expected.bytes);
        FUZZ_CHECK(kept.size > 0 || kept.code_point == expected.code_point);
    }
    FUZZ_CHECK(close_utf8_text_stream(input));
    FUZZ_CHECK(files.closed == std::vector<int>{testing::FAKE_INPUT});
    return 0;
}
