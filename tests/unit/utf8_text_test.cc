#include "conversion/utf8_text.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

#include "case_names.h"
#include "conversion/cell_kernels.h"
#include "fake_posix.h"
#include "glyphs/glyphs.h"
#include "kernel_in_use.h"
#include "screen_model.h"

namespace txtcel {
namespace {

using namespace std::string_literals;
using testing::fake_posix;

// What the reader delivered: the characters as the cell kernels take them
// (a line end as one LF, the CR of a CR LF pair gone), each cell written as
// [0A], [0D] or [1A], and each kept problem as "LINE:COLUMN: words".
struct utf8_read {
    std::string characters;
    std::vector<std::string> problems;
    std::uint64_t problem_count = 0;
    bool failed = false;
};

utf8_read read_utf8(fake_posix& fake, std::size_t load_size) {
    utf8_read result;
    platform::file file;
    EXPECT_TRUE(platform::open_for_reading(fake.files.input_name.c_str(), file));
    utf8_text_stream input;
    EXPECT_TRUE(start_utf8_text_stream(input, file, load_size));
    for (text_piece piece; next_utf8_piece(input, piece);) {
        if (piece.cell >= 0) {
            EXPECT_TRUE(piece.cell == LINE_FEED || piece.cell == CARRIAGE_RETURN ||
                        piece.cell == END_MARKER)
                << piece.cell;
            EXPECT_EQ(piece.size, 1u);
            EXPECT_EQ(piece.text[0], piece.cell);
            result.characters += piece.cell == LINE_FEED         ? "[0A]"
                                 : piece.cell == CARRIAGE_RETURN ? "[0D]"
                                                                 : "[1A]";
            continue;
        }
        EXPECT_GT(piece.size, 0u);
        EXPECT_LE(piece.size, load_size + 4);
        for (std::size_t i = 0; i < piece.size; ++i) {
            EXPECT_NE(piece.text[i], END_MARKER);
            bool ends_line = i + 1 < piece.size && piece.text[i + 1] == LINE_FEED;
            if (piece.text[i] != CARRIAGE_RETURN || !ends_line) {
                result.characters += static_cast<char>(piece.text[i]);
            }
        }
    }
    // Once ended, the stream stays ended.
    text_piece after;
    EXPECT_FALSE(next_utf8_piece(input, after));
    EXPECT_FALSE(next_utf8_piece(input, after));
    for (std::size_t i = 0; i < kept_utf8_problems(input); ++i) {
        const utf8_problem& p = input.problems[i];
        result.problems.push_back(std::to_string(p.line) + ":" + std::to_string(p.column) + ": " +
                                  utf8_problem_text(p));
    }
    result.problem_count = input.problem_count;
    result.failed = input.failed;
    EXPECT_TRUE(close_utf8_text_stream(input));
    return result;
}

utf8_read read_utf8(const std::string& bytes, std::size_t load_size) {
    fake_posix fake;
    fake.files.input = bytes;
    return read_utf8(fake, load_size);
}

struct utf8_case {
    const char* name;
    std::string bytes;
    std::string characters;
    std::vector<std::string> problems;
};

// Test names and failures show the case by name, not as raw bytes.
void PrintTo(const utf8_case& c, std::ostream* os) { *os << c.name; }

const std::string BOM = "\xEF\xBB\xBF";

std::string repeat(const std::string& text, std::size_t times) {
    std::string out;
    for (std::size_t i = 0; i < times; ++i) out += text;
    return out;
}

const utf8_case UTF8_CASES[] = {
    {"ascii_lines", "A\nB\r\nC", "A\nB\nC", {}},
    {"lone_cr_and_cr_cr_lf", "A\rB\r\r\n", "A\rB\r\n", {}},
    {"cr_at_the_end", "A\r", "A\r", {}},
    {"two_byte_letters", "é ü£", "\x82 \x81\x9C", {}},
    {"box_drawing", "┌─┐\n│░█", "\xDA\xC4\xBF\n\xB3\xB0\xDB", {}},
    {"picture_glyphs", "☺☻♥⌂", "\x01\x02\x03\x7F", {}},
    // Runs of one glyph, long and short, ending in another.
    {"repeated_glyphs",
     repeat("═", 40) + "╗" + repeat("─", 15) + "┤" + repeat("░", 16) + "▒",
     std::string(40, '\xCD') + "\xBB" + std::string(15, '\xC4') + "\xB4" + std::string(16, '\xB0') +
         "\xB1",
     {}},
    {"alternatives", "\u03B2\u2126\u03BC\u2208", "\xE1\xEA\xE6\xEE", {}},
    {"control_code_points", "\t\0\x1B\x7F"s, "\t\0\x1B\x7F"s, {}},
    {"four_byte_forms_decode",
     "\xF0\x9F\x98\x80",
     "?",
     {"1:1: U+1F600 has no code page 437 glyph"}},
    // The glyphs of 0x0A, 0x0D and 0x1A are cells, never a line end or the
    // end of the text.
    {"glyph_cells_end_nothing", "A◙B→C♪D", "A[0A]B[1A]C[0D]D", {}},
    {"cr_before_a_cell_is_a_character", "A\r♪\r◙\n", "A\r[0D]\r[0A]\n", {}},
    {"byte_order_mark_is_dropped", BOM + "A", "A", {}},
    {"byte_order_mark_alone", BOM, "", {}},
    {"byte_order_mark_later", "A" + BOM, "A?", {"1:2: U+FEFF has no code page 437 glyph"}},
    {"second_byte_order_mark", BOM + BOM, "?", {"1:1: U+FEFF has no code page 437 glyph"}},
    {"byte_order_mark_cut_short", "\xEF\xBB", "?", {"1:1: invalid UTF-8 sequence EF BB"}},
    // Nothing after U+001A is decoded, so nothing there is wrong.
    {"end_of_text",
     "A\x1A"
     "B\xFF",
     "A",
     {}},
    {"end_of_text_first",
     "\x1A"
     "A",
     "",
     {}},
    {"cr_before_end_of_text", "A\r\x1A\n", "A\r", {}},
    {"no_glyph", "ő", "?", {"1:1: U+0151 has no code page 437 glyph"}},
    {"no_glyph_low", "\u0080", "?", {"1:1: U+0080 has no code page 437 glyph"}},
    {"highest_code_point", "\xF4\x8F\xBF\xBF", "?", {"1:1: U+10FFFF has no code page 437 glyph"}},
    // Each invalid sequence is the longest start of a valid one, or one byte.
    {"overlong_two_byte",
     "\xC0\xAF",
     "??",
     {"1:1: invalid UTF-8 sequence C0", "1:2: invalid UTF-8 sequence AF"}},
    {"overlong_three_byte",
     "\xE0\x80\xAF",
     "???",
     {"1:1: invalid UTF-8 sequence E0", "1:2: invalid UTF-8 sequence 80",
      "1:3: invalid UTF-8 sequence AF"}},
    // Overlong, é would take the short way were it not caught.
    {"overlong_three_byte_letter",
     "\xE0\x83\xA9",
     "???",
     {"1:1: invalid UTF-8 sequence E0", "1:2: invalid UTF-8 sequence 83",
      "1:3: invalid UTF-8 sequence A9"}},
    {"overlong_four_byte",
     "\xF0\x8F\xBF\xBF",
     "????",
     {"1:1: invalid UTF-8 sequence F0", "1:2: invalid UTF-8 sequence 8F",
      "1:3: invalid UTF-8 sequence BF", "1:4: invalid UTF-8 sequence BF"}},
    {"surrogate",
     "\xED\xA0\x80",
     "???",
     {"1:1: invalid UTF-8 sequence ED", "1:2: invalid UTF-8 sequence A0",
      "1:3: invalid UTF-8 sequence 80"}},
    {"past_10FFFF",
     "\xF4\x90\x80\x80",
     "????",
     {"1:1: invalid UTF-8 sequence F4", "1:2: invalid UTF-8 sequence 90",
      "1:3: invalid UTF-8 sequence 80", "1:4: invalid UTF-8 sequence 80"}},
    {"lead_past_F4",
     "\xF5\x80",
     "??",
     {"1:1: invalid UTF-8 sequence F5", "1:2: invalid UTF-8 sequence 80"}},
    {"stray_continuation",
     "A\x80"
     "B",
     "A?B",
     {"1:2: invalid UTF-8 sequence 80"}},
    {"cut_short_by_ascii",
     "\xE2\x82"
     "A",
     "?A",
     {"1:1: invalid UTF-8 sequence E2 82"}},
    {"cut_short_by_a_lead", "\xE2\xE2\x94\x80", "?\xC4", {"1:1: invalid UTF-8 sequence E2"}},
    {"four_byte_cut_short",
     "\xF0\x9F\x98"
     "A",
     "?A",
     {"1:1: invalid UTF-8 sequence F0 9F 98"}},
    {"cut_short_at_the_end", "A\xE2\x82", "A?", {"1:2: invalid UTF-8 sequence E2 82"}},
    {"cut_short_by_end_of_text",
     "\xE2\x1A"
     "A",
     "?",
     {"1:1: invalid UTF-8 sequence E2"}},
    // Lines are counted by line ends; columns count characters, cells and
    // lone CRs among them.
    {"places_count_lines_and_characters",
     "ab\ncd\r\n◙\r→\xFF",
     "ab\ncd\n[0A]\r[1A]?",
     {"3:4: invalid UTF-8 sequence FF"}},
    {"places_after_problems",
     "\xFF\r\n─\xFF",
     "?\n\xC4?",
     {"1:1: invalid UTF-8 sequence FF", "2:2: invalid UTF-8 sequence FF"}},
    // A CR followed by a problem is a character, as the problem is not a LF.
    {"problem_between_cr_and_lf", "\r\xFF\n", "\r?\n", {"1:2: invalid UTF-8 sequence FF"}},
    {"empty", "", "", {}},
};

class utf8_rules : public ::testing::TestWithParam<std::tuple<utf8_case, std::size_t>> {};

TEST_P(utf8_rules, deliver_the_same_text_and_problems_at_every_load_size) {
    const auto& [c, load_size] = GetParam();
    utf8_read got = read_utf8(c.bytes, load_size);
    EXPECT_EQ(got.characters, c.characters);
    EXPECT_EQ(got.problems, c.problems);
    EXPECT_EQ(got.problem_count, c.problems.size());
    EXPECT_FALSE(got.failed);
}

// Load sizes 1, 2, 3 and 7 cut every sequence and CR LF pair of the cases
// at each place it can be cut.
INSTANTIATE_TEST_SUITE_P(cases, utf8_rules,
                         ::testing::Combine(::testing::ValuesIn(UTF8_CASES),
                                            ::testing::Values(1, 2, 3, 7, 4096)),
                         testing::case_and_load_size_name());

// The platform may hand over fewer bytes than asked for; a sequence or a
// CR LF pair split that way is still whole.
TEST(utf8_rules, hold_when_reads_return_less_than_a_load) {
    fake_posix fake;
    fake.files.input = "A\r\n═╗\r\n\r☺";
    for (std::size_t limit : {1, 2, 5}) {
        fake.files.read_limit = limit;
        EXPECT_EQ(read_utf8(fake, 4096).characters, "A\n\xCD\xBB\n\r\x01") << limit;
    }
}

// The first problems keep their places; the rest are counted.
TEST(utf8_problems, keep_the_first_ten_and_count_them_all) {
    std::string bytes = "\n";
    for (int i = 0; i < 25; ++i) bytes += "x\xC3";
    for (std::size_t load_size : {1, 4096}) {
        utf8_read got = read_utf8(bytes, load_size);
        EXPECT_EQ(got.problem_count, 25u);
        ASSERT_EQ(got.problems.size(), KEPT_UTF8_PROBLEMS);
        for (std::size_t i = 0; i < KEPT_UTF8_PROBLEMS; ++i) {
            EXPECT_EQ(got.problems[i],
                      "2:" + std::to_string(2 * i + 2) + ": invalid UTF-8 sequence C3");
        }
    }
}

TEST(utf8_problems, are_worded_with_four_or_more_hex_digits) {
    utf8_problem code_point;
    code_point.code_point = 0xE9;
    EXPECT_EQ(utf8_problem_text(code_point), "U+00E9 has no code page 437 glyph");
    code_point.code_point = 0x10FFFF;
    EXPECT_EQ(utf8_problem_text(code_point), "U+10FFFF has no code page 437 glyph");
}

struct failure_case {
    const char* name;
    std::string bytes;
    std::size_t load_size;
    int failing_read;
    std::string characters;  // delivered before the failure
};

void PrintTo(const failure_case& c, std::ostream* os) { *os << c.name; }

const failure_case FAILURE_CASES[] = {
    {"first_read", "ABC", 4096, 1, ""},
    {"second_read", "ABCD", 2, 2, "AB"},
    {"read_at_end_of_file", "AB", 2, 2, "AB"},
    // The read that would settle a CR fails: its meaning is unknown, so it
    // is not delivered.
    {"read_settling_a_cr", "A\r\n", 2, 2, "A"},
    // Nor is a sequence the failure cuts short a problem: its end is unknown.
    {"read_completing_a_sequence", "A\xE2\x94\x80", 2, 2, "A"},
};

class utf8_read_failure : public ::testing::TestWithParam<failure_case> {};

TEST_P(utf8_read_failure, ends_the_text_with_the_failure_marked) {
    const failure_case& c = GetParam();
    fake_posix fake;
    fake.files.input = c.bytes;
    fake.files.fail_read = c.failing_read;
    utf8_read got = read_utf8(fake, c.load_size);
    EXPECT_EQ(got.characters, c.characters);
    EXPECT_EQ(got.problem_count, 0u);
    EXPECT_TRUE(got.failed);
    EXPECT_EQ(fake.files.reads, c.failing_read) << "no read after the failure";
}

INSTANTIATE_TEST_SUITE_P(cases, utf8_read_failure, ::testing::ValuesIn(FAILURE_CASES),
                         [](const auto& info) { return std::string(info.param.name); });

// The UTF-8 form of DOS text, every byte but 0x1A written as the glyph the
// screen draws for it, with its line ends and CRs as U+000A and U+000D and
// NUL as U+0000, gives through each cell kernel the screen of the DOS text.
TEST(utf8_text, makes_the_screen_of_the_same_dos_text_through_every_kernel) {
    std::string dos = "\r\n\r\r\n";
    for (int byte = 0; byte < 256; ++byte) {
        if (byte != END_MARKER) dos += static_cast<char>(byte);
        if (byte % 50 == 0) dos += "\r\n";
    }
    dos += std::string(200, '\xC4') + "\n\xDB\r";
    std::string utf8;
    for (char c : dos) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte == 0x00 || byte == LINE_FEED || byte == CARRIAGE_RETURN) {
            utf8 += c;
        } else {
            const glyphs::utf8_glyph& glyph = glyphs::utf8_glyph_of(byte);
            utf8.append(glyph.bytes, glyph.size);
        }
    }
    const std::string screen = testing::model_screen(dos, 0x1E);
    for (cell_kernel kernel : available_cell_kernels()) {
        testing::kernel_in_use in_use(kernel);
        for (std::size_t load_size : {1, 3, 64, 4096}) {
            SCOPED_TRACE(std::string(cell_kernel_name(kernel)) + " load " +
                         std::to_string(load_size));
            fake_posix fake;
            fake.files.input = utf8;
            platform::file file;
            ASSERT_TRUE(platform::open_for_reading("in.txt", file));
            utf8_text_stream input;
            ASSERT_TRUE(start_utf8_text_stream(input, file, load_size));
            std::vector<unsigned char> cells(screen.size() + 160 + KERNEL_WRITE_SLACK);
            std::size_t used = 0;
            line_state line{0x1E, 0};
            for (text_piece piece; next_utf8_piece(input, piece);) {
                ASSERT_LT(piece.cell, 0) << "no glyph of the text is a cell";
                std::size_t taken = active_cell_kernel()(piece.text, piece.size, line, cells.data(),
                                                         used, screen.size());
                ASSERT_EQ(taken, piece.size);
            }
            EXPECT_EQ(input.problem_count, 0u);
            EXPECT_TRUE(close_utf8_text_stream(input));
            EXPECT_EQ(std::string(cells.begin(), cells.begin() + static_cast<long>(used)), screen);
        }
    }
}

TEST(utf8_text_stream, allocates_nothing_for_a_load_size_it_cannot_hold) {
    utf8_text_stream input;
    EXPECT_FALSE(
        start_utf8_text_stream(input, platform::file{}, std::numeric_limits<std::size_t>::max()));
    EXPECT_EQ(input.buffer, nullptr);
}

TEST(utf8_text_stream, reports_a_failed_close) {
    fake_posix fake;
    fake.files.fail_close_input = true;
    platform::file file;
    ASSERT_TRUE(platform::open_for_reading("in.txt", file));
    utf8_text_stream input;
    ASSERT_TRUE(start_utf8_text_stream(input, file));
    EXPECT_FALSE(close_utf8_text_stream(input));
    EXPECT_EQ(fake.files.closed, std::vector<int>{testing::FAKE_INPUT});
}

}  // namespace
}  // namespace txtcel
