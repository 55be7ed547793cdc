// The screen image as a person sees it: txtcel converts a fixture with
// attribute 0x1E (yellow on blue), ansilove renders the .SCR as a picture,
// and libpng reads the pixels back. Each cell is 8 by 16 pixels.
#include <gtest/gtest.h>
#include <png.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "png_picture.h"
#include "run_binary.h"
#include "skip.h"
#include "temp_dir.h"

namespace txtcel {
namespace {

namespace fs = std::filesystem;
using testing::colour;
using testing::find_on_path;
using testing::picture;
using testing::read_png;

// Pixel ranges and expected image sizes below are worked out from these: 80 cells of 8 pixels make
// an image 640 pixels wide, and 5 rows of 16 make it 80 tall.
constexpr unsigned CELL_WIDTH = 8;
constexpr unsigned CELL_HEIGHT = 16;
constexpr unsigned ROW_CELLS = 80;
// Two bytes for each cell, the character and its attribute, so a row takes 160 bytes in the .SCR.
constexpr unsigned ROW_BYTES = 2 * ROW_CELLS;

// Colours 1 and 14 of the PC text-mode palette, as ansilove draws them.
constexpr colour BLUE = {0x00, 0x00, 0xAA};
constexpr colour YELLOW = {0xFF, 0xFF, 0x55};

// How the pixels of one cell divide between the two colours of 0x1E.
struct cell_pixels {
    // For one cell the three counts add up to 128, which is 8 times 16.
    unsigned blue = 0;
    unsigned yellow = 0;
    unsigned other = 0;
};

// A cell of the screen, counted from 0 at the top left.
struct cell_at {
    unsigned row;
    unsigned column;
};

// Visits the cell's half-open pixel ranges: row 2, column 4 covers y 32 to 47 and x 32 to 39. A
// pixel equal to neither palette colour counts as other. The cell must lie inside the image.
cell_pixels count_cell(const picture& image, cell_at cell) {
    cell_pixels count;
    for (unsigned y = cell.row * CELL_HEIGHT; y < (cell.row + 1) * CELL_HEIGHT; ++y) {
        for (unsigned x = cell.column * CELL_WIDTH; x < (cell.column + 1) * CELL_WIDTH; ++x) {
            colour c = image.at(x, y);
            if (c == BLUE) {
                ++count.blue;
            } else if (c == YELLOW) {
                ++count.yellow;
            } else {
                ++count.other;
            }
        }
    }
    return count;
}

// GoogleTest builds a new fixture object for each test, so the conversion and the rendering run
// again for each one, in that object's own folder.
class rendered_screen : public ::testing::Test {
  protected:
    testing::temp_dir dir;
    std::uintmax_t screen_bytes = 0;
    picture image;

