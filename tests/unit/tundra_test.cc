/*
 * Checks how Tundra data becomes rows of character and attribute cells, with colours brought down
 * to 16 numbers and, where possible, a palette. Apart from the header test, the tests build data
 * from the command helpers and pass it to draw(), which feeds a new reader load by load, finishes
 * it and gathers the results. Tests then look at single cells through cell(), or at the status and
 * error when the data must be refused. The data given to draw() begins after the header.
 */
#include "formats/tundra.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "format_bytes.h"

namespace txtcel::formats {
namespace {

using namespace std::string_literals;
using testing::tundra_background;
using testing::tundra_both;
using testing::tundra_foreground;
using testing::tundra_position;

// A colour whose byte not used is 0x5A unless said, which the reader skips.
std::string colour(unsigned red, unsigned green, unsigned blue, char unused = '\x5A') {
    return testing::tundra_colour(red, green, blue, unused);
}

// When the reader refuses the data, only `status` and `error` are filled in; the rest keep these
// defaults, and cell() finds no cells.
struct drawing {
    std::vector<unsigned char> cells;
    std::uint64_t rows = 0;
    bool ice = false;
    std::optional<std::array<rgb, 16>> palette;
    std::uint64_t approximated = 0;
    tundra_status status = tundra_status::reading;
    std::string error;
};

// The data after the header read in loads of `load` bytes (all at once
// when 0).
drawing draw(const std::string& data, std::size_t load = 0, std::uint32_t width = 80,
             ansi_limits limits = {}) {
    tundra_reader reader(width, limits);
    const auto* bytes = reinterpret_cast<const unsigned char*>(data.data());
    // One more than the size takes everything in a single read, and keeps the step of the loop
    // above zero even for empty data.
    if (load == 0) load = data.size() + 1;
    bool reading = true;
    for (std::size_t at = 0; reading && at < data.size(); at += load) {
        // The last load may be shorter than the others. A false return ends the loop, so nothing
        // is read after a refusal.
        reading = reader.read(bytes + at, std::min(load, data.size() - at));
    }
    drawing out;
    // finish() is called only if every read went well. It is needed because a read alone cannot
    // know that no more bytes will follow a half-read command.
    if (reading && reader.finish()) {
        out.rows = reader.rows();
        out.ice = reader.ice();
        out.palette = reader.palette();
        out.approximated = reader.approximated_cells();
        out.cells = reader.take_cells();
    }
    // Taken on both paths, so a test can see why the data was refused.
    out.status = reader.status();
    out.error = reader.error();
    return out;
}

// The cell at `row`, `column` of an 80-wide drawing: its character and
// attribute.
std::pair<int, int> cell(const drawing& d, std::size_t row, std::size_t column) {
    // Two bytes a cell, the character first: row 1, column 2 is cell 82 and starts at byte 164.
    // The 80 is fixed, so drawings of another width cannot be looked at with this.
    const std::size_t at = 2 * (row * 80 + column);
    // No byte equals -1, so a cell outside the drawing fails the comparison instead of reading
    // past the end.
    if (at + 1 >= d.cells.size()) return {-1, -1};
    return {d.cells[at], d.cells[at + 1]};
}

TEST(tundra_header, is_the_byte_24_and_its_name_and_version) {
    const std::string header = "\x18TUNDRA24"s;
    const auto* bytes = reinterpret_cast<const unsigned char*>(header.data());
    EXPECT_TRUE(is_tundra_header(bytes, 9));
    // The same bytes with the last one not counted: a header cut short is not accepted.
    EXPECT_FALSE(is_tundra_header(bytes, 8));
    const std::string other = "\x18TUNDRA23"s;
    EXPECT_FALSE(is_tundra_header(reinterpret_cast<const unsigned char*>(other.data()), 9));
}

TEST(tundra_reader, draws_characters_in_light_grey_on_black_and_wraps_at_80) {
    // The 81st A falls on row 1, column 0, and the four control bytes follow in columns 1 to 4.
    // The data goes on after 0x1A, which does not end it here.
    const drawing d = draw(std::string(81, 'A') + "\x1A\r\n\x1B");
    ASSERT_EQ(d.status, tundra_status::reading) << d.error;
    EXPECT_EQ(d.rows, 2u);
    EXPECT_EQ(cell(d, 0, 0), std::make_pair(int{'A'}, 0x07));
    EXPECT_EQ(cell(d, 0, 79), std::make_pair(int{'A'}, 0x07));
    EXPECT_EQ(cell(d, 1, 0), std::make_pair(int{'A'}, 0x07));
    // Controls are glyphs; the rest of the row is blank.
    EXPECT_EQ(cell(d, 1, 1), std::make_pair(0x1A, 0x07));
    EXPECT_EQ(cell(d, 1, 2), std::make_pair(0x0D, 0x07));
    EXPECT_EQ(cell(d, 1, 4), std::make_pair(0x1B, 0x07));
    EXPECT_EQ(cell(d, 1, 5), std::make_pair(0x20, 0x07));
    EXPECT_FALSE(d.palette);
    EXPECT_FALSE(d.ice);
}

TEST(tundra_reader, takes_a_colour_command_s_character_then_its_colour) {
    // Each takes the VGA colour's number; the first of the 4 bytes is not
    // used; a colour lasts until another is set.
    const drawing d = draw(tundra_foreground('X', colour(255, 85, 85)) + "Y" +
                           tundra_background('Z', colour(0, 0, 170, '\xFF')) + "W" +
                           tundra_both('V', colour(0, 170, 0), colour(170, 0, 170)) + "U");
    ASSERT_EQ(d.status, tundra_status::reading) << d.error;
    EXPECT_EQ(d.rows, 1u);
    // The low half of the attribute is the foreground and the high half the background: 0x0C is
    // colour 12 on 0.
    EXPECT_EQ(cell(d, 0, 0), std::make_pair(int{'X'}, 0x0C));
    EXPECT_EQ(cell(d, 0, 1), std::make_pair(int{'Y'}, 0x0C));
    // Only the background changes to 1; foreground 12 stays from the command for X.
    EXPECT_EQ(cell(d, 0, 2), std::make_pair(int{'Z'}, 0x1C));
    EXPECT_EQ(cell(d, 0, 3), std::make_pair(int{'W'}, 0x1C));
    // The foreground comes first in the command: green is 2 and magenta 5, which gives 0x52.
    EXPECT_EQ(cell(d, 0, 4), std::make_pair(int{'V'}, 0x52));
    EXPECT_EQ(cell(d, 0, 5), std::make_pair(int{'U'}, 0x52));
    // All are VGA's own colours: no palette, nothing approximated.
    EXPECT_FALSE(d.palette);
    EXPECT_EQ(d.approximated, 0u);
}

TEST(tundra_reader, draws_the_glyphs_of_the_commands_that_a_colour_command_carries) {
    // The characters carried here, 1, 2, 4 and 6, have the values of command bytes. Taken for
    // commands, they would swallow the colour bytes behind them.
    const drawing d = draw(tundra_foreground('\x01', colour(170, 170, 170)) +
                           tundra_background('\x02', colour(0, 0, 0)) +
                           tundra_foreground('\x04', colour(170, 170, 170)) +
                           tundra_both('\x06', colour(170, 170, 170), colour(0, 0, 0)) + "E");
    ASSERT_EQ(d.status, tundra_status::reading) << d.error;
    EXPECT_EQ(cell(d, 0, 0).first, 1);
    EXPECT_EQ(cell(d, 0, 1).first, 2);
    EXPECT_EQ(cell(d, 0, 2).first, 4);
    EXPECT_EQ(cell(d, 0, 3).first, 6);
    // A plain character at the end shows that the reader was still in step after all four
    // commands.
    EXPECT_EQ(cell(d, 0, 4).first, 'E');
}

TEST(tundra_reader, moves_to_a_position_counted_from_0_row_first) {
    const drawing d = draw("A" + tundra_position(2, 5) + "BC" + tundra_position(0, 79) + "DE");
    ASSERT_EQ(d.status, tundra_status::reading) << d.error;
    // The rows reach down to the lowest cell drawn, row 2, although the last character drawn is in
    // row 1.
    EXPECT_EQ(d.rows, 3u);
    EXPECT_EQ(cell(d, 0, 0).first, 'A');
    EXPECT_EQ(cell(d, 2, 5).first, 'B');
    EXPECT_EQ(cell(d, 2, 6).first, 'C');
    EXPECT_EQ(cell(d, 0, 79).first, 'D');
    EXPECT_EQ(cell(d, 1, 0).first, 'E');  // the row full, the next one
    // Row 1 was jumped over at first, and its cells that nothing drew on are blanks in light grey
    // on black.
    EXPECT_EQ(cell(d, 1, 1), std::make_pair(0x20, 0x07));
    // A position alone draws nothing, and makes no row.
    EXPECT_EQ(draw("A" + tundra_position(9, 0)).rows, 1u);
    EXPECT_EQ(draw(tundra_position(9, 0)).rows, 0u);
}

TEST(tundra_reader, keeps_colours_that_share_no_vga_colour_as_a_palette) {
    // Dark red, a grey and a deep blue: nearest VGA 4, 8 and 1 (as a
    // background). The cells left blank are light grey on black.
    const drawing d = draw(tundra_both('A', colour(150, 10, 20), colour(0, 0, 120)) +
                           tundra_position(0, 5) + tundra_foreground('B', colour(90, 90, 80)));
    ASSERT_EQ(d.status, tundra_status::reading) << d.error;
    EXPECT_EQ(cell(d, 0, 0), std::make_pair(int{'A'}, 0x14));
    // Only the foreground is set here; background 1 lasts from the first command, across the move.
    EXPECT_EQ(cell(d, 0, 5), std::make_pair(int{'B'}, 0x18));
    // Each VGA number is asked for by one colour only, so all the colours can be kept exactly, and
    // no cell counts as approximated.
    ASSERT_TRUE(d.palette);
    const std::array<rgb, 16>& palette = *d.palette;
    EXPECT_EQ(palette[4].red, 150);
    EXPECT_EQ(palette[4].green, 10);
    EXPECT_EQ(palette[4].blue, 20);
    EXPECT_EQ(palette[1].blue, 120);
    EXPECT_EQ(palette[8].red, 90);
    EXPECT_EQ(palette[8].blue, 80);
    // The rest are VGA's.
    EXPECT_EQ(palette[7].red, 170);
    EXPECT_EQ(palette[0].red, 0);
    EXPECT_EQ(palette[15].green, 255);
    EXPECT_EQ(d.approximated, 0u);
}

TEST(tundra_reader, gives_the_nearest_vga_colours_where_two_share_one) {
    // Two reds near VGA red; black and light grey are VGA's own.
    const drawing d =
        draw(tundra_foreground('A', colour(160, 0, 0)) + "B" +
             tundra_foreground('C', colour(180, 0, 0)) + tundra_foreground('D', colour(170, 0, 0)));
    ASSERT_EQ(d.status, tundra_status::reading) << d.error;
    EXPECT_FALSE(d.palette);
    EXPECT_EQ(cell(d, 0, 0).second, 0x04);
    EXPECT_EQ(cell(d, 0, 2).second, 0x04);
    // B is drawn in the 160 red that A set, so it counts as well; cells are counted, not colours.
    EXPECT_EQ(d.approximated, 3u) << "A, B and C change; D is VGA red";
    // A colour drawn over is not shown: its cell does not count.
    const drawing over = draw(tundra_foreground('A', colour(160, 0, 0)) + tundra_position(0, 0) +
                              tundra_foreground('C', colour(180, 0, 0)));
    // Only the 180 red is left on the screen, so nothing else claims number 4 and a palette is
    // possible again.
    ASSERT_TRUE(over.palette);
    EXPECT_EQ((*over.palette)[4].red, 180);
    // A blank cell's black shares VGA black with a near black drawn.
    const drawing blank =
        draw(tundra_background('A', colour(8, 0, 0)) + tundra_position(0, 3) + "B");
    EXPECT_FALSE(blank.palette);
    // A and B both have the near black behind them. The blanks in columns 1 and 2 are exact VGA
    // black and do not count.
    EXPECT_EQ(blank.approximated, 2u);
}

TEST(tundra_reader, counts_every_cell_of_many_colours_near_one_vga_colour) {
    std::string data;
    // Red and green together differ for each shade: 0 gives 130, 0, 0 and 299 gives 159, 9, 2.
    // None is VGA red itself, 170, 0, 0, so each of the 300 cells has to change.
    for (unsigned shade = 0; shade < 300; ++shade) {
        data += tundra_foreground('A', colour(130 + shade / 10, shade % 10, shade / 100));
    }
    const drawing d = draw(data);
    ASSERT_EQ(d.status, tundra_status::reading) << d.error;
    EXPECT_FALSE(d.palette);
    EXPECT_EQ(d.approximated, 300u);
    // The last cell: 299 is 3 rows of 80 and 59 more.
    EXPECT_EQ(cell(d, 3, 59).second, 0x04);
}

TEST(tundra_reader, has_ice_colours_when_a_background_is_bright) {
    const drawing d = draw(tundra_background('A', colour(255, 255, 85)));
    ASSERT_EQ(d.status, tundra_status::reading) << d.error;
    // Yellow is number 14, so the background sets the top bit of the attribute, which means
    // blinking text unless ice colours are on.
    EXPECT_EQ(cell(d, 0, 0).second, 0xE7);
    EXPECT_TRUE(d.ice);
}

TEST(tundra_reader, reads_alike_however_the_data_is_cut_into_loads) {
    const std::string data = "AB" + tundra_both('C', colour(1, 2, 3), colour(200, 100, 50)) +
                             tundra_position(3, 70) + std::string(20, 'D') +
                             tundra_foreground('E', colour(9, 9, 9)) +
                             tundra_background('F', colour(0, 0, 1));
    const drawing whole = draw(data);
    ASSERT_EQ(whole.status, tundra_status::reading) << whole.error;
    // A load of 1 byte cuts between all neighbouring bytes, inside commands too; the larger loads
    // move the cuts about. The run of D also wraps, with 10 in row 3 from column 70 and 10 in row
    // 4.
    for (std::size_t load = 1; load < 12; ++load) {
        const drawing cut = draw(data, load);
        EXPECT_EQ(cut.cells, whole.cells) << load;
        EXPECT_EQ(cut.approximated, whole.approximated) << load;
    }
}

TEST(tundra_reader, refuses_a_command_cut_short_or_a_position_past_the_row) {
    const std::string commands[] = {tundra_position(1, 2), tundra_foreground('A', colour(1, 2, 3)),
                                    tundra_background('A', colour(1, 2, 3)),
                                    tundra_both('A', colour(1, 2, 3), colour(4, 5, 6))};
    for (const std::string& command : commands) {
        // Tries each proper beginning of the command. Size 0 is left out, as "AB" alone is a whole
        // drawing.
        for (std::size_t size = 1; size < command.size(); ++size) {
            const drawing d = draw("AB" + command.substr(0, size));
            EXPECT_EQ(d.status, tundra_status::corrupt) << command.size() << " cut at " << size;
            EXPECT_EQ(d.error, command[0] == 1 ? "ends inside a position" : "ends inside a colour");
        }
    }
    // Columns count from 0, so 80 is the first that an 80-wide row lacks.
    const drawing past = draw("A" + tundra_position(0, 80) + "B");
    EXPECT_EQ(past.status, tundra_status::corrupt);
    EXPECT_EQ(past.error, "has a position at column 80, past the 80 of a row");
    // The bound follows the width given to the reader: 39 is the last column of 40.
    EXPECT_EQ(draw(tundra_position(0, 39) + "B", 0, 40).status, tundra_status::reading);
}

TEST(tundra_reader, refuses_a_drawing_past_its_limits) {
    ansi_limits limits;
    limits.rows = 10;
    // 400 cells are 10 rows of 40 or 5 rows of 80, so the width decides which limit is met first.
    limits.cells = 400;
    // Row 10 is the 11th row. Its 440 cells would be too many as well, but the rows are what is
    // reported.
    EXPECT_EQ(draw(tundra_position(10, 0) + "A", 0, 40, limits).status,
              tundra_status::too_many_rows);
    // Exactly 10 rows and 400 cells: reaching a limit is allowed, only passing it is not.
    EXPECT_EQ(draw(tundra_position(9, 0) + "A", 0, 40, limits).status, tundra_status::reading);
    // 6 rows are within the 10, but 6 times 80 is 480 cells.
    EXPECT_EQ(draw(tundra_position(5, 0) + "A", 0, 80, limits).status,
              tundra_status::too_many_cells);
    EXPECT_EQ(draw(tundra_position(4, 0) + "A", 0, 80, limits).status, tundra_status::reading);
    // The largest row a position can say, and nothing is held for it.
    EXPECT_EQ(draw(tundra_position(0xFFFFFFFF, 0) + "A").status, tundra_status::too_many_rows);
}

}  // namespace
}  // namespace txtcel::formats
