// ArtWorx and iCE Draw files drawn by scrtool png and by ansilove, which
// reads both: the same picture, pixel for pixel, but where the manual
// names a difference. Without ansilove on PATH the tests skip, saying so.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "adf_idf_bytes.h"
#include "format_bytes.h"
#include "png_picture.h"
#include "render_compare.h"
#include "run_binary.h"
#include "scrtool_test.h"
#include "skip.h"
#include "temp_dir.h"

namespace txtcel {
namespace {

using testing::adf_file;
using testing::difference;
using testing::idf_file;
using testing::idf_run;
using testing::picture;
using testing::plain_cells;
using testing::run_result;
using testing::write_file;

constexpr unsigned CELL_HEIGHT = 16;

class adf_idf_render : public testing::ansilove_test<> {
  protected:
    picture png_of(const std::string& name) {
        run_result r = run({"png", "-o", name + ".png", name});
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.err, "");
        return read(name + ".png");
    }

    // Writes the file and compares the pictures over `rows` rows (all when
    // 0); returns where they differ.
    std::string compare(const std::string& name, const std::string& bytes, const char* type,
                        unsigned rows = 0) {
        write_file(dir / name, bytes);
        return difference(ansilove_of(name, {"-t", type}), png_of(name), {rows});
    }
};

// A record of Character ANSi, as the field's editors write on both.
std::string text_record() {
    testing::sauce_fields fields;
    fields.data_type = 1;
    fields.file_type = 1;
    fields.tinfo1 = 80;
    return testing::sauce_tail(fields);
}

// The palette's entries 0-5, 20, 7 and 56-63 are the colours, every one of
// them drawn as foreground and as background (iCE), in the file's font.
TEST_F(adf_idf_render, artworx_files_draw_as_ansilove_draws_them) {
    const struct {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"one_row.adf", adf_file(plain_cells(80))},
        {"every_attribute.adf",
         adf_file(plain_cells(std::size_t{80} * 7, 1) + plain_cells(std::size_t{80} * 3, 3))},
        {"blanks.adf", adf_file(std::string(std::size_t{2} * 80 * 2, '\0'))},
        {"record.adf", adf_file(plain_cells(std::size_t{80} * 2, 5)) + text_record()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(compare(c.name, c.bytes, "adf"), "");
    }
}

// A last row that is not whole: scrtool draws it, filled out with blanks;
// ansilove drops it.
// A record's 9-pixel letters cannot be had with the palette and the font
// kept: the picture has letters of 8, as ansilove draws it, and says so.
TEST_F(adf_idf_render, draws_letters_of_8_pixels_with_a_palette_and_a_font_saying_so) {
    testing::sauce_fields nine;
    nine.data_type = 1;
    nine.file_type = 1;
    nine.tinfo1 = 80;
    nine.tflags = 0x04;  // letter spacing: 9 pixels
    const std::string cells = plain_cells(std::size_t{80} * 2, 5);
    write_file(dir / "nine.adf", adf_file(cells) + testing::sauce_tail(nine));
    write_file(dir / "eight.adf", adf_file(cells) + text_record());
    run_result r = run({"png", "-o", "nine.png", "nine.adf"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err,
              "scrtool: nine.adf: warning: its letters are drawn 8 pixels wide, not 9: a picture "
              "that keeps a palette or a font has letters of 8\n");
    EXPECT_EQ(difference(read("nine.png"), png_of("eight.adf")), "");
}

TEST_F(adf_idf_render, a_partial_last_row_of_artworx_is_drawn) {
    write_file(dir / "partial.adf", adf_file(plain_cells(std::size_t{80} * 2 + 30)));
    const picture theirs = ansilove_of("partial.adf", {"-t", "adf"});
    const picture ours = png_of("partial.adf");
    EXPECT_EQ(ours.height, 3 * CELL_HEIGHT);
    EXPECT_EQ(theirs.height, 2 * CELL_HEIGHT);
    EXPECT_EQ(difference(theirs, ours, {2}), "");
}

TEST_F(adf_idf_render, ice_draw_files_draw_as_ansilove_draws_them) {
    const struct {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"plain.idf", idf_file(80, 3, plain_cells(std::size_t{80} * 3))},
        {"every_attribute.idf", idf_file(80, 4, plain_cells(std::size_t{80} * 4, 1))},
        // Runs within a row, across rows, of one cell and of none.
        {"runs.idf", idf_file(80, 3,
                              plain_cells(10) + idf_run(50, 'A', 0x1e) + plain_cells(19) +
                                  idf_run(100, 0xDB, 0xC4) + idf_run(1, 'B', 0x07) +
                                  idf_run(0, 'C', 0x70) + plain_cells(60))},
        // A run of the marker's own cell.
        {"run_of_marker.idf", idf_file(80, 1, idf_run(80, 1, 0))},
        // The font and the palette are found before the record.
        {"record.idf", idf_file(80, 2, plain_cells(160, 5)) + text_record()},
        {"older.idf",
         [] {
             std::string file = idf_file(80, 2, plain_cells(160, 3));
             file[3] = '3';
             return file;
         }()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(compare(c.name, c.bytes, "idf"), "");
    }
}

// Where ansilove reads an iCE Draw file otherwise, it draws the rows before
// the difference as scrtool does.
TEST_F(adf_idf_render, ice_draw_files_differ_from_ansilove_where_the_manual_says) {
    const struct {
        const char* name;
        std::string bytes;
        unsigned rows_alike;  // the rows both draw the same
        const char* why;
    } cases[] = {
        // 3 rows of 40: ansilove's height is the cells over 80, 1 row.
        {"narrow.idf", idf_file(40, 3, plain_cells(std::size_t{40} * 3)), 1,
         "ansilove computes the height as if the rows were 80 wide"},
        {"long_run.idf", idf_file(80, 5, plain_cells(80) + idf_run(320, 'X', 0x2f)), 1,
         "ansilove reads the low byte of a run's count only"},
        {"marker_character.idf",
         idf_file(80, 2, plain_cells(80) + std::string("\x01\x07", 2) + plain_cells(79 + 80)), 1,
         "ansilove starts a run at any cell of character 1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        write_file(dir / c.name, c.bytes);
        const picture theirs = ansilove_of(c.name, {"-t", "idf"});
        const picture ours = png_of(c.name);
        EXPECT_EQ(difference(theirs, ours, {c.rows_alike}), "");
        EXPECT_NE(difference(theirs, ours), "") << c.why;
    }
}

}  // namespace
}  // namespace txtcel
