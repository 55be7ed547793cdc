// TundraDraw files checked by a reader nobody here wrote: scrtool png draws
// a file as ansilove draws it, within the 6 bits a palette's channel keeps,
// but where a difference is named. Without ansilove on PATH the tests skip,
// saying so.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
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

using namespace std::string_literals;
using testing::difference;
using testing::picture;
using testing::run_result;
using testing::tundra_background;
using testing::tundra_both;
using testing::tundra_foreground;
using testing::TUNDRA_HEADER;
using testing::tundra_position;
using testing::write_file;

constexpr unsigned CELL_HEIGHT = 16;
// A palette's channel keeps 6 bits of 8.
constexpr unsigned LEVELS = 4;
// Pictures alike within those levels a channel, row by row of cells.
constexpr testing::comparing WITHIN_LEVELS{0, LEVELS};

// A colour whose byte not used is 0x33 unless said, which a reader skips.
std::string colour(unsigned red, unsigned green, unsigned blue, char unused = '\x33') {
    return testing::tundra_colour(red, green, blue, unused);
}

// Light grey on black, set as a file starts.
const std::string START = tundra_both(' ', colour(170, 170, 170), colour(0, 0, 0));

// Every character a file can carry outside a colour command, in colours
// that share no nearest VGA colour: 8 foregrounds on 8 backgrounds.
std::string every_glyph() {
    const unsigned foregrounds[][3] = {{250, 250, 250}, {240, 80, 90},  {90, 250, 80},
                                       {80, 90, 240},   {250, 240, 90}, {80, 240, 240},
                                       {240, 80, 240},  {100, 90, 80}};
    const unsigned backgrounds[][3] = {{0, 0, 0},    {0, 0, 160},   {0, 160, 0},  {0, 160, 160},
                                       {160, 0, 10}, {160, 0, 160}, {160, 80, 0}, {170, 170, 170}};
    std::string out;
    for (unsigned c = 0; c < 256; ++c) {
        if (c == 1 || c == 2 || c == 4 || c == 6) continue;
        const unsigned* f = foregrounds[c % 8];
        const unsigned* b = backgrounds[c / 8 % 8];
        if (c % 8 == 0) {
            out += tundra_both(static_cast<char>(c), colour(f[0], f[1], f[2]),
                               colour(b[0], b[1], b[2]));
        } else {
            out += tundra_foreground(static_cast<char>(c), colour(f[0], f[1], f[2]));
        }
    }
    return out;
}

class tundra_render : public testing::ansilove_test<> {
  protected:
    picture png_of(const std::string& name, const std::string& bytes) {
        write_file(dir / name, bytes);
        run_result r = run({"png", "-o", name + ".png", name});
        EXPECT_EQ(r.status, 0) << r.err;
        return read(name + ".png");
    }

    picture ansilove_of(const std::string& name, const std::string& bytes) {
        write_file(dir / name, bytes);
        return ansilove_test::ansilove_of(name, {"-t", "tnd"});
    }
};

// Hand-written files, each holding a rule, that start in a colour set.
TEST_F(tundra_render, hand_written_files_draw_as_ansilove_draws_them) {
    testing::sauce_fields record;  // Character, TundraDraw
    record.data_type = 1;
    record.file_type = 8;
    record.tinfo1 = 80;
    const struct {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"every_glyph", every_glyph()},
        {"vga_colours", tundra_both('A', colour(255, 85, 85), colour(0, 0, 170)) +
                            tundra_foreground('B', colour(85, 255, 255)) +
                            tundra_background('C', colour(170, 85, 0)) + "DE"},
        // The first of a colour's bytes is not used, whatever it is.
        {"first_byte_unused",
         tundra_foreground('A', colour(200, 30, 40, '\xFF')) +
             tundra_background('B', colour(20, 30, 140, '\x02')) +
             tundra_both('C', colour(220, 220, 90, '\x06'), colour(0, 120, 130, '\x01')) + "D"},
        {"bright_backgrounds", tundra_both('A', colour(250, 250, 250), colour(250, 250, 80)) + "B" +
                                   tundra_background('C', colour(90, 90, 250)) +
                                   tundra_foreground('D', colour(0, 0, 0))},
        {"wrap", START + std::string(170, 'W') + tundra_foreground('X', colour(250, 40, 40))},
        {"controls", START + "\x1A\r\n\x1B\x03\x05\x07\x08\x09\x0B\x0C\x7F\xFF" + "A"},
        {"record", START + "AB" + testing::sauce_tail(record)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string name = std::string(c.name) + ".tnd";
        const std::string bytes = TUNDRA_HEADER + c.bytes;
        EXPECT_EQ(difference(ansilove_of(name, bytes), png_of(name, bytes), WITHIN_LEVELS), "");
    }
}

