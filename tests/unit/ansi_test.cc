/*
 * Tests the tokenizer, reader, writer and colour matching for ANSI art, mostly with tables that
 * pair a short input with its exact result. A reader takes bytes through read() or glyphs through
 * read_glyph(), may be given a least height with want_rows(), and has its cells looked at after
 * finish(). A writer goes the other way: start(), put() once or more, then finish(), appending to
 * one string. The last test joins the two, writing random screens and reading them back both with
 * ansi_reader and with a small model of a VT terminal kept here. Cells are pairs of bytes
 * throughout, the character and then its attribute, row after row.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "formats/ansi_reader.h"
#include "formats/ansi_sequences.h"
#include "formats/ansi_writer.h"
#include "formats/colours.h"

namespace txtcel::formats {
namespace {

using bytes = std::vector<unsigned char>;

// Steps every byte of `text` and returns the kinds of the tokens, a letter
// each: t text, c control sequence, e escape, s string, i interrupted, l a
// lone ESC (the last three then the byte again).
std::string token_kinds(ansi_tokenizer& tokenizer, const std::string& text) {
    std::string kinds;
    for (char c : text) {
        // One byte can yield more than one token, so it is offered again for as long as the step
        // asks. In ESC [ 3 LF A the LF first ends the open sequence (i) and is then stepped again
        // as text (t); with the A that makes "itt".
        for (;;) {
            ansi_step step = tokenizer.step(static_cast<unsigned char>(c));
            // Indexed by the number of the token kind, so the letters must stay in the order of
            // ansi_token_kind. The dot fills the place of none, which is not added.
            const char* letters = ".tcesil";
            if (step.kind != ansi_token_kind::none) kinds += letters[static_cast<int>(step.kind)];
            if (!step.again) break;
        }
    }
    return kinds;
}

// Each input is checked twice: for the tokens completed while stepping, and for whether finish()
// finds something still open. A sequence, string or bare ESC left at the end yields no letter, so
// only the cut flag tells it from input that was never there.
TEST(ansi_tokenizer, frames_text_sequences_escapes_and_strings) {
    const struct {
        const char* name;
        std::string input;
        std::string kinds;
        // What finish() must return: true if the input stops inside an escape, a sequence or a
        // string.
        bool cut;
    } cases[] = {
        {"text", "ab\r\n\x01", "ttttt", false},
        {"control_sequence", "\x1b[1;31mA", "ct", false},
        {"intermediate", "\x1b[0 DA", "ct", false},
        {"escape_and_its_final_byte",
         "\x1b"
         "cA",
         "et", false},
        {"device_control_string_to_its_terminator",
         "\x1bPab\x07"
         "c\x1b\\A",
         "st", false},
        {"operating_system_command_to_bel",
         "\x1b]4;1\x07"
         "A",
         "st", false},
        {"escape_inside_a_string_is_its_content", "\x1b_a\x1bz\x1b\\A", "st", false},
        {"interrupted_by_a_control", "\x1b[3\nA", "itt", false},
        {"interrupted_by_a_new_escape", "\x1b[3\x1b[mA", "ict", false},
        {"cut_short", "A\x1b[31", "t", true},
        {"cut_short_in_a_string", "\x1bPabc", "", true},
        {"lone_escape_at_the_end", "A\x1b", "t", true},
        {"escape_with_intermediates", "\x1b(BA\x1b#8B", "etet", false},
        // A byte that cannot follow ESC ends it and is read as itself.
        {"escape_ended_by_the_end_of_file_byte", "AB\x1b\x1a", "ttlt", false},
        {"escape_ended_by_an_escape", "\x1b\x1b[31mA", "lct", false},
        {"escape_ended_by_a_byte_above_0x7e", "\x1b\xdb\x1b\x7f", "ltlt", false},
        {"escape_interrupted_after_an_intermediate", "\x1b(\nA", "itt", false},
        {"string_cancelled_by_sub", "\x1bPab\x1a", "st", false},
        {"string_cancelled_by_can", "\x1b]ab\x18", "st", false},
    };
    for (const auto& c : cases) {
        // The tokenizer keeps its state from byte to byte, so each case gets a new one; a case cut
        // short would otherwise run on into the next.
        ansi_tokenizer tokenizer;
        EXPECT_EQ(token_kinds(tokenizer, c.input), c.kinds) << c.name;
        EXPECT_EQ(tokenizer.finish(), c.cut) << c.name;
    }
}

// Parameters are judged one by one: an empty place counts as a parameter but is not given, a huge
// number stops at ANSI_PARAMETER_MAX instead of overflowing, and a form out of the usual order
// sets odd. One tokenizer is used all through, so the later checks also show that nothing is
// carried over from the sequence before.
TEST(ansi_tokenizer, reads_parameters_missing_clamped_and_marked) {
    ansi_tokenizer tokenizer;
    // Three semicolons part four parameters: an empty one, 5, the huge number, and another empty
    // one before the H.
    EXPECT_EQ(token_kinds(tokenizer, "\x1b[;5;99999999999999;H"), "c");
    const ansi_control_sequence& s = tokenizer.sequence();
    EXPECT_EQ(s.final_byte, 'H');
    ASSERT_EQ(s.parameter_count, 4u);
    EXPECT_FALSE(s.given[0]);
    // A missing parameter reads as 1 here, as cursor movements need; value() returns the number as
    // it was read.
    EXPECT_EQ(s.at_least_one(0), 1u);
    EXPECT_EQ(s.value(1), 5u);
    EXPECT_EQ(s.value(2), ANSI_PARAMETER_MAX);
    EXPECT_FALSE(s.given[3]);
    EXPECT_FALSE(s.odd);

    EXPECT_EQ(token_kinds(tokenizer, "\x1b[?7;33h"), "c");
    EXPECT_EQ(tokenizer.sequence().private_marker, '?');
    EXPECT_EQ(tokenizer.sequence().value(1), 33u);
    EXPECT_EQ(token_kinds(tokenizer, "\x1b[1?h"), "c");
    EXPECT_TRUE(tokenizer.sequence().odd) << "a marker after a parameter";
    EXPECT_EQ(token_kinds(tokenizer, "\x1b[ 1q"), "c");
    EXPECT_TRUE(tokenizer.sequence().odd) << "a parameter after an intermediate";
    // Seventeen parameters, one more than the sixteen that are kept. The sequence is still framed
    // to its final byte and yields its one token, but is marked odd.
    EXPECT_EQ(token_kinds(tokenizer, "\x1b[1;2;3;4;5;6;7;8;9;10;11;12;13;14;15;16;17m"), "c");
    EXPECT_TRUE(tokenizer.sequence().odd) << "more parameters than are kept";
    // With nothing between the bracket and the final byte the count is 0, not one empty parameter
    // as a lone semicolon's neighbours would be.
    EXPECT_EQ(token_kinds(tokenizer, "\x1b[m"), "c");
    EXPECT_EQ(tokenizer.sequence().parameter_count, 0u);
}

// The string must come out as a single token however long it is, and its content must never leak
// out as text. The second string has no terminator: it yields no token, the tokenizer stays inside
// it, and finish() reports it as cut.
TEST(ansi_tokenizer, skips_a_string_whole_whatever_its_length) {
    // A sixel picture of 300,000 bytes, ended by ESC \.
    ansi_tokenizer tokenizer;
    std::string sixel = "\x1bPq";
    // 60,000 times five bytes, none of which can end the string.
    for (int i = 0; i < 60000; ++i) sixel += "~?@#$";
    EXPECT_EQ(token_kinds(tokenizer, sixel + "\x1b\\A"), "st");
    EXPECT_EQ(tokenizer.string_kind(), 'P');
    EXPECT_FALSE(tokenizer.string_unterminated());
    EXPECT_EQ(token_kinds(tokenizer, "\x1b_" + std::string(200000, 'x')), "");
    EXPECT_TRUE(tokenizer.in_string());
    EXPECT_TRUE(tokenizer.finish());
}

// A colon marks the parameter after it as belonging to the one before. The input splits into 1,
// 38, 2, empty, 255, 0, 0, where the first two stand alone and the five after a colon are marked.
// The empty place is counted, so red is at index 4 and not 3.
TEST(ansi_tokenizer, marks_the_sub_parameters_of_the_colon_form) {
    ansi_tokenizer tokenizer;
    EXPECT_EQ(token_kinds(tokenizer, "\x1b[1;38:2::255:0:0m"), "c");
    const ansi_control_sequence& s = tokenizer.sequence();
    ASSERT_EQ(s.parameter_count, 7u);
    const bool sub[] = {false, false, true, true, true, true, true};
    for (std::size_t i = 0; i < 7; ++i) EXPECT_EQ(s.sub[i], sub[i]) << i;
    EXPECT_FALSE(s.given[3]);
    EXPECT_EQ(s.value(4), 255u);
}

// The attribute expected at one cell, rows and columns counted from 0. In the attribute, bits 0 to
// 2 are the foreground, bit 3 makes it bright, bits 4 to 6 are the background, and bit 7 is blink
// or, on an iCE screen, a bright background. So 0x17 is light grey on blue.
struct cell_check {
    std::uint64_t row;
    std::uint32_t column;
    unsigned char attribute;
};

// An input and the canvas it must leave. The number of rows is part of the expectation, so a row
// too many fails as much as a wrong character. Attributes are listed just for the cells where they
// matter.
struct reading_case {
    const char* name;
    std::uint32_t width;
    std::string input;
    std::vector<std::string> rows;  // the characters, each row `width` long
    std::vector<cell_check> attributes = {};
};

// The characters of one row, blanks included, so the result is as long as the canvas is wide. The
// row must be below rows(), as the index is not checked. At width 4, cell 1:2 is cell number 6,
// with its character at byte 12 and its attribute at byte 13.
std::string row_text(const ansi_reader& reader, std::uint64_t row) {
    std::string text;
    for (std::uint32_t column = 0; column < reader.width(); ++column) {
        text += static_cast<char>(reader.cells()[2 * (row * reader.width() + column)]);
    }
    return text;
}

unsigned attribute_at(const ansi_reader& reader, std::uint64_t row, std::uint32_t column) {
    return reader.cells()[2 * (row * reader.width() + column) + 1];
}

// Reads the whole input in one call and finishes. What read() returns is dropped, because it is
// also false for data that merely ended at 0x1A; callers look at refused() or status() where it
// matters. The reader starts with iCE colours off, so that just the input can turn them on.
ansi_reader read_all(const std::string& input, std::uint32_t width, ansi_limits limits = {}) {
    ansi_reader reader(width, false, limits);
    reader.read(reinterpret_cast<const unsigned char*>(input.data()), input.size());
    reader.finish();
    return reader;
}

// Covers movement, erasing, wrapping, skipped sequences and SGR. Wrapping happens as soon as the
// last column is drawn: at width 4, the D of ABCD already moves the cursor to row 1, so the CR LF
// after it goes on to row 2 and row 1 stays empty. Erased cells take the colours set at that
// moment, which is why blue cells (0x17) can stand beside untouched ones (0x07).
TEST(ansi_reader, draws_each_rule_as_ansi_sys_does) {
    // SGR numbers its colours differently from the attribute byte: 31 (red) becomes 4, 33 becomes
    // 6 and 34 (blue) becomes 1. Other attributes are built up by bits: 0;7 swaps 0x07 to 0x70,
    // 1;7 adds the bright bit for 0x78, and 0;103 gives 0xE7, the bright background taking bit 7.
    const reading_case cases[] = {
        {"text_in_light_grey", 4, "AB", {"AB  "}, {{0, 0, 0x07}, {0, 3, 0x07}}},
        {"wrap_at_the_edge_at_once", 4, "ABCDE", {"ABCD", "E   "}},
        {"line_end_after_a_full_row_leaves_an_empty_row", 4, "ABCD\r\nE", {"ABCD", "    ", "E   "}},
        {"carriage_return_to_column_0", 4, "ABC\rX", {"XBC "}},
        {"line_feed_to_the_next_row_start", 4, "AB\nC", {"AB  ", "C   "}},
        {"tab_to_the_next_multiple_of_8", 12, "A\tB\tC", {"A       B   ", "C           "}},
        {"tab_past_the_edge_wraps", 10, "ABCDEFGHI\tX", {"ABCDEFGHI ", "X         "}},
        {"backspace_stops_at_column_0", 4, "AB\b\bX\b\bY", {"YB  "}},
        {"bel_is_ignored", 4, "A\aB", {"AB  "}},
        {"end_of_file_byte_ends_the_data",
         4,
         "A\x1a"
         "B",
         {"A   "}},
        {"other_controls_are_glyphs", 3, "\x01\x7f\x1c", {"\x01\x7f\x1c"}},
        {"position", 4, "\x1b[2;3HX", {"    ", "  X "}},
        {"position_missing_and_0_are_1", 4, "AB\x1b[HX\x1b[0;0fY\x1b[;3HZ", {"YBZ "}},
        {"position_past_the_width_is_the_last_column", 4, "\x1b[1;99HX", {"   X"}},
        {"up_stops_at_row_0", 4, "\x1b[3BX\x1b[9AY", {" Y  ", "    ", "    ", "X   "}},
        {"forward_stops_at_the_last_column", 4, "\x1b[99CX", {"   X"}},
        {"forward_0_is_1", 4, "A\x1b[0CB", {"A B "}},
        {"back_stops_at_column_0", 4, "AB\x1b[9DX", {"XB  "}},
        {"parameters_clamp", 4, "\x1b[99999999999999999999CX", {"   X"}},
        {"save_and_restore", 4, "A\x1b[sBC\x1b[uX", {"AXC "}},
        {"erase_display_2_empties_and_homes", 4, "AB\r\nCD\x1b[31m\x1b[2JX", {"X   "}},
        {"erase_below",
         4,
         "ABC\r\nDEF\x1b[1;2H\x1b[44m\x1b[J",
         {"A   ", "    "},
         {{0, 0, 0x07}, {0, 1, 0x17}, {1, 0, 0x17}}},
        {"erase_above", 4, "ABC\r\nDEF\x1b[2;2H\x1b[1J", {"    ", "  F "}},
        {"erase_line_right", 5, "ABCD\x1b[1;2H\x1b[41m\x1b[K", {"A    "}, {{0, 4, 0x47}}},
        {"erase_line_left", 5, "ABCD\x1b[1;3H\x1b[1K", {"   D "}},
        {"erase_line_whole", 5, "ABCD\x1b[2K", {"     "}},
        {"erased_cells_count_as_drawn", 2, "\x1b[3;1H\x1b[K", {"  ", "  ", "  "}},
        {"wrap_off_overwrites_the_last_column", 4, "\x1b[?7lABCDE", {"ABCE"}},
        {"dos_wrap_off", 4, "\x1b[=7lABCDE", {"ABCE"}},
        {"wrap_on_again", 4, "\x1b[?7lABCDE\x1b[?7hFG", {"ABCF", "G   "}},
        {"a_cursor_move_alone_draws_nothing", 4, "A\x1b[5B\x1b[3C\r\n\n", {"A   "}},
        {"the_skipped_draw_nothing",
         4,
         "\x1b[2;5rA\x1b[?25lB\x1bP0;1;0{ x\x1b\\C\x1b]P0ffffff\x07"
         "D",
         {"ABCD"}},
        {"an_interrupted_sequence_is_dropped", 4, "\x1b[3\nA", {"    ", "A   "}},
        {"a_sequence_cut_short_is_dropped", 4, "A\x1b[31", {"A   "}},
        {"an_escape_ends_at_the_end_of_file_byte",
         4,
         "AB\x1b\x1a"
         "CD",
         {"AB  "}},
        {"an_escape_ends_at_an_escape", 4, "AB\x1b\x1b[31mCD", {"ABCD"}, {{0, 2, 0x04}}},
        {"an_escape_ends_at_a_glyph",
         6,
         "AB\x1b\xdb"
         "CD",
         {"AB\xdb"
          "CD "}},
        {"an_escape_with_intermediates_is_read_whole", 4, "\x1b(BA", {"A   "}},
        {"a_string_cancelled_by_sub_ends_the_data",
         4,
         "A\x1bPq~~\x1a"
         "B",
         {"A   "}},
        {"an_erase_below_in_the_default_colours_ends_the_canvas",
         4,
         "A\r\nB\r\nC\x1b[2;1H\x1b[J",
         {"A   ", "    "}},
        {"an_erase_above_of_rows_never_drawn",
         4,
         "\x1b[6;2H\x1b[44m\x1b[1J",
         {"    ", "    ", "    ", "    ", "    ", "    "},
         {{0, 0, 0x17}, {4, 3, 0x17}, {5, 1, 0x17}, {5, 2, 0x07}}},
        {"a_drawing_between_erased_rows",
         4,
         "\x1b[44m\x1b[3;1H\x1b[1J\x1b[J\x1b[0m\x1b[2;2HX",
         {"    ", " X  ", "    "},
         {{0, 0, 0x17}, {1, 0, 0x17}, {1, 1, 0x07}, {2, 3, 0x17}}},
        {"sgr_colours_in_dos_order",
         8,
         "\x1b[31mA\x1b[32mB\x1b[33mC\x1b[34mD\x1b[35mE\x1b[36mF\x1b[37mG\x1b[30mH",
         {"ABCDEFGH"},
         {{0, 0, 4}, {0, 1, 2}, {0, 2, 6}, {0, 3, 1}, {0, 4, 5}, {0, 5, 3}, {0, 6, 7}, {0, 7, 0}}},
        {"sgr_forms",
         18,
         "\x1b[1;31mA\x1b[0;5;44mB\x1b[0;7mC\x1b[1;7mD\x1b[0;1;2mE\x1b[1;22mF\x1b[5;25mG"
         "\x1b[7;27mH\x1b[32;39mI\x1b[42;49mJ\x1b[91mK\x1b[0;103mL\x1b[1m\x1b[34mM\x1b[m"
         "N\x1b[0;36;41mO\x1b[31m\x1bmP\x1b[1;32mQ\x1b[0;46;7mR",
         {"ABCDEFGHIJKLMNOPQR"},
         {{0, 0, 0x0C},
          {0, 1, 0x97},
          {0, 2, 0x70},
          {0, 3, 0x78},
          {0, 4, 0x07},
          {0, 5, 0x07},
          {0, 6, 0x07},
          {0, 7, 0x07},
          {0, 8, 0x07},
          {0, 9, 0x07},
          {0, 10, 0x0C},
          {0, 11, 0xE7},
          {0, 12, 0xE9},
          {0, 13, 0x07},
          {0, 14, 0x43},
          {0, 15, 0x44},
          {0, 16, 0x4A},
          {0, 17, 0x73}}},
        // The colon form, its colour space left empty or out; a
        // sub-parameter of another SGR is no SGR of its own.
        {"sgr_colon_form",
         5,
         "\x1b[38:2::255:0:0mA\x1b[38:2:0:0:170mB\x1b[48:5:4mC\x1b[4:3;31mD\x1b[0;1:2mE",
         {"ABCDE"},
         {{0, 0, 0x04}, {0, 1, 0x01}, {0, 2, 0x11}, {0, 3, 0x14}, {0, 4, 0x07}}},
        // A bright colour of the sixteen as a background, where the screen
        // has eight, is the nearest of those: bright blue is blue (G).
        {"sgr_beyond_sixteen",
         7,
         "\x1b[38;5;4mA\x1b[38;5;9mB\x1b[0;48;5;196mC\x1b[0;38;2;170;85;0mD"
         "\x1b[1;255;255;85tE\x1b[0;0;0;170tF\x1b[0;48;5;12mG",
         {"ABCDEFG"},
         {{0, 0, 0x01},
          {0, 1, 0x0C},
          {0, 2, 0x47},
          {0, 3, 0x06},
          {0, 4, 0x0E},
          {0, 5, 0x1E},
          {0, 6, 0x17}}},
    };
    for (const reading_case& c : cases) {
        ansi_reader reader = read_all(c.input, c.width);
        // These two checks stop the test rather than note a failure, since the loops below index
        // the cells by the expected rows and would read past the end of a shorter canvas.
        ASSERT_FALSE(reader.refused()) << c.name;
        ASSERT_EQ(reader.rows(), c.rows.size()) << c.name;
        for (std::size_t row = 0; row < c.rows.size(); ++row) {
            EXPECT_EQ(row_text(reader, row), c.rows[row]) << c.name << ", row " << row;
        }
        for (const cell_check& check : c.attributes) {
            EXPECT_EQ(attribute_at(reader, check.row, check.column), check.attribute)
                << c.name << ", cell " << check.row << ":" << check.column;
        }
    }
}

// Skipped sequences are listed in the order first met and counted by name. The name leaves out
// parameters that make no difference, so 2;5r is "ESC[r", but keeps the private marker, the
// intermediate byte, and the number of a mode or SGR: "ESC[?25l" is met twice and gets one entry
// with count 2.
TEST(ansi_reader, names_and_counts_what_it_skips) {
    ansi_reader reader = read_all(
        "\x1b[2;5r\x1b[?25l\x1b[?25l\x1b[4m\x1b"
        "c\x1bPx\x1b\\\x1b]x\x07\x1b[0 D\x1b[6n\x1b[3\nA\x1b\xe9\x1b(0"
        "\x1b[0;0;0;0;0;0;0;0;0;0;0;0;0;0;0;0;1m\x1b[",
        80);
    std::vector<std::string> names;
    std::vector<std::uint64_t> counts;
    for (const ansi_skipped& skipped : reader.skipped()) {
        names.push_back(skipped.name);
        counts.push_back(skipped.count);
    }
    EXPECT_EQ(names, (std::vector<std::string>{"ESC[r", "ESC[?25l", "ESC[4m", "ESC c",
                                               "ESC P string", "ESC ] string", "ESC[ D", "ESC[n",
                                               "an interrupted sequence", "a lone ESC", "ESC (0",
                                               "ESC[m with more than 16 parameters"}));
    EXPECT_EQ(counts, (std::vector<std::uint64_t>{1, 2, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}));
    EXPECT_EQ(reader.strings_met('P'), 1u);
    EXPECT_EQ(reader.strings_met(']'), 1u);
    EXPECT_EQ(reader.strings_met('X'), 0u);
    // The bare ESC [ at the very end is counted here and has no entry in the list of names.
    EXPECT_EQ(reader.cut_short(), 1u);
    EXPECT_EQ(reader.approximated_cells(), 0u);
}

// An open string is named in the skipped list and counted among the strings met, but does not add
// to cut_short(), unlike an open control sequence. In the second input the SUB also ends the data,
// so the B after it is not drawn.
TEST(ansi_reader, names_a_string_without_its_end_for_what_it_is) {
    // Cut by the end of the data, or cancelled by SUB, which then ends it.
    for (const char* input : {"A\x1b]0;a title",
                              "A\x1b]0;a title\x1a"
                              "B"}) {
        ansi_reader reader = read_all(input, 4);
        ASSERT_EQ(reader.skipped().size(), 1u) << input;
        EXPECT_EQ(reader.skipped()[0].name, "ESC ] string without its end") << input;
        EXPECT_EQ(reader.strings_met(']'), 1u) << input;
        EXPECT_EQ(reader.cut_short(), 0u) << input;
        EXPECT_EQ(row_text(reader, 0), "A   ") << input;
    }
}

// The count goes up with each cell drawn or erased in a colour that had to be replaced, not with
// the cells still showing it at the end. The erase covers A, B and C, and D redraws a cell the
// erase had already counted, so a row of four cells adds up to 7. E wraps to the next row in the
// default colours and adds nothing.
TEST(ansi_reader, counts_the_cells_given_a_nearest_colour) {
    ansi_reader reader =
        read_all("\x1b[38;2;250;250;250mAB\x1b[38;5;15mC\x1b[48;5;196m\x1b[2KD\x1b[0mE", 4);
    // A and B approximated; C exact; the erased row of 4 and D approximated.
    EXPECT_EQ(reader.approximated_cells(), 2u + 4u + 1u);
    // Background 196 is 255,0,0, nearest to red (4), under the white foreground (15) left by
    // 38;5;15: together 0x4F.
    EXPECT_EQ(attribute_at(reader, 0, 0), 0x4Fu);
}

// The same colour lands differently depending on how many backgrounds there are. With sixteen,
// 255,85,85 is colour 12 exactly. With eight, brown differs by 85 in two components and red by 85
// in all three, so brown (6) is taken.
TEST(ansi_reader, takes_the_background_among_sixteen_on_an_ice_screen) {
    ansi_reader plain = read_all("\x1b[48;2;255;85;85mA", 2);
    ansi_reader ice = read_all("\x1b[?33h\x1b[48;2;255;85;85mA", 2);
    // Among the low eight, brown (170,85,0) is nearest to light red.
    EXPECT_EQ(attribute_at(plain, 0, 0), 0x67u);
    EXPECT_EQ(attribute_at(ice, 0, 0), 0xC7u);
    EXPECT_FALSE(plain.ice());
    EXPECT_TRUE(ice.ice());
    EXPECT_FALSE(read_all("\x1b[?33h\x1b[?33l", 2).ice());
    EXPECT_TRUE(ansi_reader(2, true).ice()) << "a record's flag";
}

// Memory must follow what is drawn, not where the cursor goes, or a few bytes of input could ask
// for a huge canvas. Limits are a number of rows and a number of cells, and both may be reached
// exactly.
TEST(ansi_reader, grows_only_with_what_is_drawn_and_refuses_past_its_limits) {
    ansi_reader moved = read_all("\x1b[99999999B\x1b[99999999;99999999H\x1b[s\x1b[u", 80);
    EXPECT_FALSE(moved.refused());
    EXPECT_EQ(moved.rows(), 0u);
    // Neither moving, saving nor restoring the cursor may allocate: the capacity itself is 0, not
    // just the size.
    EXPECT_EQ(moved.cells().capacity(), 0u);

    ansi_reader far = read_all("\x1b[99999999BX", 80);
    EXPECT_EQ(far.status(), ansi_status::too_many_rows);
    // Rows are counted from 0, so moving down 99,999,999 from the first row refuses the row of
    // that number.
    EXPECT_EQ(far.refused_row(), 99999999u);
    EXPECT_TRUE(far.cells().empty());

    // The cells grow as a vector does, but never past the limits.
    std::string every_row;
    // The last CR LF leaves the cursor on row 1000, one past the limit. Nothing is drawn there, so
    // the canvas keeps its 1000 rows.
    for (int row = 0; row < 1000; ++row) every_row += "X\r\n";
    ansi_reader tall = read_all(every_row, 4, {1000, 4000});
    EXPECT_EQ(tall.rows(), 1000u);
    // Capacity is in bytes and a cell takes two, so 4000 cells allow 8000 bytes. Plain doubling
    // could overshoot that.
    EXPECT_LE(tall.cells().capacity(), 2u * 4000u);

    // Three line feeds put the X on row 3, the fourth row, where three are allowed. In the next
    // case three rows of 400 need 1200 cells, past 1000; in the last, three rows of 4 need just
    // the 12 allowed.
    ansi_reader limited = read_all("\n\n\nX", 4, {3, 1000});
    EXPECT_EQ(limited.status(), ansi_status::too_many_rows);
    ansi_reader wide = read_all("\n\nX", 400, {100, 1000});
    EXPECT_EQ(wide.status(), ansi_status::too_many_cells);
    ansi_reader within = read_all("\n\nX", 4, {3, 12});
    EXPECT_FALSE(within.refused());
    EXPECT_EQ(within.rows(), 3u);
}

// A height asked for before reading is a minimum that holds even if the data ends early: one row
// is drawn, and finish() makes up the other two with blanks. read() returns false once it meets
// 0x1A, and the bytes after it change nothing.
TEST(ansi_reader, stops_at_the_end_of_file_byte_and_grows_to_a_record_height) {
    ansi_reader reader(4);
    EXPECT_TRUE(reader.want_rows(3));
    const std::string input = "AB\x1a\x1b[31mCD";
    EXPECT_FALSE(reader.read(reinterpret_cast<const unsigned char*>(input.data()), input.size()));
    EXPECT_EQ(reader.status(), ansi_status::ended);
    reader.finish();
    EXPECT_EQ(reader.rows(), 3u);
    EXPECT_EQ(row_text(reader, 0), "AB  ");
    EXPECT_EQ(row_text(reader, 2), "    ");
}

// want_rows() checks the limits at once and does not wait for finish(). After a refusal the reader
// takes no more input and allocates nothing.
TEST(ansi_reader, refuses_a_height_past_its_limits_before_anything_is_drawn) {
    // 65,535 x 65,535 cells: past the cells a canvas holds, never cut.
    ansi_reader huge(65535);
    EXPECT_FALSE(huge.want_rows(65535));
    EXPECT_EQ(huge.status(), ansi_status::too_many_cells);
    // The last row asked for, counted from 0.
    EXPECT_EQ(huge.refused_row(), 65534u);
    const std::string input = "A";
    EXPECT_FALSE(huge.read(reinterpret_cast<const unsigned char*>(input.data()), input.size()));
    huge.finish();
    EXPECT_EQ(huge.cells().capacity(), 0u);

    // 101 rows of 4 are 404 cells, well inside the 1000, so it is the row limit that refuses; 100
    // rows are exactly at it.
    ansi_reader tall(4, false, {100, 1000});
    EXPECT_FALSE(tall.want_rows(101));
    EXPECT_EQ(tall.status(), ansi_status::too_many_rows);
    ansi_reader within(4, false, {100, 1000});
    EXPECT_TRUE(within.want_rows(100));
    within.finish();
    EXPECT_EQ(within.rows(), 100u);
}

// Erasing cell by cell would make the first input cost about 400 x 999,999 x 80 steps, some 32
// thousand million, so this test could not finish in reasonable time without erasing by whole
// rows.
TEST(ansi_reader, erases_by_rows_whatever_the_height_drawn) {
    // A row far down, then the whole canvas erased 400 times: the canvas
    // ends at the cursor's row in the default colours, and in others keeps
    // its height with every erased cell in them.
    std::string erases;
    for (int i = 0; i < 400; ++i) erases += "\x1b[H\x1b[J";
    // The X makes the canvas 999,999 rows high. The first home and erase then cuts it to the
    // cursor's row, leaving a single blank row.
    ansi_reader plain = read_all("\x1b[999999HX" + erases, 80);
    EXPECT_FALSE(plain.refused());
    EXPECT_EQ(plain.rows(), 1u);
    EXPECT_EQ(row_text(plain, 0), std::string(80, ' '));

    std::string above;
    // Each round erases upwards from the last row and then downwards from the first, so both
    // directions cross the full height. In blue the erased cells differ from undrawn ones, so the
    // rows must be kept.
    for (int i = 0; i < 400; ++i) above += "\x1b[99999H\x1b[1J\x1b[H\x1b[J";
    ansi_reader blue = read_all("\x1b[44m\x1b[99999;80HX" + above, 80);
    EXPECT_EQ(blue.rows(), 99999u);
    // The first row, one in the middle and the last, to catch an erase that misses either end.
    for (std::uint64_t row : {std::uint64_t{0}, std::uint64_t{5000}, std::uint64_t{99998}}) {
        EXPECT_EQ(row_text(blue, row), std::string(80, ' ')) << row;
        EXPECT_EQ(attribute_at(blue, row, 79), 0x17u) << row;
    }
}

// Cost is measured in cells visited and not in time, so the result does not depend on the machine.
// Each pattern brings the cursor or the erase back to a place where filling blanks eagerly would
// touch a large part of the row again.
TEST(ansi_reader, erases_along_a_row_without_visiting_its_blanks) {
    // On the widest canvas, each pattern repeated: the cells reading visits
    // stay within a few a byte read, whatever the width, and the row reads
    // as drawn last.
    struct erase_case {
        const char* name;
        std::string pattern;
        std::string end;  // the start of row 0 when read
    };
    const std::vector<erase_case> cases = {
        {"erased_whole", "X\x1b[2K", ""},
        {"erased_to_the_end", "X\x1b[K\r", "X"},
        {"erased_to_the_start", "\x1b[50000CX\x1b[1KY\r", ""},
        {"drawn_far_right_then_erased", "\x1b[50000CX\x1b[2K\r", ""},
        {"drawn_on_both_sides_of_a_gap", "AB\x1b[50000CX\x1b[2K\r", ""},
        {"erased_to_the_start_then_drawn_left", "\x1b[50000CX\x1b[1K\rAB\x1b[41m\x1b[K\x1b[0m\r",
         "AB"},
        {"drawn_far_right_then_erased_left_of_it", "\x1b[50000CX\rA\x1b[K\r", "A"},
        {"erased_below", "\x1b[50000CX\x1b[H\x1b[JZ\r", "Z"},
    };
    constexpr int REPEATS = 2000;
    for (const erase_case& c : cases) {
        std::string input;
        for (int i = 0; i < REPEATS; ++i) input += c.pattern;
        ansi_reader reader(65535);
        reader.read(reinterpret_cast<const unsigned char*>(input.data()), input.size());
        // X ESC[2K is 5 bytes, so 2000 of them allow 40,000 visits, fewer than the 65,535 cells of
        // a single row; erasing cell by cell would need about 131 million. This is checked before
        // finish(), so that just the work of reading is counted.
        EXPECT_LE(reader.cells_visited(), 4 * input.size()) << c.name;
        reader.finish();
        ASSERT_EQ(reader.rows(), 1u) << c.name;
        // Compares one cell more than the expected text, so that a leftover right after it shows
        // up.
        EXPECT_EQ(row_text(reader, 0).substr(0, c.end.size() + 1), c.end + " ") << c.name;
    }
}

// read_glyph() takes a character that is already decoded, so 0x0A, 0x1B and 0x1A are drawn instead
// of moving the cursor, opening an escape or ending the data. The four glyphs fill row 0, and the
// one after the real ESC starts row 1.
TEST(ansi_reader, draws_a_decoded_glyph_even_where_its_byte_is_a_control) {
    ansi_reader reader(4);
    const std::string start = "A";
    reader.read(reinterpret_cast<const unsigned char*>(start.data()), start.size());
    reader.read_glyph(0x0A);
    reader.read_glyph(0x1B);
    reader.read_glyph(0x1A);
    EXPECT_EQ(reader.status(), ansi_status::reading);
    // A glyph after ESC ends it, drawn as itself.
    const std::string escape = "\x1b";
    reader.read(reinterpret_cast<const unsigned char*>(escape.data()), escape.size());
    reader.read_glyph(0x82);
    reader.finish();
    EXPECT_EQ(row_text(reader, 0), "A\x0a\x1b\x1a");
    EXPECT_EQ(row_text(reader, 1), "\x82   ");
    ASSERT_EQ(reader.skipped().size(), 1u);
    EXPECT_EQ(reader.skipped()[0].name, "a lone ESC");
}

// The second argument is how many colours, from 0 up, may be chosen: white is 15 among sixteen but
// light grey, 7, among eight. For 255,0,0 the squared distance to red is 85 x 85 = 7225, and to
// light red twice that.
TEST(nearest_vga_colour, is_the_closest_in_rgb_and_the_lower_on_a_tie) {
    EXPECT_EQ(nearest_vga_colour({0, 0, 0}, 16), 0u);
    EXPECT_EQ(nearest_vga_colour({170, 85, 0}, 16), 6u);
    EXPECT_EQ(nearest_vga_colour({255, 255, 255}, 16), 15u);
    EXPECT_EQ(nearest_vga_colour({255, 255, 255}, 8), 7u);
    EXPECT_EQ(nearest_vga_colour({255, 0, 0}, 16), 4u);  // 170,0,0 is nearer than 255,85,85
}

// A screen as a flat run of cells, broken into rows by the width, and the exact bytes to be
// written for it. The cells need not fill the last row.
struct writing_case {
    const char* name;
    std::uint32_t width;
    bool ice;
    bool blank_controls;
    std::vector<std::pair<unsigned char, unsigned char>> cells;
    std::string expected;
};

// Puts one cell at a time, so that runs of blanks, pending colours and row ends have to survive
// from one put() to the next; the random test below puts a whole screen at once. The count passed
// to put() is in cells, not bytes.
std::string written(const writing_case& c) {
    ansi_writer writer(c.width, c.ice, c.blank_controls);
    std::string out;
    writer.start(out);
    for (const auto& [character, attribute] : c.cells) {
        const unsigned char cell[2] = {character, attribute};
        writer.put(cell, 1, out);
    }
    writer.finish(out);
    return out;
}

// Gives each character the same attribute. The cast keeps bytes above 0x7F right where char is
// signed, and the string may hold a zero byte if built with its length.
std::vector<std::pair<unsigned char, unsigned char>> text_cells(const std::string& text,
                                                                unsigned char attribute = 7) {
    std::vector<std::pair<unsigned char, unsigned char>> cells;
    for (char c : text) cells.emplace_back(static_cast<unsigned char>(c), attribute);
    return cells;
}

// Puts runs of cells in different colours one after another. There must be at least one part, and
// all of the same type, as they are gathered in one braced list.
template <class... Parts>
std::vector<std::pair<unsigned char, unsigned char>> joined(Parts... parts) {
    std::vector<std::pair<unsigned char, unsigned char>> cells;
    for (const auto& part : {parts...}) cells.insert(cells.end(), part.begin(), part.end());
    return cells;
}

// The output is compared byte for byte, so these cases fix how short it is as well as what it
// draws. A run of blanks on black becomes a step where that takes fewer bytes: ten blanks are the
// five bytes of ESC[10C, while two stay two spaces.
TEST(ansi_writer, writes_each_rule) {
    // In only_the_changes, going from 0x0C to 0x04 turns bright off, which takes a reset, so red
    // is set again with 0;31. From 0x04 to 0x14 just the background changes (44), and to 0x1C just
    // bright is added (1).
    const writing_case cases[] = {
        {"reset_first_and_last", 1, false, false, text_cells("A"), "\x1b[0mA\x1b[0m"},
        {"trailing_blanks_left_out_before_the_line_end", 4, false, false, text_cells("AB  C   "),
         "\x1b[0mAB\r\nC\x1b[0m"},
        {"no_line_end_after_a_full_row", 2, false, false, text_cells("ABCD"), "\x1b[0mABCD\x1b[0m"},
        {"an_empty_row_is_a_line_end", 3, false, false, text_cells("AB    CD "),
         "\x1b[0mAB\r\n\r\nCD\x1b[0m"},
        // A VT terminal wraps a full row only at the next glyph: a row
        // after it starts with one, never with a line end or a step.
        {"an_empty_row_after_a_full_row_is_a_space_and_a_line_end", 2, false, false,
         text_cells("AB  CD"), "\x1b[0mAB \r\nCD\x1b[0m"},
        {"a_blank_start_after_a_full_row_is_a_space", 8, false, false,
         text_cells("ABCDEFGH       X"), "\x1b[0mABCDEFGH \x1b[6CX\x1b[0m"},
        {"a_blank_start_after_a_full_row_in_its_own_colours", 4, false, false,
         joined(text_cells("ABCD", 0x17), text_cells("   X")),
         "\x1b[0m\x1b[44mABCD\x1b[40m   X\x1b[0m"},
        // A glyph on one column wraps; a line end ends each row but the last.
        {"rows_of_one_cell", 1, false, false, text_cells("A  BC"),
         "\x1b[0m\r\n\x1b[A\x1b[sA\x1b[u\r\n\r\n\r\n\r\n\x1b[A\x1b[sB\x1b[u\r\nC\x1b[0m"},
        {"an_empty_last_row_after_a_full_row", 2, false, false, text_cells("AB  "),
         "\x1b[0mAB \x1b[0m"},
        {"only_the_changes", 4, false, false,
         joined(text_cells("A", 0x0C), text_cells("B", 0x04), text_cells("C", 0x14),
                text_cells("D", 0x1C)),
         "\x1b[0m\x1b[1;31mA\x1b[0;31mB\x1b[44mC\x1b[1mD\x1b[0m"},
        {"reset_only_to_turn_blink_off", 3, false, false,
         joined(text_cells("A", 0x87), text_cells("B", 0x07), text_cells("C", 0x70)),
         "\x1b[0m\x1b[5mA\x1b[0mB\x1b[30;47mC\x1b[0m"},
        {"cursor_forward_where_shorter", 20, false, false,
         joined(text_cells("A"), text_cells(std::string(10, ' ')), text_cells("B  C")),
         "\x1b[0mA\x1b[10CB  C\x1b[0m"},
        // A space draws a blank on black in any foreground.
        {"a_space_where_shorter_than_a_step", 8, false, false,
         joined(text_cells("A"), text_cells(" ", 0x01), text_cells("B"), text_cells("  ", 0x0E),
                text_cells(" ", 0x87), text_cells("C")),
         "\x1b[0mA B   C\x1b[0m"},
        {"a_space_on_the_colours_set_only_where_black", 3, true, false,
         joined(text_cells("A", 0x80), text_cells(" "), text_cells("B", 0x80)),
         "\x1b[?33h\x1b[0m\x1b[5;30mA\x1b[1CB\x1b[0m"},
        {"cursor_forward_where_the_colours_would_change", 8, false, false,
         joined(text_cells("A", 0x17), text_cells("     "), text_cells("B", 0x17)),
         "\x1b[0m\x1b[44mA\x1b[5CB\x1b[0m"},
        {"colours_reset_before_a_line_end_off_black", 4, false, false,
         joined(text_cells("AB", 0x17), text_cells("  C")), "\x1b[0m\x1b[44mAB\x1b[0m\r\nC\x1b[0m"},
        {"blank_looking_cells", 4, false, false,
         joined(text_cells(std::string(1, '\0')), text_cells("A"), text_cells("\xff", 0x8F),
                text_cells(" ", 0x80)),
         "\x1b[0m A\x1b[0m"},
        {"ice_bit_7_is_background", 3, true, false,
         joined(text_cells("A"), text_cells(" ", 0x87), text_cells(" ")),
         "\x1b[?33h\x1b[0mA\x1b[5m \x1b[0m"},
        {"ice_reset_before_a_line_end_on_a_bright_background", 3, true, false,
         joined(text_cells("A", 0x80), text_cells("  B")),
         "\x1b[?33h\x1b[0m\x1b[5;30mA\x1b[0m\r\nB\x1b[0m"},
        {"blank_controls", 3, false, true, joined(text_cells("\tA"), text_cells("\x1b", 0x17)),
         "\x1b[0m A\x1b[44m \x1b[0m"},
        // Controls a VT terminal acts on, and ANSI.SYS draws.
        {"blank_vt_controls", 10, false, true,
         text_cells("\x0b"
                    "A\x0c"
                    "B\x0e"
                    "C\x0f"
                    "D\x7f"
                    "E"),
         "\x1b[0m A B C D E\x1b[0m"},
        // C0 glyphs a VT terminal ignores: put back where they were drawn,
        // then stepped over; on the last column, the row below made first
        // so that ANSI.SYS does not scroll between the save and the restore.
        {"a_c0_glyph_between_a_save_and_a_restore", 4, false, false,
         text_cells("A\x01"
                    "B"),
         "\x1b[0mA\x1b[s\x01\x1b[u\x1b[1CB\x1b[0m"},
        {"a_c0_glyph_ends_its_row_at_the_last_column", 3, false, false,
         text_cells("AB\x18"
                    "C"),
         "\x1b[0mAB\r\n\x1b[A\x1b[2C\x1b[s\x18\x1b[u\r\nC\x1b[0m"},
        {"a_c0_glyph_last_in_its_colours", 2, false, false,
         joined(text_cells("A\x03", 0x17), text_cells("B")),
         "\x1b[0m\x1b[44mA\x1b[0m\r\n\x1b[A\x1b[1C\x1b[44m\x1b[s\x03\x1b[u\x1b[0m\r\nB\x1b[0m"},
        {"a_full_row_before_a_row_starting_with_a_c0_glyph", 2, false, false,
         text_cells("AB\x19"
                    "C"),
         "\x1b[0mA\r\n\x1b[A\x1b[1C\x1b[sB\x1b[u\r\n\x1b[s\x19\x1b[u\x1b[1CC\x1b[0m"},
        {"a_c0_glyph_last_of_all", 2, false, false, text_cells("A\x1f"),
         "\x1b[0mA\r\n\x1b[A\x1b[1C\x1b[s\x1f\x1b[u\x1b[0m"},
        {"a_last_row_that_is_not_full", 4, false, false, text_cells("ABCDEF"),
         "\x1b[0mABCDEF\x1b[0m"},
    };
    for (const writing_case& c : cases) EXPECT_EQ(written(c), c.expected) << c.name;
}

// A cell as it is drawn: every blank on black is the same.
std::pair<unsigned char, unsigned char> as_drawn(unsigned char character, unsigned char attribute,
                                                 bool ice) {
    // A zero byte looks like a space, so it counts as one on any background; 0xFF is made the same
    // as a space on black alone.
    if (character == 0x00) character = 0x20;
    bool blank = character == 0x20 || character == 0xFF;
    // Bit 7 is part of the background on an iCE screen and blink elsewhere, where it does not show
    // on a blank. A space in 0x87 is therefore a plain blank without iCE, but a cell on dark grey
    // with it.
    if (blank && (attribute & (ice ? 0xF0 : 0x70)) == 0) return {0x20, 0x07};
    return {character, attribute};
}

// The cells a VT terminal of `width` columns draws from the writer's
// output (which holds SGR, ESC[nC, ESC[nA, ESC[s, ESC[u, CR, LF, ESC[?33h
// and glyphs), `rows` rows of them, never drawn cells blanks in attribute
// 7. Unlike ANSI.SYS, such a terminal keeps the cursor on the last column
// after a glyph there, and wraps only when the next glyph comes; a cursor
// move or a line end meanwhile acts on that row. It ignores the C0 bytes
// that ANSI.SYS draws as glyphs, as tmux does.
bytes vt_drawn(const std::string& ansi, std::uint32_t width, std::uint64_t rows) {
    // Starting with a size_t makes the whole product that wide, so it cannot overflow in 32 bits.
    bytes cells(std::size_t{2} * width * rows);
    for (std::size_t i = 0; i < cells.size(); i += 2) cells[i] = ' ', cells[i + 1] = 7;
    std::size_t row = 0;
    std::size_t column = 0;
    // Set after a glyph on the last column: the cursor still stands there, and the move to the
    // next row is made by the next glyph, if nothing clears this first.
    bool wrap_due = false;
    std::size_t saved_row = 0;
    std::size_t saved_column = 0;
    unsigned attribute = 7;
    for (std::size_t i = 0; i < ansi.size(); ++i) {
        const auto byte = static_cast<unsigned char>(ansi[i]);
        if (byte == 0x1B) {
            // Finds the end of the sequence by looking for the final bytes the writer uses. A
            // sequence ending in any other letter would be read on into the text, so a new one in
            // the writer has to be added here.
            const std::size_t final = ansi.find_first_of("mChsuA", i);
            // Starts with one 0, so a sequence without a number reads as 0: a reset for SGR, and
            // raised to 1 for the moves. ESC[1;31m gives 1 and 31; the question mark of ESC[?33h
            // is passed over.
            std::vector<unsigned> numbers(1, 0);
            for (std::size_t at = i + 2; at < final; ++at) {
                if (ansi[at] == ';') numbers.push_back(0);
                if (ansi[at] >= '0' && ansi[at] <= '9')
                    numbers.back() = numbers.back() * 10 + (ansi[at] - '0');
            }
            if (ansi[final] == 'C') {
                column = std::min<std::size_t>(column + std::max(numbers[0], 1u), width - 1);
                wrap_due = false;
            }
            if (ansi[final] == 'A') {
                // Limited to the current row, since the subtraction is unsigned and would wrap
                // round above row 0.
                row -= std::min<std::size_t>(row, std::max(numbers[0], 1u));
                wrap_due = false;
            }
            if (ansi[final] == 's') saved_row = row, saved_column = column;
            if (ansi[final] == 'u') row = saved_row, column = saved_column, wrap_due = false;
            // Numbers are applied from left to right, so 0;31 resets first and then sets red. For
            // a final byte other than m the loop runs over an empty list.
            for (unsigned n : ansi[final] == 'm' ? numbers : std::vector<unsigned>{}) {
                if (n == 0) attribute = 7;
                if (n == 1) attribute |= 0x08;
                if (n == 5) attribute |= 0x80;
                // Replaces the three foreground bits and leaves bright, background and blink
                // alone. The table turns terminal order into attribute order: 31 takes entry 1,
                // which is 4. The background below does the same four bits higher, so 44 on 0x07
                // gives 0x17.
                if (n >= 30 && n <= 37) attribute = (attribute & ~0x07U) | TERMINAL_COLOUR[n - 30];
                if (n >= 40 && n <= 47)
                    attribute = (attribute & ~0x70U) | TERMINAL_COLOUR[n - 40] << 4;
            }
            // The loop's own increment then steps past the final byte.
            i = final;
        } else if (byte == '\r') {
            column = 0;
            wrap_due = false;
        } else if (byte == '\n') {
            // Moves down and keeps the column, unlike ansi_reader, where a line feed also goes to
            // the start of the row. The CR the writer sends before it is therefore needed here.
            ++row;
            wrap_due = false;
        } else if (byte < 0x20) {
            continue;  // neither drawn nor moved over
        } else {
            // At width 2, the B of ABC leaves the wrap due, and the C then moves to row 1, column
            // 0 before it is drawn.
            if (wrap_due) ++row, column = 0, wrap_due = false;
            // An empty result lets the caller's check of the size fail, where writing on would run
            // past the cells.
            if (row >= rows) return {};  // drawn past the screen
            cells[2 * (row * width + column)] = byte;
            cells[2 * (row * width + column) + 1] = static_cast<unsigned char>(attribute);
            if (column + 1 < width) {
                ++column;
            } else {
                wrap_due = true;
            }
        }
    }
    return cells;
}

// Checks that the shortened output loses nothing visible: a screen is written, read back and
// compared cell by cell in the form as_drawn() gives, since the writer may swap one blank for
// another. The fixed seed gives the same screens in each run, so a failure can be repeated.
TEST(ansi_writer, is_read_back_as_the_screen_it_was_given) {
    std::mt19937 random(17);
    for (std::uint32_t width : {1u, 7u, 40u, 80u, 132u}) {
        for (bool ice : {false, true}) {
            // Many blanks, so that runs and trailing blanks are common.
            bytes cells;
            // Nine full rows and, by chance, part of a tenth, so that both a full and a partly
            // filled last row come up. At width 1 the remainder is 0 and there are exactly nine.
            const std::size_t count = std::size_t{width} * 9 + random() % width;
            for (std::size_t i = 0; i < count; ++i) {
                unsigned char character;
                // Draws again while the character is a control: the writer is made without
                // blanking controls, and such a byte would act on the cursor instead of being
                // drawn.
                do {
                    unsigned pick = random() % 4;
                    character = static_cast<unsigned char>(pick == 0   ? random() % 256
                                                           : pick == 1 ? 0xFF
                                                           : pick == 2 ? 0x00
                                                                       : 0x20);
                } while (ansi_control_cell(character));
                // Two cells in three keep the default attribute, so blanks on black, which the
                // writer may step over or leave out, come in long runs.
                unsigned char attribute =
                    static_cast<unsigned char>(random() % 3 == 0 ? random() % 256 : 7);
                cells.push_back(character);
                cells.push_back(attribute);
            }
            ansi_writer writer(width, ice, false);
            std::string out;
            writer.start(out);
            writer.put(cells.data(), count, out);
            writer.finish(out);
            // Made without the iCE flag, so that the flag checked below can only have come from
            // the writer's output.
            ansi_reader reader(width);
            reader.read(reinterpret_cast<const unsigned char*>(out.data()), out.size());
            // Blanks at the end of the screen are left out of the output, so the reader may have
            // drawn fewer rows than were written. Asking for the height before finish() fills them
            // in.
            reader.want_rows(writer.rows());
            reader.finish();
            ASSERT_EQ(reader.rows(), writer.rows()) << width;
            EXPECT_EQ(reader.ice(), ice);
            // Whatever the writer sends must be something the reader acts on.
            EXPECT_TRUE(reader.skipped().empty());
            // Drawn alike by ANSI.SYS and by a VT terminal.
            const bytes vt = vt_drawn(out, width, writer.rows());
            // Also catches output that ran past the last row, for which vt_drawn() returns
            // nothing.
            ASSERT_EQ(vt.size(), std::size_t{2} * width * writer.rows()) << "width " << width;
            for (std::size_t i = 0; i < count; ++i) {
                auto expected = as_drawn(cells[2 * i], cells[2 * i + 1], ice);
                auto got = as_drawn(reader.cells()[2 * i], reader.cells()[2 * i + 1], ice);
                ASSERT_EQ(got, expected) << "width " << width << (ice ? " iCE" : "") << ", cell "
                                         << i / width << ":" << i % width;
                // Where the terminal ignored a byte it shows what it shows.
                if (cells[2 * i] != 0x00 && cells[2 * i] < 0x20) continue;
                // A zero byte is still compared here, because the writer sends a space for it and
                // the terminal draws that.
                ASSERT_EQ(as_drawn(vt[2 * i], vt[2 * i + 1], ice), expected)
                    << "a VT terminal, width " << width << (ice ? " iCE" : "") << ", cell "
                    << i / width << ":" << i % width;
            }
        }
    }
}

}  // namespace
}  // namespace txtcel::formats
