// The font a SAUCE record names, end to end: an Amiga font's bytes are
// ISO-8859-1, and show and text write them so; any other font's are code
// page 437.
#include <gtest/gtest.h>

#include <string>

#include "format_bytes.h"
#include "run_binary.h"
#include "screen_bytes.h"
#include "scrtool_test.h"

namespace txtcel {
namespace {

using testing::cells;
using testing::read_file;
using testing::run_result;
using testing::sauce_tail;
using testing::write_file;

using font_run = testing::scrtool_test;

// A BinaryText record of `width` cells a row in the font `font_name`, for
// `file_size` bytes of cells.
testing::sauce_fields binary_text(const std::string& font_name, std::uint32_t file_size,
                                  std::uint8_t width = 80) {
    testing::sauce_fields f;
    f.date = "20261230";
    f.font_name = font_name;
    f.file_size = file_size;
    f.file_type = static_cast<std::uint8_t>(width / 2);
    return f;
}

// Bytes of the two halves that the code pages part on: letters of
// ISO-8859-1, its no-break space, and the control codes it has no
// character for, C0, DEL and C1.
const std::string BYTES = "caf\xE9 \xC0\xDF\xFF\xA0|\x01\x1F\x7F\x80\x9F|";
const std::string AS_LATIN1 = "caf\u00E9 \u00C0\u00DF\u00FF\u00A0|\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD|";
const std::string AS_CP437 = "caf\u0398 \u2514\u2580\u00A0\u00E1|\u263A\u25BC\u2302\u00C7\u0192|";

TEST_F(font_run, show_and_text_take_the_bytes_of_an_amiga_font_as_iso_8859_1) {
    const std::string screen = cells(BYTES, 0x07);
    const struct {
        const char* font_name;
        const std::string& text;
    } cases[] = {
        {"Amiga Topaz 1", AS_LATIN1},
        {"Amiga Topaz 1+", AS_LATIN1},
        {"Amiga Topaz 2", AS_LATIN1},
        {"Amiga Topaz 2+", AS_LATIN1},
        {"Amiga P0T-NOoDLE", AS_LATIN1},
        {"Amiga MicroKnight", AS_LATIN1},
        {"Amiga MicroKnight+", AS_LATIN1},
        {"Amiga mOsOul", AS_LATIN1},
        // Any Amiga font: the Amiga's character set is the same in each.
        {"Amiga Emerald", AS_LATIN1},
        {"IBM VGA", AS_CP437},
        {"IBM VGA 850", AS_CP437},
        {"", AS_CP437},
        // The names are SAUCE's, as they are spelt.
        {"amiga topaz 1", AS_CP437},
        {" Amiga Topaz 1", AS_CP437},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.font_name);
        write_file(dir / "a.bin", screen + sauce_tail(binary_text(c.font_name, screen.size(), 20)));
        run_result r = run({"text", "a.bin"});
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out, c.text + "\n");
        r = run({"show", "--color=never", "a.bin"});
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out, c.text + "\n");
    }
}

TEST_F(font_run, text_leaves_out_the_blanks_at_a_row_end_and_writes_bytes_as_they_are) {
    // 0x20 and 0x00 are blank in every font and are left out at a row's
    // end; the no-break space is a character, and stays.
    const std::string screen = cells(std::string("\xE9\xA0 \0\xE9  \0", 8), 0x07);
    write_file(dir / "a.bin", screen + sauce_tail(binary_text("Amiga Topaz 2", screen.size(), 4)));
    run_result r = run({"text", "a.bin"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "\u00E9\u00A0\n\u00E9\n");
    // Written as bytes, the cells are as they are, whatever their font.
    r = run({"text", "-e", "cp437", "a.bin"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "\xE9\xA0\n\xE9\n");
}

TEST_F(font_run, ansi_art_in_an_amiga_font_is_iso_8859_1_too) {
    testing::sauce_fields f;
    f.date = "20261230";
    f.data_type = 1;  // Character
    f.file_type = 1;  // ANSi
    f.tinfo1 = 5;
    f.font_name = "Amiga Topaz 1+";
    const std::string art = "\x1b[1;33mcaf\xE9\r\nna\xEFve";
    f.file_size = art.size();
    write_file(dir / "a.ans", art + sauce_tail(f));
    run_result r = run({"text", "a.ans"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "caf\u00E9\nna\u00EFve\n");
    r = run({"show", "--color=never", "a.ans"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "caf\u00E9 \nna\u00EFve\n");
    // Spooled from a pipe, its record is read before its cells.
    r = run({"text", "--from", "ansi"}, read_file(dir / "a.ans"));
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "caf\u00E9\nna\u00EFve\n");
}

}  // namespace
}  // namespace txtcel