    // The steps depend on each other: the converter reads the copied screen.txt, ansilove reads
    // the converter's SCREEN.SCR, and libpng reads ansilove's screen.png. A failed ASSERT here
    // keeps the test body from running, so the tests can rely on a filled image.
    void SetUp() override {
        std::string ansilove = find_on_path("ansilove");
        if (ansilove.empty()) {
            TXTCEL_SKIP(
                "ansilove is not on PATH (Debian: apt-get install ansilove): "
                "the rendered screen is not checked");
        }
        fs::copy_file(fs::path(TXTCEL_RENDER_FIXTURES) / "screen.txt", dir / "screen.txt");
        // The 30 is decimal for attribute 0x1E: 1 * 16 + 14, background 1 and foreground 14.
        testing::run_result converted =
            testing::run_binary(TXTCEL_BINARY, dir.path(), {"screen.txt", "30"});
        ASSERT_EQ(converted.status, 0) << converted.out;
        screen_bytes = fs::file_size(dir / "SCREEN.SCR");

        // A reader of headerless binary text takes 160 columns unless told.
        testing::run_result rendered =
            testing::run_binary(ansilove, dir.path(),
                                {"-q", "-t", "bin", "-c", "80", "-o", "screen.png", "SCREEN.SCR"});
        ASSERT_EQ(rendered.status, 0) << rendered.out << rendered.err;
        // An empty string means the picture was read; other text tells what went wrong.
        std::string problem = read_png(dir / "screen.png", image);
        ASSERT_EQ(problem, "") << "reading screen.png";
    }
};

// The remainder is checked first because the divisions after it would silently drop a partial row.
TEST_F(rendered_screen, is_80_cells_wide_and_one_cell_tall_for_each_row) {
    // The fixture fills whole rows, and ansilove draws whole rows only.
    ASSERT_EQ(screen_bytes % ROW_BYTES, 0u) << "the fixture must end on a row boundary";
    // The lines take 80, 80, 80, 90 and 70 cells, which is 400 cells or 800 bytes, and 800 / 160
    // is 5.
    EXPECT_EQ(screen_bytes / ROW_BYTES, 5u) << "four lines and a last one without a line end";
    EXPECT_EQ(image.width, ROW_CELLS * CELL_WIDTH);
    EXPECT_EQ(image.height, screen_bytes / ROW_BYTES * CELL_HEIGHT);
}

TEST_F(rendered_screen, shows_only_yellow_on_blue) {
    cell_pixels all;
    for (unsigned row = 0; row < image.height / CELL_HEIGHT; ++row) {
        for (unsigned column = 0; column < ROW_CELLS; ++column) {
            cell_pixels cell = count_cell(image, {row, column});
            all.blue += cell.blue;
            all.yellow += cell.yellow;
            all.other += cell.other;
        }
    }
    EXPECT_EQ(all.other, 0u) << "every cell carries attribute 0x1E";
    // Guards the check above, which an image without any rows would pass too.
    EXPECT_GT(all.yellow, 0u);
    // Blank cells and the space around the letters outweigh the strokes, so swapped foreground and
    // background would fail here.
    EXPECT_GT(all.blue, all.yellow);
}

enum class looks { background, glyph, full_block };

// The text in what goes into the failure message, after the row and column.
struct cell_case {
    cell_at cell;
    looks expected;
    const char* what;
};

const cell_case CELL_CASES[] = {
    {{0, 0}, looks::background, "a blank of the text itself"},
    {{0, 2}, looks::glyph, "the M of MAIN MENU"},
    {{0, 10}, looks::glyph, "the last letter of MAIN MENU"},
    {{0, 11}, looks::background, "the first blank cell that fills the line out"},
    {{0, 79}, looks::background, "the last blank cell of the row"},
    {{1, 0}, looks::background, "an empty line is a row of blank cells"},
    {{1, 79}, looks::background, "an empty line is a row of blank cells"},
    {{2, 0}, looks::full_block, "byte 0xDB, a full block, drawn in the foreground colour"},
    {{2, 1}, looks::full_block, "byte 0xDB again"},
    {{2, 4}, looks::glyph, "a tab is one cell holding 0x09, not expanded"},
    {{2, 5}, looks::glyph, "the N of New game, right after the tab"},
    {{3, 79}, looks::glyph, "the 80th character of a 90-character line"},
    {{4, 0}, looks::full_block, "the 81st character runs on into the next row"},
    {{4, 9}, looks::full_block, "the 90th character: no blank cells after a long line"},
    {{4, 10}, looks::glyph, "the next line starts right after the long one"},
    {{4, 79}, looks::glyph, "the last line, without a line end, gets no blank cells"},
};

// Uses EXPECT throughout, so one run reports every cell that differs. A glyph case asks only for
// both colours in the cell; it doesn't check which character was drawn.
TEST_F(rendered_screen, shows_each_cell_where_the_screen_image_puts_it) {
    const unsigned cell_size = CELL_WIDTH * CELL_HEIGHT;
    for (const cell_case& c : CELL_CASES) {
        cell_pixels cell = count_cell(image, c.cell);
        std::string where = "row " + std::to_string(c.cell.row) + ", column " +
                            std::to_string(c.cell.column) + ": " + c.what;
        EXPECT_EQ(cell.other, 0u) << where;
        switch (c.expected) {
            case looks::background:
                EXPECT_EQ(cell.blue, cell_size) << where;
                break;
            case looks::glyph:
                EXPECT_GT(cell.yellow, 0u) << where;
                EXPECT_GT(cell.blue, 0u) << where;
                break;
            case looks::full_block:
                EXPECT_EQ(cell.yellow, cell_size) << where;
                break;
        }
    }
}

}  // namespace
}  // namespace txtcel
