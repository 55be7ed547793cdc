// Avatar art read as another program draws it: no renderer of Avatar is at
// hand, but the real art beside the repository comes with that program's
// picture of it, in its own font. The two are compared cell by cell: each
// cell's colours, and whether its glyph is blank, full or both.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>

#include "formats/colours.h"
#include "png_picture.h"
#include "run_binary.h"
#include "scrtool_test.h"
#include "skip.h"

namespace txtcel {
namespace {

namespace fs = std::filesystem;
using testing::picture;
using testing::read_png;
using testing::run_result;

constexpr unsigned CELL_WIDTH = 8;
constexpr unsigned CELL_HEIGHT = 16;
constexpr unsigned COLUMNS = 80;

// The colours the cell at `row`, `column` of a picture shows.
std::set<unsigned> colours_of(const picture& image, unsigned row, unsigned column) {
    std::set<unsigned> colours;
    for (unsigned y = row * CELL_HEIGHT; y < (row + 1) * CELL_HEIGHT; ++y) {
        for (unsigned x = column * CELL_WIDTH; x < (column + 1) * CELL_WIDTH; ++x) {
            const testing::colour c = image.at(x, y);
            // The VGA colour a pixel is nearest, whatever shade of it a
            // program draws.
            colours.insert(formats::nearest_vga_colour(
                {static_cast<int>(c.red), static_cast<int>(c.green), static_cast<int>(c.blue)},
                formats::VGA_COLOURS.size()));
        }
    }
    return colours;
}

// The colours a cell shows in any font: its background alone for a blank
// glyph, its foreground alone for the full block, both for the others
// (bit 7 is blink here, not a colour).
std::set<unsigned> colours_of(unsigned char character, unsigned char attribute) {
    const unsigned foreground = attribute & 15U;
    const unsigned background = attribute >> 4 & 7U;
    if (character == 0x00 || character == 0x20 || character == 0xFF) return {background};
    if (character == 0xDB) return {foreground};
    return {foreground, background};
}

class avatar_render : public testing::scrtool_test {};

TEST_F(avatar_render, real_art_has_the_cells_another_program_draws) {
    const char* elsewhere = std::getenv("TXTCEL_ART");
    const fs::path art = fs::path(elsewhere != nullptr ? elsewhere : TXTCEL_ART_DIR);
    if (!fs::exists(art / "parrot2.avt") || !fs::exists(art / "parrot2.png")) {
        TXTCEL_SKIP("the real art is not beside the repository (" + art.string() + ")");
    }
    fs::copy_file(art / "parrot2.avt", dir / "parrot2.avt");
    picture theirs;
    ASSERT_EQ(read_png(art / "parrot2.png", theirs), "");
    ASSERT_EQ(theirs.width, COLUMNS * CELL_WIDTH);
    const unsigned their_rows = theirs.height / CELL_HEIGHT;

    // The cells, through XBin, which keeps them as they are.
    run_result r = run({"xbin", "--no-sauce", "parrot2.avt", "-o", "parrot2.xb"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    r = run({"xbin", "--extract", "--no-sauce", "parrot2.xb", "-o", "-"});
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string& cells = r.out;
    ASSERT_EQ(cells.size() % (std::size_t{2} * COLUMNS), 0u);
    const unsigned rows = static_cast<unsigned>(cells.size() / (std::size_t{2} * COLUMNS));
    // Their picture is a whole screen of 25 rows, the rows the art leaves
    // blank drawn black.
    ASSERT_GT(rows, 20u);
    ASSERT_LE(rows, their_rows);
    unsigned differing = 0;
    for (unsigned row = 0; row < their_rows; ++row) {
        for (unsigned column = 0; column < COLUMNS; ++column) {
            std::set<unsigned> expected = {0};
            if (row < rows) {
                const std::size_t at = 2 * (std::size_t{row} * COLUMNS + column);
                expected = colours_of(static_cast<unsigned char>(cells[at]),
                                      static_cast<unsigned char>(cells[at + 1]));
            }
            const std::set<unsigned> drawn = colours_of(theirs, row, column);
            if (drawn != expected && ++differing <= 5) {
                ADD_FAILURE() << "row " << row << ", column " << column << ": cell "
                              << (row < rows ? std::to_string(static_cast<unsigned char>(
                                                   cells[2 * (row * COLUMNS + column) + 1]))
                                             : "none");
            }
        }
    }
    EXPECT_EQ(differing, 0u);

    // scrtool png draws the same colours in each cell.
    r = run({"png", "parrot2.avt", "-o", "parrot2.avt.png"});
    ASSERT_EQ(r.status, 0) << r.err;
    picture ours;
    ASSERT_EQ(read_png(dir / "parrot2.avt.png", ours), "");
    ASSERT_EQ(ours.height, rows * CELL_HEIGHT);
    for (unsigned row = 0; row < rows; ++row) {
        for (unsigned column = 0; column < COLUMNS; ++column) {
            ASSERT_EQ(colours_of(ours, row, column), colours_of(theirs, row, column))
                << "row " << row << ", column " << column;
        }
    }
}

}  // namespace
}  // namespace txtcel
