// The font scrtool png draws in: the one a SAUCE record names where the
// drawing library has it, as --font names it, else the VGA font with a
// warning; --font over the record. Checked against ansilove too, whose -S
// reads the same names but one.
#include <gtest/gtest.h>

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

using testing::difference;
using testing::picture;
using testing::run_result;
using testing::sauce_tail;
using testing::write_file;

// 8 rows of 80 cells: every glyph, 2 or 3 times over, in colours without
// bit 7.
std::string every_glyph() {
    std::string out;
    for (unsigned cell = 0; cell < 8 * 80; ++cell) {
        out += static_cast<char>(cell % 256);
        out += static_cast<char>(0x10 * (cell / 80) + 0x0F - cell / 80);
    }
    return out;
}

const std::string SCREEN = every_glyph();

// A BinaryText record of 80 cells a row in the font `font_name`. TInfo1
// says 80 too, where ansilove -S takes a BinaryText width from.
testing::sauce_fields binary_text(const std::string& font_name) {
    testing::sauce_fields f;
    f.date = "20261230";
    f.font_name = font_name;
    f.file_size = SCREEN.size();
    f.file_type = 40;
    f.tinfo1 = 80;
    return f;
}

// The records' fonts that the library has, and --font's names for them.
const struct named_font {
    const char* record;
    const char* option;
} NAMED_FONTS[] = {
    {"IBM VGA 850", "cp850"},
    {"IBM VGA 866", "cp866"},
    {"IBM VGA50", "80x50"},
    {"Amiga Topaz 1", "topaz500"},
    {"Amiga Topaz 1+", "topaz500+"},
    {"Amiga Topaz 2", "topaz"},
    {"Amiga Topaz 2+", "topaz+"},
    {"Amiga P0T-NOoDLE", "pot-noodle"},
    {"Amiga MicroKnight", "microknight"},
    {"Amiga MicroKnight+", "microknight+"},
    {"Amiga mOsOul", "mosoul"},
};

class font_render : public testing::picture_test {
  protected:
    // scrtool png's picture of `bytes` as the file `name`, with
    // `arguments`; what it said is in `said`.
    picture png_of(const std::string& name, const std::string& bytes,
                   std::vector<std::string> arguments = {}, std::string* said = nullptr) {
        write_file(dir / name, bytes);
        arguments.insert(arguments.begin(), "png");
        arguments.insert(arguments.end(), {"-o", name + ".png", name});
        run_result r = run(arguments);
        EXPECT_EQ(r.status, 0) << r.err;
        if (said != nullptr) {
            *said = r.err;
        } else {
            EXPECT_EQ(r.err, "") << name;
        }
        return read(name + ".png");
    }
};

TEST_F(font_render, draws_in_the_font_a_record_names_as_font_names_it) {
    const picture vga = png_of("plain.scr", SCREEN);
    for (const named_font& f : NAMED_FONTS) {
        SCOPED_TRACE(f.record);
        const picture by_record = png_of("a.bin", SCREEN + sauce_tail(binary_text(f.record)));
        const picture by_option = png_of("plain.scr", SCREEN, {"--font", f.option});
        EXPECT_EQ(difference(by_record, by_option), "");
        EXPECT_NE(difference(by_record, vga), "");
        // --font is over the record.
        const picture over =
            png_of("a.bin", SCREEN + sauce_tail(binary_text(f.record)), {"--font", "80x25"});
        EXPECT_EQ(difference(over, vga), "");
    }
}

TEST_F(font_render, takes_the_font_of_a_record_of_ansi_art_and_of_a_pipe) {
    testing::sauce_fields ansi;
    ansi.date = "20261230";
    ansi.data_type = 1;  // Character
    ansi.file_type = 1;  // ANSi
    ansi.tinfo1 = 80;
    ansi.font_name = "Amiga Topaz 2";
    const std::string art = "\x1b[1;33mcaf\xE9 na\xEFve \xA9\xBB";
    ansi.file_size = art.size();
    const picture by_record = png_of("a.ans", art + sauce_tail(ansi));
    const picture by_option = png_of("plain.ans", art, {"--font", "topaz"});
    EXPECT_EQ(difference(by_record, by_option), "");

    // A pipe's record, at its end, says the font it is drawn in.
    const std::string bytes = SCREEN + sauce_tail(binary_text("Amiga MicroKnight"));
    run_result r = run({"png", "-o", "piped.png"}, bytes);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    const picture by_option_too = png_of("plain.scr", SCREEN, {"--font", "microknight"});
    EXPECT_EQ(difference(read("piped.png"), by_option_too), "");
}

TEST_F(font_render, draws_a_font_the_library_lacks_in_the_vga_font_saying_so) {
    const picture vga = png_of("plain.scr", SCREEN);
    for (const char* name : {"IBM EGA", "IBM VGA 858", "C64 PETSCII unshifted", "amiga topaz 1"}) {
        SCOPED_TRACE(name);
        std::string said;
        const picture drawn = png_of("a.bin", SCREEN + sauce_tail(binary_text(name)), {}, &said);
        EXPECT_EQ(difference(drawn, vga), "");
        EXPECT_EQ(said, std::string("scrtool: a.bin: warning: its record's font, '") + name +
                            "', is not one the drawing library has: drawn in the VGA font\n");
        // --font chooses: nothing is said.
        const picture chosen =
            png_of("a.bin", SCREEN + sauce_tail(binary_text(name)), {"--font", "cp850"});
        EXPECT_EQ(difference(chosen, png_of("plain.scr", SCREEN, {"--font", "cp850"})), "");
    }
    // A record of no font, or of the VGA font, is drawn in it, silently.
    for (const char* name : {"", "IBM VGA"}) {
        EXPECT_EQ(difference(png_of("a.bin", SCREEN + sauce_tail(binary_text(name))), vga), "")
            << name;
    }
}

// --- A reader nobody here wrote

class font_ansilove : public testing::ansilove_test<font_render> {};

TEST_F(font_ansilove, draws_in_the_font_that_ansilove_draws_a_record_in) {
    for (const named_font& f : NAMED_FONTS) {
        SCOPED_TRACE(f.record);
        const std::string bytes = SCREEN + sauce_tail(binary_text(f.record));
        const picture ours = png_of("a.bin", bytes);
        write_file(dir / "plain.scr", SCREEN);
        EXPECT_EQ(difference(ours, ansilove_of("plain.scr",
                                               {"-q", "-t", "bin", "-c", "80", "-f", f.option})),
                  "");
        // ansilove -S reads the record's font as well, but for Topaz 1,
        // which it draws in the VGA font.
        const picture theirs = ansilove_of("a.bin", {"-q", "-S"});
        if (std::string(f.record) == "Amiga Topaz 1") {
            EXPECT_NE(difference(ours, theirs), "");
            EXPECT_EQ(difference(png_of("plain.scr", SCREEN), theirs), "");
        } else {
            EXPECT_EQ(difference(ours, theirs), "");
        }
    }
}

}  // namespace
}  // namespace txtcel
