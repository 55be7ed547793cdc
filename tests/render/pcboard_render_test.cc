// PCBoard files checked by a reader nobody here wrote: scrtool png draws a
// hand-written file as ansilove -t pcb draws it, but where the manual lists
// a difference. Without ansilove on PATH the tests skip, saying so.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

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
using testing::write_file;

// The attributes from `from` up to `to` as @X codes, each before a letter,
// 16 to a row.
std::string attributes(unsigned from, unsigned to) {
    std::string out;
    for (unsigned value = from; value < to; ++value) {
        char code[16];
        std::snprintf(code, sizeof code, "@X%02X%c", value, 'A' + value % 26);
        out += code;
        if (value % 16 == 15) out += "\r\n";
    }
    return out;
}

class pcboard_render : public testing::ansilove_test<> {};

TEST_F(pcboard_render, hand_written_files_draw_as_ansilove_draws_them) {
    const struct {
        const char* name;
        std::string bytes;
        bool ice;  // ansilove draws backgrounds of 8 and more bright, as iCE
    } cases[] = {
        {"dark_backgrounds", attributes(0, 128), false},
        {"bright_backgrounds", attributes(128, 256), true},
        {"carried_across_line_ends", "@X1FAB\r\nCD\r\n@X4EEF", false},
        {"clear_screen", "@X2FAAAA\r\nBBBB@CLS@CC", false},
        {"wrap", "@X5E" + std::string(100, 'W') + "\r\nX", false},
        {"end_of_file_byte", "@X1FAB\x1a@X2FCD", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string name = std::string(c.name) + ".pcb";
        write_file(dir / name, c.bytes);
        EXPECT_EQ(difference(ansilove_of(name, {"-t", "pcb"}),
                             png_of(name, c.ice ? std::vector<std::string>{"--ice"}
                                                : std::vector<std::string>{})),
                  "");
    }
}

// Where this reader and ansilove part, as the manual lists.
TEST_F(pcboard_render, differs_from_ansilove_where_the_manual_says) {
    const struct {
        const char* name;
        std::string bytes;
        const char* why;
    } cases[] = {
        {"lower_case_hex", "@X1fAB", "ansilove refuses a file with a lower-case hex digit"},
        {"escape_sequence", "\x1b[31mAB", "ansilove draws ESC sequences as glyphs"},
        {"position", "A@POS:10@B", "ansilove does not know @POS"},
        {"lone_at", "me@example.org", "ansilove drops a lone @ and shifts the rest of the row"},
        {"two_ats", "A@@B", "ansilove drops each @ of @@"},
        {"other_macros", "@X0A@USER@ @DATE@", "ansilove drops the @s of a macro it does not know"},
        {"clear_to_end_of_row", "@X1FABCD\r\n@X2E@CLREOL@EF",
         "ansilove does not know @CLREOL@: it draws CLREOL"},
        {"bright_background_without_ice", "@XC1AB",
         "ansilove draws a background of 8 or more bright without iCE; here bit 7 is blink"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string name = std::string(c.name) + ".pcb";
        write_file(dir / name, c.bytes);
        run_result r = testing::run_binary(ansilove, dir.path(),
                                           {"-t", "pcb", "-o", name + ".ansilove.png", name});
        if (r.status != 0) continue;  // refused whole: differs from any picture
        EXPECT_NE(difference(read(name + ".ansilove.png"), png_of(name)), "") << c.why;
    }
}

}  // namespace
}  // namespace txtcel
