// Text with a bulletin board's colour codes drawn on an ANSI canvas: each
// code as a byte string and the cells it gives, read whole and a byte at a
// time, so that a code cut by the end of a load waits for the rest.
#include "formats/colour_codes.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "formats/ansi_reader.h"

namespace txtcel::formats {
namespace {

constexpr std::uint32_t WIDTH = 16;

struct drawing {
    std::string text;        // the characters, row after row
    std::string attributes;  // two hex digits a cell
    std::string skipped;     // the names of the codes skipped, comma-separated
};

// Draws `input` with `codes` on a canvas WIDTH cells wide, handing it over
// `load` bytes at a time.
drawing draw(colour_codes codes, const std::string& input, std::size_t load) {
    ansi_reader reader(WIDTH);
    colour_code_reader coded(codes, reader);
    const auto* bytes = reinterpret_cast<const unsigned char*>(input.data());
    for (std::size_t at = 0; at < input.size(); at += load) {
        if (!coded.read(bytes + at, std::min(load, input.size() - at))) break;
    }
    coded.finish();
    reader.finish();
    drawing drawn;
    const std::vector<unsigned char>& cells = reader.cells();
    for (std::size_t i = 0; i < cells.size(); i += 2) {
        drawn.text += static_cast<char>(cells[i]);
        char hex[3];
        std::snprintf(hex, sizeof hex, "%02X", cells[i + 1]);
        drawn.attributes += hex;
    }
    for (const ansi_skipped& skipped : reader.skipped()) {
        drawn.skipped += (drawn.skipped.empty() ? "" : ",") + skipped.name;
    }
    return drawn;
}

struct code_case {
    const char* name;
    std::string input;
    std::string text;  // the first row, or more; the rest of the canvas is not looked at
    std::string attributes;
    std::string skipped{};  // the names of the codes skipped, comma-separated
};

void check(colour_codes codes, const code_case& c) {
    for (std::size_t load : {c.input.size() + 1, std::size_t{1}, std::size_t{3}}) {
        SCOPED_TRACE(std::string(c.name) + ", loads of " + std::to_string(load));
        const drawing drawn = draw(codes, c.input, load);
        EXPECT_EQ(drawn.text.substr(0, c.text.size()), c.text);
        EXPECT_EQ(drawn.attributes.substr(0, c.attributes.size()), c.attributes);
        EXPECT_EQ(drawn.skipped, c.skipped);
    }
}

// Blanks in the default attribute, `cells` of them.
std::string grey(std::size_t cells) {
    std::string out;
    for (std::size_t i = 0; i < cells; ++i) out += "07";
    return out;
}

TEST(colour_codes, pcboard_codes_set_the_colours_and_move_the_cursor) {
    const code_case cases[] = {
        {"background_then_foreground", "@X1FAB@X07C", "ABC", "1F1F07"},
        {"either_case", "@x1fA@XaBB@xA0C", "ABC", "1FABA0"},
        {"background_of_8_or_more_sets_bit_7", "@X8EA@XF0B", "AB", "8EF0"},
        {"carried_across_line_ends", "@X1FA\r\nB", "A               B", "1F" + grey(15) + "1F"},
        {"e_mail_address_keeps_its_at", "a@b.c", "a@b.c", grey(5)},
        {"two_ats_are_two_characters", "@@", "@@ ", grey(3)},
        {"an_at_before_a_code", "@@X1FA", "@A", "071F"},
        {"not_hex", "@X1ZA@XG1B", "@X1ZA@XG1B", grey(10)},
        {"cut_short_by_the_end", "A@X1", "A@X1", grey(4)},
        {"other_macros_are_text", "@USER@ @CLS", "@USER@ @CLS", grey(11)},
        {"macros_in_capitals_only", "@cls@", "@cls@", grey(5)},
        {"position_from_1", "@POS:5@A@POS:1@B", "B   A", "07070707"},
        {"position_past_the_row_is_its_last_column", "@POS:99@A", "               A", grey(16)},
        {"position_0_is_the_first_column", "AB@POS:0@C", "CB", grey(2)},
        {"position_without_digits_or_too_many", "@POS:@@POS:1234@", "@POS:@@POS:1234@", grey(16)},
        {"clear_to_end_of_row", "ABCDEF\x1b[1;3H@X1F@CLREOL@G", "ABG   ",
         "0707"
         "1F1F1F1F"},
        {"clear_screen", "AB\r\nCD@X1F@CLS@E", "E ", "1F07"},
        {"ansi_sequences_obeyed", "\x1b[31mA@X07B\x1b[1;44mC", "ABC", "04071F"},
        // A code is acted on, and an @ that is none passed on, in the order
        // the bytes come, even inside a sequence.
        {"at_ending_a_sequence", "AB\x1b[2D\x1b[@C", "CB", grey(2), "ESC[@"},
    };
    for (const code_case& c : cases) check(colour_codes::pcboard, c);
}

TEST(colour_codes, pipe_codes_set_the_foreground_and_the_background) {
    const code_case cases[] = {
        {"foreground", "|04A|15B|00C", "ABC", "040F00"},
        {"background", "|04|17A|23B", "AB", "1474"},
        {"background_with_blink", "|15|28A|31B", "AB", "CFFF"},
        {"background_without_blink", "|28|16A", "A", "07"},
        {"carried_across_line_ends", "|12A\r\nB", "A               B", "0C" + grey(15) + "0C"},
        {"not_two_digits", "|A|1B||", "|A|1B||", grey(7)},
        {"cut_short_by_the_end", "A|1", "A|1", grey(3)},
        {"unknown_number_skipped", "|32A|99B|32", "AB", grey(2), "|32,|99"},
        {"ansi_sequences_obeyed", "\x1b[44mA|14B", "AB", "171E"},
    };
    for (const code_case& c : cases) check(colour_codes::pipe, c);
}

TEST(colour_codes, ctrl_a_codes_set_colours_and_clear_the_screen) {
    const code_case cases[] = {
        {"colour_letters",
         "\x01kA\x01rB\x01gC\x01yD\x01"
         "bE\x01mF\x01"
         "cG\x01wH",
         "ABCDEFGH", "0004020601050307"},
        {"either_case", "\x01RA\x01Gb", "Ab", "0402"},
        {"high_keeps_the_colour", "\x01r\x01hA\x01gB", "AB", "0C0A"},
        {"backgrounds_in_ansi_order",
         "\x01"
         "0A\x01"
         "1B\x01"
         "2C\x01"
         "3D\x01"
         "4E\x01"
         "5F\x01"
         "6G\x01"
         "7H",
         "ABCDEFGH", "0747276717573777"},
        {"blink",
         "\x01iA\x01"
         "4B",
         "AB", "8797"},
        {"normal",
         "\x01h\x01i\x01"
         "4\x01nA",
         "A", "07"},
        {"clear_screen", "AB\r\nCD\x01lE", "E ", "0707"},
        {"carried_across_line_ends",
         "\x01"
         "c\x01hA\r\nB",
         "A               B", "0B" + grey(15) + "0B"},
        {"unknown_code_skipped_with_its_byte", "\x01zA\x01\nB\x01+", "AB", grey(2),
         "^Az,^A 0x0A,^A+"},
        {"alone_at_the_end", "A\x01", "A ", grey(2), "a ^A alone at the end"},
        {"ansi_sequences_obeyed", "\x1b[41mA\x01yB", "AB", "4746"},
    };
    for (const code_case& c : cases) check(colour_codes::ctrl_a, c);
}

TEST(colour_codes, a_glyph_ends_a_code_being_read) {
    ansi_reader reader(WIDTH);
    colour_code_reader coded(colour_codes::pcboard, reader);
    const unsigned char at_x[] = {'@', 'X'};
    ASSERT_TRUE(coded.read(at_x, sizeof at_x));
    ASSERT_TRUE(coded.read_glyph(0x01));
    coded.finish();
    reader.finish();
    ASSERT_GE(reader.cells().size(), 6u);
    EXPECT_EQ(reader.cells()[0], '@');
    EXPECT_EQ(reader.cells()[2], 'X');
    EXPECT_EQ(reader.cells()[4], 0x01);
}

TEST(colour_codes, the_end_of_file_byte_ends_the_reading) {
    const code_case ended = {"end", "@X1FA\x1a@X2FB", "A ", "1F07"};
    check(colour_codes::pcboard, ended);
}

}  // namespace
}  // namespace txtcel::formats
