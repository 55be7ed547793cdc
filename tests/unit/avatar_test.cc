// Avatar's codes drawn on the ANSI reader's canvas: a table of byte strings
// and the cells each gives, read whole and a byte at a time.
#include "formats/avatar.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "formats/ansi_reader.h"

namespace txtcel::formats {
namespace {

// A canvas turned into plain strings, so that the table's expectations and the screen model's
// output can be compared with it by ==, and a mismatch prints readable rows.
struct drawing {
    std::vector<std::string> text;        // each row's characters
    std::vector<std::string> attributes;  // each row's attributes, two hex digits a cell
    std::vector<std::string> skipped;     // "name count"
    std::uint64_t cut_short = 0;
};

// Draws `bytes` on a canvas `width` cells wide, `load` bytes a read.
drawing draw(const std::string& bytes, std::uint32_t width, std::size_t load) {
    // The reader draws on this canvas, so the canvas is declared first and outlives it.
    ansi_reader canvas(width);
    avatar_reader avatar(canvas);
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
    // The last read is shortened to what is left: 7 bytes at a load of 3 go in as 3, 3 and 1. A
    // read that returns false ends the drawing, and the rows so far are still collected below.
    for (std::size_t at = 0; at < bytes.size(); at += load) {
        if (!avatar.read(data + at, std::min(load, bytes.size() - at))) break;
    }
    // The reader is finished before the canvas it draws on. After both, a code or pattern that
    // never got its last byte is counted in cut_short, as the last two table cases expect.
    avatar.finish();
    canvas.finish();
    drawing drawn;
    static const char HEX[] = "0123456789abcdef";
    for (std::uint64_t row = 0; row < canvas.rows(); ++row) {
        std::string text;
        std::string attributes;
        for (std::uint32_t column = 0; column < width; ++column) {
            // Cells lie row after row, two bytes each, the character first and the attribute
            // second: at width 4, row 1, column 2 is cell 6, so its bytes are 12 and 13.
            const std::size_t cell = 2 * (row * width + column);
            text += static_cast<char>(canvas.cells()[cell]);
            const unsigned char value = canvas.cells()[cell + 1];
            attributes += HEX[value >> 4];
            attributes += HEX[value & 15];
        }
        drawn.text.push_back(text);
        drawn.attributes.push_back(attributes);
    }
    // The order is kept as the canvas gives it, so a table case with several skipped names also
    // checks their order.
    for (const ansi_skipped& skipped : canvas.skipped()) {
        drawn.skipped.push_back(skipped.name + " " + std::to_string(skipped.count));
    }
    drawn.cut_short = canvas.cut_short();
    return drawn;
}

// One row of the table. Each string in text holds width characters, and each in attributes twice
// as many hex digits. The last two fields have defaults, so a case that skips nothing and ends on
// a whole code leaves them out.
struct avatar_case {
    const char* name;
    std::uint32_t width;
    std::string bytes;
    std::vector<std::string> text;
    std::vector<std::string> attributes;
    std::vector<std::string> skipped = {};
    std::uint64_t cut_short = 0;
};

// Bytes with NULs and 0x1A in them, which a literal cannot hold at its end.
std::string bytes_of(std::initializer_list<int> values) {
    // Appending byte by byte keeps a 0x00 in the middle, where a std::string made from a plain
    // literal would stop.
    std::string out;
    for (int value : values) out += static_cast<char>(value);
    return out;
}

TEST(avatar_reader, draws_each_code) {
    // Literals are split after some escapes because \x takes in all the hex digits that follow:
    // "\x1f" joined to "AB" would be read as one escape. Rows and columns in the codes count from
    // 1. In scroll_area_up the parameters are 1 line, then top 1, left 2, bottom 3, right 3: of
    // ABCD, EFGH, IJKL only the middle two columns move, giving AFGD, EJKH and I, two blanks, L,
    // with the blanks in the current attribute 10.
    const avatar_case cases[] = {
        {"text_in_light_grey", 4, "AB", {"AB  "}, {"07070707"}},
        {"attribute",
         4,
         "\x16\x01\x1f"
         "AB",
         {"AB  "},
         {"1f1f0707"}},
        {"attribute_clears_bit_7",
         4,
         "\x16\x01\x9f"
         "A",
         {"A   "},
         {"1f070707"}},
        {"blink_sets_bit_7",
         4,
         "\x16\x01\x1f\x16\x02"
         "A\x16\x01\x1f"
         "B",
         {"AB  "},
         {"9f1f0707"}},
        // A parameter is taken before any control rule: a line feed, a
        // carriage return, the end of file byte and ESC are attributes.
        {"attribute_0x0a",
         4,
         "\x16\x01\x0a"
         "A",
         {"A   "},
         {"0a070707"}},
        {"attribute_0x0d",
         4,
         "\x16\x01\x0d"
         "A",
         {"A   "},
         {"0d070707"}},
        {"attribute_0x1a",
         4,
         "\x16\x01\x1a"
         "A",
         {"A   "},
         {"1a070707"}},
        {"attribute_0x1b",
         4,
         "\x16\x01\x1b"
         "A[2J",
         {"A[2J"},
         {"1b1b1b1b"}},
        {"attribute_0x16",
         4,
         "\x16\x01\x16"
         "A",
         {"A   "},
         {"16070707"}},
        {"repeat", 4, "\x19X\x03", {"XXX "}, {"07070707"}},
        {"repeat_0_draws_nothing", 4, bytes_of({0x19, 'X', 0x00, 'A'}), {"A   "}, {"07070707"}},
        {"repeat_a_count_of_0x0a_wraps",
         4,
         "\x19X\x0a",
         {"XXXX", "XXXX", "XX  "},
         {"07070707", "07070707", "07070707"}},
        {"repeat_a_count_of_0x1a",
         8,
         bytes_of({0x19, '-', 0x1a}),
         {"--------", "--------", "--------", "--      "},
         {"0707070707070707", "0707070707070707", "0707070707070707", "0707070707070707"}},
        {"repeat_a_count_of_0x0d_and_0x1b",
         16,
         "\x19-\x0d\x19=\x1b",
         {"-------------===", "================", "========        "},
         {"07070707070707070707070707070707", "07070707070707070707070707070707",
          "07070707070707070707070707070707"}},
        {"repeat_draws_a_control_as_its_glyph",
         4,
         "\x19\x0d\x02\x19\x1b\x02",
         {"\x0d\x0d\x1b\x1b"},
         {"07070707"}},
        {"clear_screen_to_attribute_3",
         4,
         "AB\r\nCD\x16\x01\x4f\x0c"
         "E",
         {"E   "},
         {"03030303"}},
        {"clear_screen_rows_grown_after_are_attribute_3",
         2,
         "\x0c\x16\x08\x02\x01X",
         {"  ", "X "},
         {"0303", "0303"}},
        {"up_stops_at_the_top",
         4,
         "A\x16\x03"
         "B\r\n\x16\x03\x16\x03"
         "C",
         {"CB  "},
         {"07070707"}},
        {"down",
         4,
         "A\x16\x04"
         "B",
         {"A   ", " B  "},
         {"07070707", "07070707"}},
        {"left_stops_at_the_left",
         4,
         "AB\x16\x05\x16\x05\x16\x05"
         "C",
         {"CB  "},
         {"07070707"}},
        {"right_stops_at_the_right",
         4,
         "A\x16\x06\x16\x06\x16\x06\x16\x06\x16\x06"
         "B",
         {"A  B"},
         {"07070707"}},
        {"clear_to_end_of_line",
         4,
         "ABCD\x16\x08\x01\x02\x16\x01\x40\x16\x07",
         {"A   "},
         {"07404040"}},
        {"row_then_column", 4, "\x16\x08\x02\x03X", {"    ", "  X "}, {"07070707", "07070707"}},
        {"row_0x0a_column_0x0d_past_the_width",
         4,
         "\x16\x08\x0a\x0dX",
         {"    ", "    ", "    ", "    ", "    ", "    ", "    ", "    ", "    ", "   X"},
         {"07070707", "07070707", "07070707", "07070707", "07070707", "07070707", "07070707",
          "07070707", "07070707", "07070707"}},
        {"insert_moves_the_row_right", 4, "ABC\x16\x08\x01\x01\x16\x09XY", {"XYAB"}, {"07070707"}},
        {"insert_ends_at_another_code",
         4,
         "ABCD\x16\x08\x01\x01\x16\x09X\x16\x06Y",
         {"XAYC"},
         {"07070707"}},
        {"insert_goes_on_through_repeats",
         4,
         "AB\x16\x08\x01\x01\x16\x09\x19Z\x02\x16\x19\x01Y\x01",
         {"ZZYA"},
         {"07070707"}},
        {"delete_character", 4, "ABCD\x16\x08\x01\x02\x16\x01\x20\x16\x0e", {"ACD "}, {"07070720"}},
        {"scroll_area_up",
         4,
         "ABCDEFGHIJKL\x16\x01\x10\x16\x0a\x01\x01\x02\x03\x03",
         {"AFGD", "EJKH", "I  L"},
         {"07070707", "07070707", "07101007"}},
        {"scroll_area_down",
         4,
         "ABCDEFGHIJKL\x16\x01\x10\x16\x0b\x01\x01\x02\x03\x03",
         {"A  D", "EBCH", "IFGL"},
         {"07101007", "07070707", "07070707"}},
        {"scroll_area_0_lines_clears_it",
         4,
         bytes_of({'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H', 0x16, 0x0a, 0x00, 1, 2, 2, 3}),
         {"A  D", "E  H"},
         {"07070707", "07070707"}},
        {"scroll_area_more_lines_than_it_has_clears_it",
         4,
         "ABCDEFGH\x16\x0b\x1a\x01\x01\x02\x04",
         {"    ", "    "},
         {"07070707", "07070707"}},
        {"scroll_area_to_rows_not_drawn",
         2,
         "AB\x16\x01\x20\x16\x0a\x01\x01\x01\x03\x02",
         {"  ", "  ", "  "},
         {"0707", "0707", "2020"}},
        {"clear_area_sets_the_attribute",
         4,
         "ABCDEFGH\x16\x08\x01\x02\x16\x0c\x1f\x02\x02X",
         {"AX D", "E  H"},
         {"071f1f07", "071f1f07"}},
        {"clear_area_clears_bit_7", 4, "\x16\x0c\x9f\x01\x01", {"    "}, {"1f070707"}},
        {"clear_area_past_the_edge",
         4,
         "ABCD\x16\x08\x01\x03\x16\x0c\x20\x01\x0d",
         {"AB  "},
         {"07072020"}},
        {"fill_area",
         4,
         "\x16\x0d\x2e\xb1\x02\x03",
         {"\xb1\xb1\xb1 ", "\xb1\xb1\xb1 "},
         {"2e2e2e07", "2e2e2e07"}},
        {"fill_area_with_a_control_glyph",
         4,
         "\x16\x0d\x07\x0a\x01\x02",
         {"\x0a\x0a  "},
         {"07070707"}},
        {"repeat_pattern",
         4,
         "\x16\x19\x02"
         "AB\x03",
         {"ABAB", "AB  "},
         {"07070707", "07070707"}},
        {"repeat_pattern_with_codes",
         4,
         "\x16\x19\x04\x16\x01\x1f"
         "A\x02",
         {"AA  "},
         {"1f1f0707"}},
        {"repeat_pattern_inside_a_pattern_is_skipped",
         4,
         "\x16\x19\x05\x16\x19\x01X\x02\x02"
         "A",
         {"A   "},
         {"07070707"},
         {"^V ^Y inside a pattern 2"}},
        {"unknown_codes_are_skipped_and_named",
         4,
         bytes_of({0x16, 0x0f, 'A', 0x16, 'z', 'B', 0x16, 0x00, 0x16, 0x0f}),
         {"AB  "},
         {"07070707"},
         {"^V ^O 2", "^V 0x7A 1", "^V ^@ 1"}},
        {"ansi_is_obeyed_between_the_codes",
         8,
         "\x1b[31mA\x16\x01\x1e"
         "B\x1b[2CC\x1b[1;1H\x1b[0mD",
         {"DB  C   "},
         {"071e07071e070707"}},
        {"the_end_of_file_byte_outside_a_code_ends_it",
         4,
         "A\x1a"
         "B",
         {"A   "},
         {"07070707"}},
        {"a_code_cut_short_is_dropped", 4, "A\x16\x08\x01", {"A   "}, {"07070707"}, {}, 1},
        {"a_pattern_cut_short_is_dropped", 4, "A\x16\x19\x03XY", {"A   "}, {"07070707"}, {}, 1},
    };
    for (const avatar_case& c : cases) {
        // The large load takes a case in one read; a load of 1 splits each code between all its
        // bytes, and 3 splits codes at changing places. All three must draw the same, so the
        // reader has to keep a half-read code from one read to the next.
        for (std::size_t load : {std::size_t{1} << 20, std::size_t{1}, std::size_t{3}}) {
            SCOPED_TRACE(std::string(c.name) + ", " + std::to_string(load) + " bytes a read");
            const drawing drawn = draw(c.bytes, c.width, load);
            EXPECT_EQ(drawn.text, c.text);
            EXPECT_EQ(drawn.attributes, c.attributes);
            EXPECT_EQ(drawn.skipped, c.skipped);
            EXPECT_EQ(drawn.cut_short, c.cut_short);
        }
    }
}

// An area reaches past the drawn rows and the limits only as far as it
// goes: a scroll of the whole screen is 255 rows, within the canvas's
// limits; past them the drawing is refused.
TEST(avatar_reader, refuses_an_area_past_the_canvas_limits) {
    // Ten rows is the limit that matters here; the 100000 cells would hold 255 rows of 4.
    ansi_reader canvas(4, false, {10, 100000});
    avatar_reader avatar(canvas);
    // The scroll is 1 line over rows 1 to 255 and columns 1 to 255. Attribute 0x10 differs from
    // that of an undrawn row, so the line it clears at the bottom has to be drawn, and that takes
    // far more than 10 rows.
    const std::string bytes = "A\x16\x01\x10\x16\x0a\x01\x01\x01\xff\xff";
    EXPECT_FALSE(avatar.read(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()));
    EXPECT_EQ(canvas.status(), ansi_status::too_many_rows);
}

// A file's codes may draw, move and read out eight times the cells the
// canvas may hold; the codes past that are skipped and named.
TEST(avatar_reader, skips_the_codes_past_the_work_a_file_may_do) {
    // The allowance follows from the second limit: 8 * 30000 = 240000 cells.
    ansi_reader canvas(80, false, {300, 30000});
    avatar_reader avatar(canvas);
    std::string bytes;
    // ESC[H sends the cursor home before each repeat, so all of them draw over the same rows and
    // the limit of 300 rows is never what stops them.
    for (int i = 0; i < 1000; ++i) bytes += "\x1b[H\x19X\xff";
    avatar.read(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
    avatar.finish();
    canvas.finish();
    ASSERT_EQ(canvas.skipped().size(), 1u);
    EXPECT_EQ(canvas.skipped()[0].name, "a code past the cells a file's codes may draw (240000)");
    // 941 repeats of 255 make 239955 cells and one more would pass 240000, so 1000 - 941 = 59 are
    // skipped. A skipped repeat counts once, whatever its length.
    EXPECT_EQ(canvas.skipped()[0].count, 1000u - 240000u / 255);
    // 255 cells at 80 a row fill three rows and 15 cells of a fourth.
    EXPECT_EQ(canvas.rows(), 4u);
}

// A screen of cells kept whole, a row a vector, drawn as the codes say: what
// the canvas's stretches and runs must come to.
class screen_model {
  public:
    // The width must be at least 1, since width_ - 1 is used as the last column throughout.
    explicit screen_model(std::uint32_t width) : width_(width) {}

    // Walks the bytes, each branch moving i past all it used. A repeated pattern comes back in
    // here through code(), so the cursor, attribute and insert state carry on across its rounds.
    // Codes must be whole: parameters are read at fixed distances from i, with no test against the
    // end.
    void take(const std::string& bytes) {
        for (std::size_t i = 0; i < bytes.size();) {
            const auto byte = [&](std::size_t at) { return static_cast<unsigned char>(bytes[at]); };
            const unsigned char b = byte(i);
            if (b == 0x0C) {
                rows_.clear();
                row_ = column_ = 0;
                // Later rows grown by reach() also take attribute 3, not just the text drawn next.
                blank_ = attribute_ = 3;
                insert_ = false;
                i += 1;
            } else if (b == 0x19) {
                // The character goes straight to draw(), so a control byte such as 0x0d is drawn
                // as a glyph, the run wraps, and insert stays on. A count of 0 draws nothing.
                for (unsigned n = 0; n < byte(i + 2); ++n) draw(byte(i + 1));
                i += 3;
            } else if (b == 0x16) {
                i += code(bytes, i);
            } else if (b == 0x1b) {
                // ESC[K or ESC[1K: the row erased from or up to the cursor.
                const bool left = byte(i + 2) == '1';
                // The row may not exist yet, as moving the cursor does not create it. ESC[1K
                // includes the cursor's own cell: at column 2 it erases columns 0 to 2.
                reach(row_);
                for (std::uint32_t c = left ? 0 : column_; c < (left ? column_ + 1 : width_); ++c) {
                    rows_[row_][c] = {' ', attribute_};
                }
                i += left ? 4 : 3;
            } else if (b == '\r') {
                column_ = 0;
                i += 1;
            } else if (b == '\n') {
                // A line feed only moves the cursor, and to the first column as well. The row
                // appears once something is drawn there, so a trailing line feed adds no empty
                // row.
                ++row_;
                column_ = 0;
                i += 1;
            } else {
                draw(b);
                i += 1;
            }
        }
    }

    std::vector<std::string> text() const { return part(0); }
    std::vector<std::string> attributes() const { return part(1); }

  private:
    using cell = std::pair<unsigned char, unsigned char>;

    // Gives the rows in the same form as the free function draw(): characters when which is 0,
    // otherwise two hex digits a cell.
    std::vector<std::string> part(int which) const {
        static const char HEX[] = "0123456789abcdef";
        std::vector<std::string> out;
        for (const auto& row : rows_) {
            std::string line;
            for (const cell& c : row) {
                if (which == 0) {
                    line += static_cast<char>(c.first);
                } else {
                    line += HEX[c.second >> 4];
                    line += HEX[c.second & 15];
                }
            }
            out.push_back(line);
        }
        return out;
    }

    // Grows the screen until row exists. New rows take the blank_ of that moment, and rows already
    // there are left alone.
    void reach(std::uint64_t row) {
        while (rows_.size() <= row) rows_.emplace_back(width_, cell{' ', blank_});
    }

    // Puts one character at the cursor in the current attribute and moves on. All text, repeated
    // or not, comes through here, so insert and wrapping are handled in one place.
    void draw(unsigned char character) {
        reach(row_);
        auto& row = rows_[row_];
        if (insert_ && column_ + 1 < width_) {
            // Runs from the right end so that each cell is copied before it is overwritten; the
            // last cell falls off. With insert on at the start of "ABC ", X gives XABC and then Y
            // gives XYAB.
            for (std::uint32_t c = width_ - 1; c > column_; --c) row[c] = row[c - 1];
        }
        row[column_] = {character, attribute_};
        if (column_ + 1 < width_) {
            ++column_;
        } else {
            // The wrap happens as soon as the last column is filled, without creating the next
            // row: ABCD at width 4 leaves one row, with the cursor on the second.
            ++row_;
            column_ = 0;
        }
    }

    // Fills a rectangle whose bounds count from 0 and are inclusive. The columns are cut at the
    // right edge; the rows below the screen are created unless the fill would look just like an
    // undrawn row.
    void fill(std::uint64_t top, std::uint64_t left, std::uint64_t bottom, std::uint64_t right,
              unsigned char character, unsigned char value) {
        right = std::min<std::uint64_t>(right, width_ - 1);
        if (character == ' ' && value == blank_) {
            // Without this test rows_.size() - 1 would wrap round to a huge number. Blanking rows
            // 0 to 5 of a two-row screen then touches rows 0 and 1 and leaves the screen at two.
            if (rows_.empty()) return;
            bottom = std::min<std::uint64_t>(bottom, rows_.size() - 1);
        }
        // Also catches an area that starts below the last drawn row, whose bottom has just been
        // cut to above its top.
        if (left > right || top > bottom) return;
        reach(bottom);
        for (std::uint64_t r = top; r <= bottom; ++r) {
            for (std::uint64_t c = left; c <= right; ++c) rows_[r][c] = {character, value};
        }
    }

    // Turns a position counted from 1 into one counted from 0. 0 and 1 both mean the first row or
    // column.
    static std::uint64_t from_one(unsigned char value) { return value == 0 ? 0 : value - 1U; }

    // Acts on the ^V code at `at`; returns its size.
    std::size_t code(const std::string& bytes, std::size_t at) {
        // p(0) is the ^V itself, p(1) the code and p(2) its first parameter, so the sizes returned
        // below include the ^V.
        const auto p = [&](std::size_t n) { return static_cast<unsigned char>(bytes[at + n]); };
        const unsigned char what = p(1);
        // Another ^V code ends insert, but the pattern code itself does not; codes inside the
        // pattern do so when take() plays them.
        if (what != 0x19) insert_ = false;
        switch (what) {
            case 0x01:
                // Dropping bit 7 also turns blink off, so 0x9f becomes 0x1f and blink lasts until
                // the next attribute.
                attribute_ = p(2) & 0x7F;
                return 3;
            case 0x02:
                attribute_ |= 0x80;
                return 2;
            case 0x03:
                if (row_ > 0) --row_;
                return 2;
            case 0x04:
                // There is no lower limit: the cursor may stand below the last row, and reach()
                // fills the gap once something is drawn.
                ++row_;
                return 2;
            case 0x05:
                if (column_ > 0) --column_;
                return 2;
            case 0x06:
                column_ = std::min(column_ + 1, width_ - 1);
                return 2;
            case 0x07:
                reach(row_);
                for (std::uint32_t c = column_; c < width_; ++c) rows_[row_][c] = {' ', attribute_};
                return 2;
            case 0x08:
                row_ = from_one(p(2));
                // The column is held to the last one, while the row is taken as it comes: row 10,
                // column 13 at width 4 becomes row 9, column 3, counted from 0.
                column_ =
                    static_cast<std::uint32_t>(std::min<std::uint64_t>(from_one(p(3)), width_ - 1));
                return 4;
            case 0x09:
                // Has to come after the test at the top, which has just cleared insert_ for this
                // code too.
                insert_ = true;
                return 2;
            case 0x0A:
            case 0x0B: {
                const std::uint64_t lines = p(2);
                const std::uint64_t top = from_one(p(3));
                const std::uint64_t left = from_one(p(4));
                const std::uint64_t bottom = from_one(p(5));
                const std::uint64_t right = std::min<std::uint64_t>(from_one(p(6)), width_ - 1);
                // An area that is inside out, or starts right of the screen, does nothing. It must
                // be ruled out before bottom - top, which is unsigned and would wrap.
                if (left > right || top > bottom) return 7;
                // With rows 0 to 2, bottom - top is 2, so 3 lines or more leave nothing to move
                // and the area is cleared, as for 0 lines. Going through fill() means that blanks
                // in the attribute of undrawn rows add no rows.
                if (lines == 0 || lines > bottom - top) {
                    fill(top, left, bottom, right, ' ', attribute_);
                    return 7;
                }
                reach(bottom);
                const std::uint64_t moved = bottom - top + 1 - lines;
                for (std::uint64_t i = 0; i < moved; ++i) {
                    // Up copies from the top row down and down copies from the bottom row up, so a
                    // row is read before it is overwritten. Moving rows 0 to 2 down by 1 copies 1
                    // to 2, then 0 to 1.
                    const std::uint64_t to = what == 0x0A ? top + i : bottom - i;
                    const std::uint64_t from = what == 0x0A ? to + lines : to - lines;
                    for (std::uint64_t c = left; c <= right; ++c) rows_[to][c] = rows_[from][c];
                }
                for (std::uint64_t i = 0; i < lines; ++i) {
                    // The rows left free are at the bottom after a scroll up and at the top after
                    // a scroll down.
                    const std::uint64_t r = what == 0x0A ? bottom - i : top + i;
                    for (std::uint64_t c = left; c <= right; ++c) rows_[r][c] = {' ', attribute_};
                }
                return 7;
            }
            case 0x0C:
            case 0x0D: {
                // Set before the fill, which uses it, and kept afterwards: text that follows is
                // drawn in the area's attribute.
                attribute_ = p(2) & 0x7F;
                // The fill code has a character after its attribute, which makes it one byte
                // longer. The two counts are the last bytes of both codes, hence size - 2 and size
                // - 1.
                const std::size_t size = what == 0x0C ? 5 : 6;
                const unsigned char character = what == 0x0C ? ' ' : p(3);
                const unsigned rows = p(size - 2);
                const unsigned columns = p(size - 1);
                // A count of 0 is no area at all. Without the test, the - 1 at row 0 or column 0
                // would wrap to a huge bound. The cursor stays where it is either way.
                if (rows > 0 && columns > 0) {
                    fill(row_, column_, row_ + rows - 1, std::uint64_t{column_} + columns - 1,
                         character, attribute_);
                }
                return size;
            }
            case 0x0E: {
                reach(row_);
                auto& row = rows_[row_];
                // Runs from the cursor to the right, so each cell is read before it is replaced:
                // deleting at column 1 of ABCD gives ACD and a blank in the current attribute. In
                // the last column the loop does not run and that cell is just blanked.
                for (std::uint32_t c = column_; c + 1 < width_; ++c) row[c] = row[c + 1];
                row[width_ - 1] = {' ', attribute_};
                return 2;
            }
            case 0x19: {
                // The length comes first, then that many bytes of pattern, then the count, which
                // is therefore at 3 + length. A count of 0 passes over the pattern without drawing
                // it.
                const std::size_t length = p(2);
                const std::string pattern = bytes.substr(at + 3, length);
                for (unsigned n = 0; n < p(3 + length); ++n) take(pattern);
                return 4 + length;
            }
            default:
                return 2;
        }
    }

    std::uint32_t width_;
    // Holds the rows reached so far, each width_ cells wide; its size is the height that the tests
    // compare.
    std::vector<std::vector<cell>> rows_;
    // Counted from 0, and may be past the end of rows_, so reach(row_) comes before any use of
    // rows_[row_].
    std::uint64_t row_ = 0;
    // Stays below width_ after each step, so it can index a row without a check.
    std::uint32_t column_ = 0;
    unsigned char attribute_ = 7;
    // The attribute of rows not yet drawn. It changes to 3 at a form feed and is not touched by
    // the attribute code.
    unsigned char blank_ = 7;
    bool insert_ = false;
};

// Random runs of text and codes, each whole: the canvas draws what the
// model of a whole screen draws, however its rows are cut into stretches.
TEST(avatar_reader, draws_as_a_whole_screen_would_whatever_the_codes_mix) {
    // The seed is fixed, so a failing run comes up again under the same number when the test is
    // repeated.
    std::mt19937 random(20261230);
    const auto below = [&random](unsigned n) { return static_cast<unsigned>(random() % n); };
    for (int run = 0; run < 3000; ++run) {
        // Widths go from 1 to 10. At width 1 the first column is also the last, so each character
        // wraps and insert has nothing to move.
        const std::uint32_t width = 1 + below(10);
        // One code, or a run of text.
        const auto piece = [&]() {
            // small() gives 0 to 6 and column() 0 to width + 2, so parameters include 0, which
            // counts as 1 in a position and as none in a size, and columns past the right edge.
            const auto small = [&] { return static_cast<char>(below(7)); };
            const auto column = [&] { return static_cast<char>(below(width + 3)); };
            switch (below(15)) {
                case 0:
                    // Up to twice the width, so that many runs wrap.
                    return std::string(1 + below(width * 2), static_cast<char>('A' + below(26)));
                case 1:
                    return std::string(below(2) == 0 ? "\r\n" : "\n");
                case 2:
                    // The clear comes up in one of eight of these, as it wipes all that the
                    // earlier pieces drew; the others move right.
                    return std::string(below(8) == 0 ? "\x0c" : "\x16\x06");
                case 3:
                    return std::string("\x19") + static_cast<char>('a' + below(26)) + small();
                case 4:
                    return std::string("\x16\x01") + static_cast<char>(below(256));
                case 5:
                    return std::string("\x16\x02");
                case 6:
                    return std::string(1, '\x16') + static_cast<char>(3 + below(3));
                case 7:
                    return std::string("\x16\x07");
                case 8:
                    return std::string("\x16\x08") + small() + column();
                case 9:
                    return std::string("\x16\x09");
                case 10:
                    // Top and bottom, and left and right, are drawn independently, so areas that
                    // are inside out come up too.
                    return std::string(1, '\x16') + static_cast<char>(below(2) == 0 ? 0x0A : 0x0B) +
                           small() + small() + column() + small() + column();
                case 11:
                    return std::string("\x16\x0c") + static_cast<char>(below(256)) + small() +
                           column();
                case 12:
                    return std::string("\x16\x0d") + static_cast<char>(below(256)) +
                           static_cast<char>(below(2) == 0 ? ' ' : '#') + small() + column();
                case 13:
                    return std::string("\x16\x0e");
                case 14:
                    return std::string(below(2) == 0 ? "\x1b[1K" : "\x1b[K");
                default:
                    return std::string();
            }
        };
        std::string bytes;
        for (unsigned i = 0, pieces = 1 + below(40); i < pieces; ++i) {
            if (below(16) == 0) {
                std::string pattern;
                for (unsigned j = 0, parts = 1 + below(4); j < parts; ++j) pattern += piece();
                // The length is a single byte, so 255 is the longest pattern it can state.
                pattern = pattern.substr(0, 255);
                // The pattern is played 0 to 3 times. piece() gives no pattern code itself, so
                // patterns made here are not nested.
                bytes += std::string("\x16\x19") + static_cast<char>(pattern.size()) + pattern +
                         static_cast<char>(below(4));
            } else {
                bytes += piece();
            }
        }
        // A pattern cut at 255 bytes may end inside a code: such runs are
        // left out.
        screen_model model(width);
        ansi_reader canvas(width);
        avatar_reader avatar(canvas);
        avatar.read(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
        avatar.finish();
        canvas.finish();
        // Checked before model.take(), which needs whole codes and would read parameters past the
        // end of the bytes.
        if (canvas.cut_short() > 0) continue;
        model.take(bytes);
        // The bytes are drawn a second time, on a fresh canvas, to get the rows as strings; the
        // first canvas served to find runs that are cut short.
        const drawing drawn = draw(bytes, width, 1 << 20);
        ASSERT_EQ(drawn.text, model.text()) << "run " << run;
        ASSERT_EQ(drawn.attributes, model.attributes()) << "run " << run;
    }
}

}  // namespace
}  // namespace txtcel::formats
