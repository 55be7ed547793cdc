// scrtool ansi checked by a reader nobody here wrote: what it writes,
// ansilove draws as scrtool png draws the screen; what it reads, it draws
// as ansilove draws the file, but where a difference is named. Without
// ansilove on PATH the tests skip, saying so.
#include <gtest/gtest.h>
#include <signal.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "format_bytes.h"
#include "png_picture.h"
#include "render_compare.h"
#include "run_binary.h"
#include "scrtool_test.h"
#include "skip.h"
#include "temp_dir.h"

namespace txtcel {
namespace {

namespace fs = std::filesystem;
using testing::difference;
using testing::picture;
using testing::run_result;
using testing::write_file;

constexpr unsigned CELL_HEIGHT = 16;

// A screen of `rows` rows of `width` cells, the attributes running through
// all 256 and the characters through every glyph but the controls that
// ANSI text cannot carry, with blank runs on black among them.
std::string generated_screen(unsigned width, unsigned rows) {
    static const std::string REFUSED = "\x07\x08\x09\x0a\x0b\x0c\x0d\x0e\x0f\x1a\x1b\x7f";
    std::string out;
    unsigned character = 0;
    for (unsigned cell = 0; cell < width * rows; ++cell) {
        if (cell % 97 < 12) {
            out += ' ';
            out += '\x07';
            continue;
        }
        do {
            character = (character + 1) % 256;
        } while (REFUSED.find(static_cast<char>(character)) != std::string::npos);
        out += static_cast<char>(character);
        out += static_cast<char>(cell % 256);
    }
    return out;
}

class ansi_render : public testing::ansilove_test<> {};

TEST_F(ansi_render, what_it_writes_ansilove_draws_as_the_screen) {
    const struct {
        unsigned width;
        bool ice;
        bool by_record;  // ansilove -S, taking the width and iCE from the record
    } cases[] = {{40, false, false}, {80, false, false}, {132, false, false}, {160, false, false},
                 {80, true, false},  {160, true, false}, {80, false, true},   {132, true, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE("width " + std::to_string(c.width) + (c.ice ? ", iCE" : "") +
                     (c.by_record ? ", -S" : ""));
        // 256 rows of 40 cells and more: every attribute with many glyphs.
        const unsigned rows = 256 * 40 / c.width + 1;
        write_file(dir / "screen.scr", generated_screen(c.width, rows));
        std::vector<std::string> look = {"-w", std::to_string(c.width)};
        if (c.ice) look.push_back("--ice");
        std::vector<std::string> write = {"ansi", "screen.scr", "-o", "screen.ans"};
        write.insert(write.end(), look.begin(), look.end());
        run_result written = run(write);
        ASSERT_EQ(written.status, 0) << written.err;
        std::vector<std::string> theirs = {"-S"};
        if (!c.by_record) {
            theirs = {"-c", std::to_string(c.width)};
            if (c.ice) theirs.push_back("-i");
        }
        picture expected = png_of("screen.scr", look);
        EXPECT_EQ(difference(ansilove_of("screen.ans", theirs), expected), "");
        // And read back, the screen drawn is the same.
        run_result extracted = run({"ansi", "--extract", "screen.ans", "-o", "back.scr"});
        ASSERT_EQ(extracted.status, 0) << extracted.err;
        EXPECT_EQ(extracted.err, "");
        EXPECT_EQ(difference(png_of("back.scr"), expected), "");
    }
}

// Hand-written ANSI, each holding a rule: ansilove draws what scrtool draws
// where the two agree.
TEST_F(ansi_render, hand_written_files_draw_as_ansilove_draws_them) {
    testing::sauce_fields ansi_40;  // a record of ANSi art 40 cells wide
    ansi_40.data_type = 1;
    ansi_40.file_type = 1;
    ansi_40.tinfo1 = 40;
    const struct {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"wrap", std::string(100, 'A') + "\r\nB"},
        {"every_sgr_colour",
         "\x1b[30;47mA\x1b[31;46mB\x1b[32;45mC\x1b[33;44mD\x1b[34;43mE\x1b[35;42mF\x1b[36;41mG"
         "\x1b[37;40mH\x1b[1;30mI\x1b[1;31mJ\x1b[0;7;32mK\x1b[0m\r\nend"},
        {"positions",
         "\x1b[3;5HA\x1b[1;1HB\x1b[2BC\x1b[1AD\x1b[3CE\x1b[2DF\x1b[sG\x1b[5;1HH\x1b[uI"},
        {"erase_all", "AAAA\r\nBBBB\x1b[2JC"},
        {"skipped_modes", "\x1b[?25lA\x1b[?1000hB\x1b[0mC"},
        {"end_of_file_byte", "AB\r\nCD\x1a\r\nEF"},
        {"up_clamped", "AB\x1b[5AC"},
        {"lf_alone", "AB\r\nCD\nEF"},
        {"blink", "\x1b[5;41mA"},
        {"save_restore", "AB\x1b[s\r\nCD\x1b[uE"},
        {"record_width", std::string(50, 'X') + testing::sauce_tail(ansi_40)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string name = std::string(c.name) + ".ans";
        write_file(dir / name, c.bytes);
        run_result r = run({"ansi", "--extract", name, "-o", "drawn.scr"});
        ASSERT_EQ(r.status, 0) << r.err;
        const bool by_record = std::string(c.name) == "record_width";
        const picture theirs = ansilove_of(
            name, by_record ? std::vector<std::string>{"-S"} : std::vector<std::string>{});
        EXPECT_EQ(difference(theirs, png_of("drawn.scr")), "");
        // ANSI art is a source of png itself: the same picture.
        EXPECT_EQ(difference(theirs, png_of(name)), "") << "scrtool png " << name;
    }
}

// Where this reader and ansilove part on purpose, the file is drawn as
// ANSI.SYS draws it; ansilove's picture differs from it.
TEST_F(ansi_render, differs_from_ansilove_where_ansi_sys_is_followed) {
    const struct {
        const char* name;
        std::string bytes;
        const char* why;
    } cases[] = {
        {"lone_cr", "ABC\rX", "ansilove ignores a CR; ANSI.SYS returns to column 0"},
        {"tab", "ABC\tX", "ansilove moves 8 columns; DOS moves to the next multiple of 8"},
        {"erase_line", "ABCD\x1b[1;2H\x1b[44m\x1b[K",
         "ansilove ignores K; ANSI.SYS erases in the current attribute"},
        {"unknown_final_byte", "\x1b[2;20rAB",
         "ansilove reads on past a final byte it does not know, to one it knows (here A)"},
        {"bright_sgr", "\x1b[91mA\x1b[102mB\x1b[0mC",
         "ansilove does not read the bright backgrounds of SGR 100-107"},
        {"column_clamped", "\x1b[1;200HXY",
         "a column past the width is the last one here; ansilove does not clamp it so"},
        {"backspace", "ABC\x08\x08X",
         "ansilove does not move back one for BS, as DOS's console does"},
        {"ice_on", "\x1b[?33h\x1b[5;41mA",
         "ansilove ignores ESC[?33h: it takes iCE colours from -i alone"},
        {"colours_256", "\x1b[38;5;196mA\x1b[48;5;21mB",
         "ansilove draws the colours of SGR 38;5 and 48;5 as they are; here the nearest VGA "
         "colour"},
        {"rgb_t", "\x1b[1;255;0;0tA\x1b[0;0;0;255tB",
         "ansilove draws the 24-bit colours of ESC[...t as they are; here the nearest VGA colour"},
        {"sgr_off", "\x1b[1;31mA\x1b[22mB\x1b[7mC\x1b[27mD\x1b[39;49mE",
         "ansilove does not turn intensity off with SGR 22 (B here)"},
        {"erase_above", "AAAA\r\nBB\x1b[1J",
         "ansilove erases the display only for ESC[2J, not ESC[1J"},
        {"erase_below", "AAAA\r\nBBBB\x1b[1;2H\x1b[0J",
         "ansilove erases the display only for ESC[2J, not ESC[0J"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string name = std::string(c.name) + ".ans";
        write_file(dir / name, c.bytes);
        run_result r = run({"ansi", "--extract", name, "-o", "drawn.scr"});
        ASSERT_EQ(r.status, 0) << r.err;
        const picture ours = png_of("drawn.scr");
        EXPECT_NE(difference(ansilove_of(name), ours), "") << c.why;
        // scrtool png of the file itself draws what --extract read.
        EXPECT_EQ(difference(png_of(name), ours), "") << "scrtool png " << name;
    }
}

// Screens with empty rows and a last row that is not full, written as
// ANSI: ansilove draws the file as scrtool png draws it, and as scrtool png
// draws the screen over its whole rows. In the last row they part: png of
// the screen fills the missing cells with blanks in the last cell's
// attribute, while the ANSI written leaves them undrawn, so that both
// ansilove and png of the ANSI file show them as blanks on black.
TEST_F(ansi_render, partial_last_rows_and_empty_rows_draw_as_ansilove_draws_them) {
    for (std::size_t width : {40u, 80u, 160u}) {
        SCOPED_TRACE("width " + std::to_string(width));
        std::string screen = generated_screen(width, 6);
        // Rows 2 and 3 are empty: blanks on black.
        for (std::size_t cell = 2 * width; cell < 4 * width; ++cell) {
            screen[2 * cell] = ' ';
            screen[2 * cell + 1] = '\x07';
        }
        // The last row has half its cells, the last on a blue background.
        screen.resize(2 * (5 * std::size_t{width} + width / 2));
        screen.back() = '\x1e';
        write_file(dir / "screen.scr", screen);
        const std::string w = std::to_string(width);
        run_result written = run({"ansi", "-w", w, "screen.scr", "-o", "screen.ans"});
        ASSERT_EQ(written.status, 0) << written.err;
        const picture theirs = ansilove_of("screen.ans", {"-S"});
        const picture direct = png_of("screen.ans");
        EXPECT_EQ(difference(theirs, direct), "");
        const picture of_screen = png_of("screen.scr", {"-w", w});
        EXPECT_EQ(difference(theirs, of_screen, {5}), "") << "the whole rows";
        EXPECT_NE(difference(theirs, of_screen), "") << "the last row";
    }
}

// Rows drawn to their last column, each followed by another way a row can
// start (a glyph, blanks, an empty row), on black and off it: the ANSI
// written starts each with a glyph, which ansilove draws where it belongs.
TEST_F(ansi_render, rows_after_a_full_row_draw_as_the_screen) {
    for (unsigned width : {40u, 80u}) {
        SCOPED_TRACE("width " + std::to_string(width));
        const std::string blank(width, ' ');
        const struct {
            std::string text;
            char attribute;
        } rows[] = {
            {std::string(width, 'A'), '\x07'},
            {std::string(10, ' ') + "B" + std::string(width - 11, ' '), '\x07'},
            {std::string(width, 'C'), '\x1e'},
            {blank, '\x07'},
            {std::string(width, 'D'), '\x4f'},
            {blank, '\x17'},  // a row of blanks on blue
            {std::string(width, 'E'), '\x02'},
            // C0 glyphs, which a VT terminal ignores: first after a full
            // row, last in a full row, and last of all.
            {"\x19" + std::string(width - 2, 'F') + "\x18", '\x1e'},
            {std::string(width - 1, ' ') + "G", '\x07'},
            {"\x01" + std::string(width - 2, ' ') + "\x1f", '\x4f'},
        };
        std::string screen;
        for (const auto& row : rows) {
            for (char c : row.text) screen += std::string{c, row.attribute};
        }
        write_file(dir / "screen.scr", screen);
        const std::string w = std::to_string(width);
        run_result written = run({"ansi", "-w", w, "screen.scr", "-o", "screen.ans"});
        ASSERT_EQ(written.status, 0) << written.err;
        EXPECT_EQ(difference(ansilove_of("screen.ans", {"-S"}), png_of("screen.scr", {"-w", w})),
                  "");
    }
}

// xbin --compress codes each row in its fewest bytes: ansilove draws the
// file as it draws the plain one, and --extract gives the same cells, for
// rows of few values (runs of every kind overlapping) and for real art.
TEST_F(ansi_render, compressed_xbin_draws_as_the_plain_one) {
    std::vector<std::string> sources;
    std::string screen;
    unsigned value = 1;
    for (unsigned cell = 0; cell < 80 * 60; ++cell) {
        value = value * 1103515245 + 12345;
        // Rows of one or two characters and attributes, then of any.
        const unsigned row = cell / 80;
        const unsigned pick = value >> 16;
        screen += static_cast<char>(row % 3 == 2 ? pick & 0xFF : 'A' + pick % (1 + row % 2));
        screen += static_cast<char>(row % 3 == 2 ? pick >> 8 & 0x7F : 0x17 + (pick >> 4) % 2);
    }
    write_file(dir / "screen.scr", screen);
    sources.push_back("screen.scr");
    const char* elsewhere = std::getenv("TXTCEL_ART");
    const fs::path art = fs::path(elsewhere != nullptr ? elsewhere : TXTCEL_ART_DIR);
    for (const char* name : {"blademaster.ans", "palette.ans"}) {
        if (!fs::exists(art / name)) continue;
        fs::copy_file(art / name, dir / name);
        sources.push_back(name);
    }
    for (const std::string& source : sources) {
        SCOPED_TRACE(source);
        ASSERT_EQ(run({"xbin", "--no-sauce", "-o", "plain.xb", source}).status, 0);
        ASSERT_EQ(run({"xbin", "--compress", "--no-sauce", "-o", "packed.xb", source}).status, 0);
        EXPECT_LT(fs::file_size(dir / "packed.xb"), fs::file_size(dir / "plain.xb"));
        EXPECT_EQ(difference(ansilove_of("packed.xb"), ansilove_of("plain.xb")), "");
        ASSERT_EQ(run({"xbin", "--extract", "-o", "packed.scr", "packed.xb"}).status, 0);
        ASSERT_EQ(run({"xbin", "--extract", "-o", "plain.scr", "plain.xb"}).status, 0);
        EXPECT_EQ(testing::read_file(dir / "packed.scr"), testing::read_file(dir / "plain.scr"));
    }
}

// Real art from the field: drawn as ansilove draws it. palette.ans turns
// iCE on, and embeds a font and a palette in strings, which ansilove draws
// as 48 rows of text under the 24 of the picture, and this reader skips.
// blademaster.ans erases its lower rows with ESC[K and draws them anew;
// ansilove ignores ESC[K and shows the old text under the new, so scrtool
// is given the file without them, to check that nothing else differs.
TEST_F(ansi_render, real_art_draws_as_ansilove_draws_it) {
    // TXTCEL_ART names another place for it, for a checkout elsewhere.
    const char* elsewhere = std::getenv("TXTCEL_ART");
    const fs::path art = fs::path(elsewhere != nullptr ? elsewhere : TXTCEL_ART_DIR);
    if (!fs::exists(art / "palette.ans")) {
        TXTCEL_SKIP("the real art is not beside the repository (" + art.string() + ")");
    }
    const struct {
        const char* name;
        std::vector<std::string> arguments;
        unsigned rows;  // the rows compared; 0 for the whole picture
        bool without_erase_line;
    } cases[] = {{"blademaster.ans", {}, 0, true}, {"palette.ans", {"-i"}, 24, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::copy_file(art / c.name, dir / c.name);
        std::string bytes = testing::read_file(dir / c.name);
        for (std::size_t at;
             c.without_erase_line && (at = bytes.find("\x1b[K")) != std::string::npos;) {
            bytes.erase(at, 3);
        }
        write_file(dir / "read.ans", bytes);
        run_result r = run({"ansi", "--extract", "read.ans", "-o", "drawn.scr"});
        ASSERT_EQ(r.status, 0) << r.err;
        picture ours = png_of("drawn.scr");
        picture theirs = ansilove_of(c.name, c.arguments);
        EXPECT_EQ(difference(theirs, ours, {c.rows}), "");
        // And drawn by scrtool png directly, ANSI art being one of its sources.
        EXPECT_EQ(difference(theirs, png_of("read.ans"), {c.rows}), "") << "scrtool png";
        if (c.rows != 0) {
            EXPECT_EQ(ours.height, c.rows * CELL_HEIGHT);
        }
    }
}

}  // namespace
}  // namespace txtcel