// scrtool xbin keeps the colours as its palette, which ansilove draws as
// it draws the file.
TEST_F(tundra_render, the_xbin_written_draws_as_ansilove_draws_the_file) {
    const std::string bytes = TUNDRA_HEADER + every_glyph();
    write_file(dir / "glyphs.tnd", bytes);
    run_result r = run({"xbin", "glyphs.tnd", "-o", "glyphs.xb"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    run_result drawn =
        testing::run_binary(ansilove, dir.path(), {"-t", "xb", "-o", "glyphs.xb.png", "glyphs.xb"});
    ASSERT_EQ(drawn.status, 0) << drawn.err << drawn.out;
    EXPECT_EQ(difference(ansilove_of("glyphs.tnd", bytes), read("glyphs.xb.png"), WITHIN_LEVELS),
              "");
}

// A position's row and column, counted from 0: ansilove's picture ends a
// row short of the last one drawn when a position was met (it counts its
// rows from 1 but a position's from 0), so the two are compared over its
// rows.
TEST_F(tundra_render, positions_draw_where_ansilove_draws_them) {
    const std::string drawn = START + std::string(100, 'A') + tundra_position(0, 10) +
                              tundra_foreground('B', colour(250, 40, 40)) + tundra_position(2, 3) +
                              "CD" + tundra_position(1, 79) + "EF" + tundra_position(3, 78) + "GHI";
    const std::string bytes = TUNDRA_HEADER + drawn;
    const picture theirs = ansilove_of("positions.tnd", bytes);
    const picture ours = png_of("positions.tnd", bytes);
    EXPECT_EQ(ours.height, 5 * CELL_HEIGHT);
    EXPECT_EQ(theirs.height, 4 * CELL_HEIGHT);
    EXPECT_EQ(difference(theirs, ours, {4, LEVELS}), "");
}

// Where scrtool and ansilove part on purpose.
TEST_F(tundra_render, differs_from_ansilove_where_the_format_is_followed) {
    // A file starts in light grey on black; ansilove starts in black.
    const picture grey = png_of("grey.tnd", TUNDRA_HEADER + "AB");
    const std::string set =
        TUNDRA_HEADER + tundra_both('A', colour(170, 170, 170), colour(0, 0, 0)) + "B";
    EXPECT_EQ(difference(ansilove_of("set.tnd", set), grey, WITHIN_LEVELS), "");
    EXPECT_NE(difference(ansilove_of("grey.tnd", TUNDRA_HEADER + "AB"), grey, WITHIN_LEVELS), "")
        << "ansilove starts in black on black";

    // The glyphs 1, 2, 4 and 6 that a colour command carries are drawn;
    // ansilove draws nothing and moves on not at all.
    const std::string commands = TUNDRA_HEADER + tundra_foreground('\x01', colour(250, 250, 250)) +
                                 tundra_background('\x02', colour(0, 0, 0)) +
                                 tundra_foreground('\x04', colour(250, 250, 250)) +
                                 tundra_both('\x06', colour(250, 250, 250), colour(0, 0, 0)) + "Z";
    EXPECT_NE(difference(ansilove_of("glyphs.tnd", commands), png_of("glyphs.tnd", commands),
                         WITHIN_LEVELS),
              "")
        << "ansilove draws Z in the first cell";

    // Two colours near one VGA colour: the cells take the VGA colours, as
    // ansilove draws the file written in them.
    const std::string shared = TUNDRA_HEADER + tundra_foreground('A', colour(160, 10, 0)) +
                               tundra_foreground('B', colour(180, 0, 10)) +
                               tundra_background('C', colour(0, 0, 0));
    const std::string in_vga = TUNDRA_HEADER + tundra_foreground('A', colour(170, 0, 0)) + "B" +
                               tundra_background('C', colour(0, 0, 0));
    write_file(dir / "shared.tnd", shared);
    run_result r = run({"png", "-o", "shared.png", "shared.tnd"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err,
              "scrtool: shared.tnd: warning: 3 cells drawn in a colour beyond the 16 of VGA, "
              "given the nearest\n");
    EXPECT_EQ(difference(ansilove_of("in_vga.tnd", in_vga), read("shared.png"), WITHIN_LEVELS), "");
    EXPECT_NE(difference(ansilove_of("shared.tnd", shared), read("shared.png"), WITHIN_LEVELS), "");
}

}  // namespace
}  // namespace txtcel
