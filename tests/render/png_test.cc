// scrtool png on real files in a temporary directory, its pictures read
// back with libpng, and the formats scrtool writes checked by a reader
// nobody here wrote: ansilove's renderer draws the same screens, reads the
// credits of a SAUCE record and draws an XBin file with no flags. Without
// ansilove on PATH the tests that need it skip, saying so.
#include <gtest/gtest.h>
#include <png.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <sstream>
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
using testing::colour;
using testing::difference;
using testing::find_on_path;
using testing::picture;
using testing::read_file;
using testing::read_png;
using testing::run_result;
using testing::sauce_tail;
using testing::write_file;
using testing::XBIN_COMPRESSED;
using testing::xbin_file;
using testing::XBIN_FONT;
using testing::XBIN_NON_BLINK;
using testing::XBIN_PALETTE;

constexpr unsigned CELL_WIDTH = 8;
constexpr unsigned CELL_HEIGHT = 16;
constexpr unsigned ROW_CELLS = 80;

std::string shown(const colour& c) {
    return "(" + std::to_string(c.red) + "," + std::to_string(c.green) + "," +
           std::to_string(c.blue) + ")";
}

// The VGA colours in DOS order: 0 or 170 a channel, brown's green 85, and
// each bright colour 85 more in every channel than its plain one.
constexpr colour VGA[16] = {{0, 0, 0},     {0, 0, 170},    {0, 170, 0},    {0, 170, 170},
                            {170, 0, 0},   {170, 0, 170},  {170, 85, 0},   {170, 170, 170},
                            {85, 85, 85},  {85, 85, 255},  {85, 255, 85},  {85, 255, 255},
                            {255, 85, 85}, {255, 85, 255}, {255, 255, 85}, {255, 255, 255}};

std::string cells(unsigned char character, unsigned char attribute, std::size_t count) {
    std::string out;
    for (std::size_t i = 0; i < count; ++i) {
        out += static_cast<char>(character);
        out += static_cast<char>(attribute);
    }
    return out;
}

// A row of 80 cells for each attribute from 0 to `attributes` - 1, the
// characters running through all 256 over and over, so every glyph is
// drawn in many colours.
std::string every_glyph(unsigned attributes) {
    std::string out;
    for (unsigned row = 0; row < attributes; ++row) {
        for (unsigned column = 0; column < ROW_CELLS; ++column) {
            out += static_cast<char>((row * ROW_CELLS + column) % 256);
            out += static_cast<char>(row);
        }
    }
    return out;
}

// The record a file carries after its data: a screen titled Menu, with
// credits and the VGA font, BinaryText of FileType `file_type`.
testing::sauce_fields menu_record(std::uint32_t file_size, std::uint8_t file_type,
                                  std::uint8_t tflags = 0) {
    testing::sauce_fields record;
    record.title = "Menu";
    record.author = "An author";
    record.group = "A group";
    record.date = "20261222";
    record.file_size = file_size;
    record.data_type = 5;
    record.file_type = file_type;
    record.tflags = tflags;
    record.font_name = "IBM VGA";
    return record;
}

constexpr std::uint8_t TFLAG_ICE = 0x01;
constexpr std::uint8_t TFLAG_NINE_PIXELS = 0x04;  // letter spacing 10

class png_run : public testing::scrtool_test {
  protected:
    // Writes `bytes` to `name`, draws it with `arguments` and reads the
    // picture back.
    picture draw(const std::string& name, const std::string& bytes,
                 std::vector<std::string> arguments = {}) {
        write_file(dir / name, bytes);
        arguments.insert(arguments.begin(), "png");
        arguments.insert(arguments.end(), {"-o", name + ".png", name});
        run_result r = run(arguments);
        EXPECT_EQ(r.status, 0) << name << ": " << r.err;
        EXPECT_EQ(r.err, "") << name;
        picture image;
        if (r.status == 0) {
            EXPECT_EQ(read_png(dir / (name + ".png"), image), "") << "reading " << name << ".png";
        }
        return image;
    }
};

using names = std::vector<std::string>;

// Whether every pixel of the cell at `row`, `column` is `expected`.
std::string cell_colour(const picture& image, unsigned row, unsigned column,
                        const colour& expected) {
    for (unsigned y = row * CELL_HEIGHT; y < (row + 1) * CELL_HEIGHT; ++y) {
        for (unsigned x = column * CELL_WIDTH; x < (column + 1) * CELL_WIDTH; ++x) {
            if (x >= image.width || y >= image.height) return "outside the picture";
            if (!(image.at(x, y) == expected)) {
                return "pixel " + std::to_string(x) + "," + std::to_string(y) + " is " +
                       shown(image.at(x, y)) + ", not " + shown(expected);
            }
        }
    }
    return {};
}

TEST_F(png_run, takes_the_width_from_the_option_the_record_or_the_xbin_header) {
    const std::string screen = every_glyph(2);  // 160 cells
    testing::xbin_parts small_font;
    small_font.width = 40;
    small_font.height = 4;
    small_font.flags = XBIN_FONT;
    small_font.font_height = 8;
    small_font.font = std::string(std::size_t{8} * 256, '\x55');
    small_font.cells = screen;
    testing::sauce_fields of_another_type = menu_record(320, 20);
    of_another_type.data_type = 1;  // Character
    testing::sauce_fields of_xbin = menu_record(331, 0);
    of_xbin.data_type = 6;  // XBin
    struct width_case {
        const char* name;
        std::string bytes;
        std::vector<std::string> arguments;
        unsigned width;  // in pixels
        unsigned height;
    } const cases[] = {
        {"no record: 80 cells a row", screen, {}, 640, 32},
        {"BinaryText record, FileType 20: 40 cells",
         screen + sauce_tail(menu_record(320, 20)),
         {},
         320,
         64},
        {"-w wins over the record",
         screen + sauce_tail(menu_record(320, 20)),
         {"-w", "160"},
         1280,
         16},
        {"a record of another DataType gives no width",
         screen + sauce_tail(of_another_type),
         {},
         640,
         32},
        {"a record's letter spacing of 9 pixels",
         screen + sauce_tail(menu_record(320, 40, TFLAG_NINE_PIXELS)),
         {},
         720,
         32},
        {"the 80x50 font is 8 pixels tall", screen, {"--font", "80x50"}, 640, 16},
        {"XBin header 40 x 4", xbin_file(40, 4, 0, screen), {}, 320, 64},
        {"XBin, a record after it", xbin_file(40, 4, 0, screen) + sauce_tail(of_xbin), {}, 320, 64},
        {"XBin laid out again by -w", xbin_file(40, 4, 0, screen), {"-w", "80"}, 640, 32},
        {"XBin with a font 8 pixels tall", xbin_file(small_font), {}, 320, 32},
    };
    for (const width_case& c : cases) {
        picture image = draw("in.scr", c.bytes, c.arguments);
        EXPECT_EQ(image.width, c.width) << c.name;
        EXPECT_EQ(image.height, c.height) << c.name;
    }
}

// What is left of the file once its record is taken off is the whole
// picture: the 0x1A, the comments and the record are never drawn.
TEST_F(png_run, never_draws_a_record_as_cells) {
    const std::string screen = every_glyph(4);
    picture plain = draw("plain.scr", screen, {"-w", "40"});
    const testing::sauce_fields record = menu_record(640, 20);
    testing::sauce_fields commented = record;
    commented.comments = {"A comment", "Another"};
    struct record_case {
        const char* name;
        std::string bytes;
    } const cases[] = {
        {"0x1A and the record", screen + sauce_tail(record)},
        {"a comment block", screen + sauce_tail(commented)},
        {"no 0x1A", screen + testing::sauce_record_bytes(record)},
        {"a FileSize of 0, as some writers leave it", screen + sauce_tail(menu_record(0, 20))},
    };
    for (const record_case& c : cases) {
        EXPECT_EQ(difference(draw("with.scr", c.bytes), plain), "") << c.name;
    }
}

// An XBin file ends with its last cell: what follows, however long, is not
// drawn, from a file or a pipe, as show and text do not show it.
TEST_F(png_run, draws_an_xbin_file_to_its_last_cell) {
    const std::string xbin = testing::xbin_file(8, 3, 0, every_glyph(1).substr(0, 48));
    picture plain = draw("plain.xb", xbin);
    const std::string after(40000, '\x55');
    EXPECT_EQ(difference(draw("after.xb", xbin + after), plain), "");
    run_result piped = run({"png", "-o", "-", "-"}, xbin + after);
    EXPECT_EQ(piped.status, 0) << piped.err;
    EXPECT_EQ(piped.out, read_file(dir / "plain.xb.png"));
}

TEST_F(png_run, draws_a_last_row_that_is_not_full_filled_with_blanks_of_the_last_attribute) {
    // Nine cells of glyphs, then a full block in white on red.
    const std::string first_cells = every_glyph(1).substr(0, 18) + cells(0xDB, 0x4F, 1);
    struct fill_case {
        const char* name;
        std::string bytes;
        std::vector<std::string> arguments;
        std::string filled;  // the same cells with the last row filled by hand
        std::vector<std::string> filled_arguments;
    } const cases[] = {
        {"10 cells at 80 a row", first_cells, {}, first_cells + cells(0x20, 0x4F, 70), {}},
        {"10 cells at 7 a row",
         first_cells,
         {"-w", "7"},
         first_cells + cells(0x20, 0x4F, 4),
         {"-w", "7"}},
        {"81 cells at 80",
         every_glyph(1) + cells(0xDB, 0x4F, 1),
         {},
         every_glyph(1) + cells(0xDB, 0x4F, 1) + cells(0x20, 0x4F, 79),
         {}},
        {"an XBin file of 2 x 5 laid out at 4",
         xbin_file(2, 5, 0, first_cells),
         {"-w", "4"},
         first_cells + cells(0x20, 0x4F, 2),
         {"-w", "4"}},
    };
    for (const fill_case& c : cases) {
        picture drawn = draw("short.scr", c.bytes, c.arguments);
        picture filled = draw("filled.scr", c.filled, c.filled_arguments);
        EXPECT_EQ(difference(drawn, filled), "") << c.name;
        // The filling is blanks on the red background of 0x4F.
        unsigned columns = drawn.width / CELL_WIDTH;
        EXPECT_EQ(cell_colour(drawn, drawn.height / CELL_HEIGHT - 1, columns - 1, VGA[4]), "")
            << c.name;
    }
}

// Bit 7 blinks unless the option, the record or the XBin header asks for
// iCE colours. A still picture shows a blinking cell lit: the background
// is bits 4 to 6.
TEST_F(png_run, draws_bit_7_as_blink_or_as_a_bright_background_as_asked) {
    const std::string blank = cells(0x20, 0x9E, 80);  // bit 7, background 1, blue
    testing::xbin_parts reds;
    for (int i = 0; i < 16; ++i) reds.palette += std::string("\x3f\x00\x00", 3);
    reds.flags = XBIN_PALETTE;
    reds.cells = blank;
    // Only the low 6 bits of a palette byte are its colour, as show takes it.
    testing::xbin_parts high_bits = reds;
    high_bits.palette.clear();
    for (int i = 0; i < 16; ++i) high_bits.palette += std::string("\xff\xc0\x40", 3);
    struct bit_7_case {
        const char* name;
        std::string bytes;
        std::vector<std::string> arguments;
        colour background;
    } const cases[] = {
        {"blink: the background of bits 4 to 6", blank, {}, VGA[1]},
        {"blink with background 0 is black, never dark grey", cells(0x20, 0x8F, 80), {}, VGA[0]},
        {"--ice: light blue", blank, {"--ice"}, VGA[9]},
        {"a record's iCE flag", blank + sauce_tail(menu_record(160, 40, TFLAG_ICE)), {}, VGA[9]},
        {"a record without it blinks", blank + sauce_tail(menu_record(160, 40)), {}, VGA[1]},
        {"XBin without the non-blink flag blinks", xbin_file(80, 1, 0, blank), {}, VGA[1]},
        {"XBin with it", xbin_file(80, 1, XBIN_NON_BLINK, blank), {}, VGA[9]},
        {"XBin and --ice", xbin_file(80, 1, 0, blank), {"--ice"}, VGA[9]},
        {"XBin, compressed and with it",
         xbin_file(80, 1, XBIN_COMPRESSED | XBIN_NON_BLINK, "\xff\x20\x9e\xcf\x20\x9e"),
         {},
         VGA[9]},
        {"an XBin palette of 16 reds, 6 bits each", xbin_file(reds), {}, {255, 0, 0}},
        {"bits above the 6 of a palette byte", xbin_file(high_bits), {}, {255, 0, 0}},
    };
    for (const bit_7_case& c : cases) {
        picture image = draw("bit7.scr", c.bytes, c.arguments);
        EXPECT_EQ(image.height, CELL_HEIGHT) << c.name;
        EXPECT_EQ(cell_colour(image, 0, 0, c.background), "") << c.name;
        EXPECT_EQ(cell_colour(image, 0, 79, c.background), "") << c.name;
    }
}

TEST_F(png_run, names_its_output_after_the_input_or_writes_standard_output) {
    const std::string screen = every_glyph(1);
    fs::create_directory(dir / "dir.d");
    struct naming_case {
        const char* input;
        std::vector<std::string> arguments;
        const char* output;
    } const cases[] = {
        {"MENU.SCR", {}, "MENU.png"},
        {"menu", {}, "menu.png"},  // no extension: .png is added
        {"a.tar.scr", {}, "a.tar.png"},
        {"dir.d/menu", {}, "dir.d/menu.png"},  // a dot in the directory is no extension
        {".menu", {}, ".menu.png"},            // nor is the dot that starts a name
        {"MENU.SCR", {"-o", "picture"}, "picture"},
    };
    write_file(dir / "reference.scr", screen);
    ASSERT_EQ(run({"png", "-o", "reference.png", "reference.scr"}).status, 0);
    const std::string reference = read_file(dir / "reference.png");
    for (const naming_case& c : cases) {
        SCOPED_TRACE(c.input);
        write_file(dir / c.input, screen);
        std::vector<std::string> arguments = {"png", c.input};
        arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
        run_result r = run(arguments);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(r.out, "");
        ASSERT_TRUE(fs::exists(dir / c.output)) << c.output;
        EXPECT_EQ(read_file(dir / c.output), reference);
        fs::remove(dir / c.output);
        fs::remove(dir / c.input);
    }
    run_result piped = run({"png"}, screen);
    EXPECT_EQ(piped.status, 0);
    EXPECT_EQ(piped.out, reference);
    piped = run({"png", "-o", "-", "-"}, screen);
    EXPECT_EQ(piped.out, reference);
    EXPECT_EQ(files(), (names{"dir.d", "reference.png", "reference.scr"}));

    run_result r = run({"png", "reference.png"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "scrtool: reference.png: is the input file; give another output with -o\n");
}

TEST_F(png_run, draws_several_files_each_beside_its_input_and_goes_on_past_a_failure) {
    const std::string screen = every_glyph(1);
    write_file(dir / "reference.scr", screen);
    ASSERT_EQ(run({"png", "-o", "reference.png", "reference.scr"}).status, 0);
    const std::string reference = read_file(dir / "reference.png");
    for (const char* name : {"a.scr", "B.SCR", "c", "odd.scr", "p.scr", "p.bin"}) {
        write_file(dir / name, name == std::string("odd.scr") ? "x" : screen);
    }
    write_file(dir / "art.ans", "\x1b[1;33mA");
    run_result refused = run({"png", "a.scr", "c", "-o", "x.png"});
    EXPECT_EQ(refused.status, 2);
    EXPECT_EQ(refused.err,
              "scrtool: -o names one output; with several files each is written beside its "
              "input\n");
    run_result r = run({"png", "a.scr", "B.SCR", "c", "odd.scr", "missing.scr", "p.scr", "p.bin",
                        "reference.png", "art.ans", "-"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err,
              "scrtool: odd.scr: 1 bytes is not a whole number of 2-byte cells\n"
              "scrtool: missing.scr: cannot open: No such file or directory\n"
              "scrtool: p.bin: its output p.png was written by this run already; it is left "
              "out\n"
              "scrtool: reference.png: its output reference.png is one of the inputs; it is "
              "left out\n"
              "scrtool: -: standard input has no name to write beside; give it alone\n");
    EXPECT_EQ(files(),
              (names{"B.SCR", "B.png", "a.png", "a.scr", "art.ans", "art.png", "c", "c.png",
                     "odd.scr", "p.bin", "p.png", "p.scr", "reference.png", "reference.scr"}));
    for (const char* output : {"a.png", "B.png", "c.png", "p.png"}) {
        EXPECT_EQ(read_file(dir / output), reference) << output;
    }
    picture art;
    ASSERT_EQ(read_png(dir / "art.png", art), "");
    EXPECT_EQ(art.width, 80 * CELL_WIDTH);
    EXPECT_EQ(art.height, CELL_HEIGHT);
}

// Outputs are compared as files: two spellings of one new name make one
// output, written once, and the second file is left out, whatever the
// spelling.
TEST_F(png_run, takes_outputs_by_any_spelling_for_one_file) {
    write_file(dir / "a.scr", every_glyph(1));
    ASSERT_EQ(run({"png", "-o", "reference.png", "a.scr"}).status, 0);
    const std::string reference = read_file(dir / "reference.png");
    fs::create_directory(dir / "sub");
    for (const std::string& second :
         {std::string("./a.bin"), std::string("sub/../a.bin"), (dir / "a.bin").string()}) {
        SCOPED_TRACE(second);
        write_file(dir / "a.bin", "x");
        run_result r = run({"png", "a.scr", second});
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, "scrtool: " + second + ": its output " +
                             second.substr(0, second.size() - 3) +
                             "png was written by this run already; it is left out\n");
        EXPECT_EQ(read_file(dir / "a.png"), reference);
        fs::remove(dir / "a.png");
    }
}

// Every file in the directory and its bytes.
using directory_bytes = std::map<std::string, std::string>;
directory_bytes bytes_in(const fs::path& directory) {
    directory_bytes out;
    for (const std::string& name : testing::sorted_names(directory)) {
        out[name] = fs::is_regular_file(directory / name) ? read_file(directory / name) : "";
    }
    return out;
}

// Empty when the directories hold the same names and bytes; else the first
// difference.
std::string difference(const directory_bytes& got, const directory_bytes& expected) {
    std::string names;
    for (const auto& [name, bytes] : got) names.append(" ").append(name);
    for (const auto& [name, bytes] : expected) {
        auto found = got.find(name);
        if (found == got.end())
            return std::string(name).append(" is missing; there are").append(names);
        if (found->second != bytes) return name + " differs";
    }
    if (got.size() != expected.size()) return "more files:" + names;
    return {};
}

// Several files drawn at once on the cores end as if each had been drawn
// by a run of its own, one after the other: the same pictures byte for
// byte, the same messages in the same order, a failure in the middle
// included. More files than there are threads, and a picture large enough
// to be drawn alone, are among them.
TEST_F(png_run, draws_several_files_at_once_as_each_alone_in_turn) {
    std::vector<std::string> inputs;
    for (unsigned n = 0; n < 24; ++n) {
        const std::string name = "s" + std::to_string(n) + ".scr";
        write_file(dir / name, every_glyph(1 + n % 16));
        inputs.push_back(name);
    }
    write_file(dir / "art.ans", "\x1b[1;33mA\x1b[44m\xdb\xdb\r\n\x1b[5;31mB");
    write_file(dir / "odd.scr", "x");
    // Its output cannot be opened, which is said before what is wrong with
    // its cells would be.
    write_file(dir / "blocked.scr", "y");
    fs::create_directory(dir / "blocked.png");
    write_file(dir / "wide.bin",
               every_glyph(3) + sauce_tail(menu_record(480, 40, TFLAG_NINE_PIXELS)));
    write_file(dir / "x.xb", xbin_file(2, 2, XBIN_NON_BLINK, cells('Z', 0x9C, 4)));
    // 80 columns of 1,600 rows: 16,384,000 pixels.
    write_file(dir / "tall.scr", cells('T', 0x1F, std::size_t{1600} * ROW_CELLS));
    inputs.insert(inputs.begin() + 2, "blocked.scr");
    inputs.insert(inputs.begin() + 3, "art.ans");
    inputs.insert(inputs.begin() + 5, "odd.scr");
    inputs.insert(inputs.begin() + 6, "missing.scr");
    inputs.insert(inputs.begin() + 9, "tall.scr");
    inputs.insert(inputs.begin() + 10, "wide.bin");
    inputs.insert(inputs.begin() + 12, "x.xb");
    inputs.insert(inputs.begin() + 14, "s1.scr");

    std::string alone_err;
    for (const std::string& input : inputs) alone_err += run({"png", input}).err;
    const directory_bytes alone = bytes_in(dir.path());
    for (const auto& [name, bytes] : alone) {
        if (name.size() > 4 && name.compare(name.size() - 4, 4, ".png") == 0 &&
            fs::is_regular_file(dir / name)) {
            fs::remove(dir / name);
        }
    }
    ASSERT_NE(alone.count("tall.png"), 0u);

    std::vector<std::string> arguments = {"png"};
    arguments.insert(arguments.end(), inputs.begin(), inputs.end());
    run_result together = run(arguments);
    EXPECT_EQ(together.status, 1);
    EXPECT_EQ(together.err, alone_err +
                                "scrtool: s1.scr: its output s1.png was written by this "
                                "run already; it is left out\n");
    EXPECT_EQ(difference(bytes_in(dir.path()), alone), "");
}

// Under a limit on the address space (ulimit -v, in KB) or on descriptors
// (ulimit -n), the files drawn by one run come out as those drawn by a run
// each at the same limit: the same pictures, the same messages. Eight
// threads' stacks, eight inputs held open and a library loaded among them
// once cost a run all its pictures at limits a run per file draws at.
TEST_F(png_run, draws_several_files_under_a_limit_as_a_run_each_does) {
#if defined(TXTCEL_SANITIZED)
    // Nor under a few descriptors: its checks need some of their own.
    GTEST_SKIP() << "a sanitized program cannot start under an address space limit";
#endif
    struct limit_case {
        char resource;  // ulimit's letter
        unsigned limit;
    };
    std::vector<limit_case> cases;
    // In KB: below some 56 MB the library does not load and every file
    // fails alike; about 60 MB is the least a run of one file draws in.
    for (unsigned kb : {40000, 60000, 64000, 80000, 100000, 120000, 160000}) {
        cases.push_back({'v', kb});
    }
    // Five is the least a run of one file draws with, and not a row: there
    // a drawing thread, as the C library shrinks its heap, may hold for a
    // moment the one descriptor left, and a file then fails to open, as it
    // happens to fall. A run of several files needs one descriptor more.
    for (unsigned descriptors : {6, 8, 10, 12}) cases.push_back({'n', descriptors});
    std::vector<std::string> inputs;
    for (unsigned n = 1; n <= 8; ++n) {
        inputs.push_back("s0" + std::to_string(n) + ".scr");
        write_file(dir / inputs.back(), every_glyph(n));
    }
    for (const limit_case& c : cases) {
        SCOPED_TRACE(std::string("ulimit -") + c.resource + " " + std::to_string(c.limit));
        auto limited = [&](const std::vector<std::string>& files) {
            std::vector<std::string> arguments = {"-c",
                                                  std::string("ulimit -") + c.resource + " " +
                                                      std::to_string(c.limit) +
                                                      " && exec \"$0\" png \"$@\"",
                                                  SCRTOOL_BINARY};
            arguments.insert(arguments.end(), files.begin(), files.end());
            return testing::run_binary("sh", dir.path(), arguments);
        };
        std::string alone_err;
        for (const std::string& input : inputs) alone_err += limited({input}).err;
        const directory_bytes alone = bytes_in(dir.path());
        for (const std::string& input : inputs) fs::remove(dir / (input.substr(0, 3) + ".png"));
        run_result together = limited(inputs);
        EXPECT_EQ(together.err, alone_err);
        EXPECT_EQ(difference(bytes_in(dir.path()), alone), "");
        for (const std::string& input : inputs) fs::remove(dir / (input.substr(0, 3) + ".png"));
    }
}

// An input that reaches, by a link, the output of a file before it is that
// output: the output is left out, and the input read as it was, or found
// missing when its link leads nowhere yet.
TEST_F(png_run, leaves_out_an_output_that_a_later_input_reaches_by_a_link) {
    for (bool there_before : {false, true}) {
        SCOPED_TRACE(there_before ? "the output there before" : "the output new");
        fs::remove_all(dir.path());
        fs::create_directory(dir.path());
        write_file(dir / "a.scr", every_glyph(2));
        write_file(dir / "b.scr", every_glyph(3));
        if (there_before) write_file(dir / "a.png", "old!");
        fs::create_symlink("a.png", dir / "c.scr");
        write_file(dir / "d.scr", every_glyph(4));
        run_result r = run({"png", "a.scr", "b.scr", "c.scr", "d.scr"});
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, std::string("scrtool: a.scr: its output a.png is one of the inputs; it "
                                     "is left out\n") +
                             (there_before ? ""
                                           : "scrtool: c.scr: cannot open: No such file "
                                             "or directory\n"));
        EXPECT_EQ(fs::exists(dir / "a.png"), there_before);
        if (there_before) {
            EXPECT_EQ(read_file(dir / "a.png"), "old!");
        }
        EXPECT_EQ(fs::exists(dir / "c.png"), there_before);
        EXPECT_TRUE(fs::exists(dir / "b.png"));
        EXPECT_TRUE(fs::exists(dir / "d.png"));
    }
}

TEST_F(png_run, refuses_what_it_cannot_draw_with_a_message_and_no_file) {
    const std::string row = every_glyph(1);
    testing::sauce_fields nine_comments = menu_record(0, 40);
    nine_comments.comments.assign(9, "");
    // The record counts 9 lines, but no comment block comes before it.
    const std::string many_comments = "\x1a" + testing::sauce_record_bytes(nine_comments);
    struct refusal_case {
        const char* name;
        std::string bytes;
        std::vector<std::string> arguments;
        int status;
        std::string message;  // after "scrtool: "
    } const cases[] = {
        {"empty", "", {}, 1, "in.scr: has no cells to draw"},
        {"a record and nothing before it",
         sauce_tail(menu_record(0, 40)),
         {},
         1,
         "in.scr: has no cells to draw"},
        {"an odd size", "abc", {}, 1, "in.scr: 3 bytes is not a whole number of 2-byte cells"},
        {"an odd size before a record",
         "abc" + sauce_tail(menu_record(3, 40)),
         {},
         1,
         "in.scr: 3 bytes is not a whole number of 2-byte cells"},
        // "SAUCE00" short of the last 128 bytes is data, so here the size.
        {"the start of a record too near the end",
         row + sauce_tail(menu_record(160, 40)).substr(0, 59),
         {},
         1,
         "in.scr: 219 bytes is not a whole number of 2-byte cells"},
        {"a comment count past the file's start",
         many_comments,
         {},
         1,
         "in.scr: SAUCE comment count 9 reaches past the start of the file"},
        {"an XBin header cut short",
         testing::xbin_file_header(80, 1, 0).substr(0, 6),
         {},
         1,
         "in.scr: XBin header is cut short: the file has 6 of its 11 bytes"},
        {"an XBin width of 0", xbin_file(0, 1, 0, row), {}, 1, "in.scr: XBin width is 0"},
        {"an XBin height the data does not fill",
         xbin_file(80, 2, 0, row),
         {},
         1,
         "in.scr: XBin height 2 disagrees with the data: 1 row"},
        {"an XBin run cut short",
         xbin_file(4, 1, XBIN_COMPRESSED,
                   "\x03"
                   "A\x07"
                   "B\x07"),
         {},
         1,
         "in.scr: XBin run-length data ends inside a run, after 0 of 1 rows"},
        {"an XBin run past the last row",
         xbin_file(2, 1, XBIN_COMPRESSED,
                   "\xc3"
                   "A\x07"),
         {},
         1,
         "in.scr: XBin run of 4 cells reaches past the last row: 2 cells remain"},
        {"62,501 rows, one more than libpng reads back",
         cells('A', 0x1E, 62501),
         {"-w", "1"},
         1,
         "in.scr: 62501 rows is more than a PNG picture holds: at most 62500 rows of 16 pixels"},
        {"--font takes the library's names only",
         row,
         {"--font", "vga"},
         2,
         "--font: no font 'vga'; the fonts are 80x25, 80x50, cp737, cp775, cp850, cp852, cp855, "
         "cp857, cp860, cp861, cp862, cp863, cp865, cp866, cp869, terminus, amiga, microknight, "
         "microknight+, mosoul, pot-noodle, topaz, topaz+, topaz500, topaz500+"},
        {"--font for an XBin file",
         xbin_file(80, 1, 0, row),
         {"--font", "80x50"},
         2,
         "--font: an XBin file is drawn in its own font, or else the VGA font"},
        // The library draws at most 4096 cells a row, whatever it is told.
        {"a width the library cannot take",
         row,
         {"-w", "4097"},
         2,
         "-w: a picture is drawn at most 4096 cells a row"},
        {"an XBin width the library cannot take",
         xbin_file(4097, 1, 0, ""),
         {},
         1,
         "in.scr: is 4097 cells a row, wider than a picture is drawn: at most 4096 cells a row"},
        {"more pixels than a picture is drawn with",
         xbin_file(4096, 1300, 0, ""),
         {},
         1,
         "in.scr: 4096 x 1300 cells is 681574400 pixels, more than a picture is drawn with: at "
         "most 640000000"},
    };
    for (const refusal_case& c : cases) {
        write_file(dir / "in.scr", c.bytes);
        std::vector<std::string> arguments = {"png", "in.scr"};
        arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
        run_result r = run(arguments);
        EXPECT_EQ(r.status, c.status) << c.name;
        EXPECT_EQ(r.err, "scrtool: " + c.message + "\n") << c.name;
        EXPECT_EQ(files(), names{"in.scr"}) << c.name;
    }
    run_result r = run({"png", "missing.scr"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "scrtool: missing.scr: cannot open: No such file or directory\n");
}

TEST_F(png_run, draws_the_tallest_picture_libpng_reads_back) {
    picture image = draw("tall.scr", cells(0xDB, 0x1E, 62500), {"-w", "1"});
    EXPECT_EQ(image.width, CELL_WIDTH);
    EXPECT_EQ(image.height, 62500u * CELL_HEIGHT);
    EXPECT_EQ(cell_colour(image, 62499, 0, VGA[14]), "");
}

// The picture of 62,500 rows of 80 cells takes the library some 640 MB;
// under a smaller address space its drawing fails, and that is an error,
// said in one line as every lack of memory is, that leaves the old output
// as it was.
TEST_F(png_run, reports_a_failed_drawing_and_keeps_the_old_output) {
#if defined(TXTCEL_SANITIZED)
    GTEST_SKIP() << "a sanitized program cannot start under an address space limit";
#endif
    if (!testing::detail::wrapper_words().empty()) {
        GTEST_SKIP() << "a program under a checker cannot start under an address space limit";
    }
    write_file(dir / "big.scr", cells('A', 0x1E, std::size_t{62500} * ROW_CELLS));
    write_file(dir / "big.png", "old");
    run_result r = run({"png", "big.scr"}, rlim_t{256} << 20);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "scrtool: big.scr: out of memory\n");
    EXPECT_EQ(read_file(dir / "big.png"), "old");
    EXPECT_EQ(files(), (names{"big.png", "big.scr"}));
}

// A large picture that memory ran short for beside another is drawn again
// alone in what a run of it alone is given: from a MB above the least
// address space that run draws it in to a few MB above, the two files come
// out as a run each gives them. The first try's freed blocks once made the
// C library take the second's from a heap full of holes, some MB more. (At
// the least limit itself what the other file left of the heap may be
// the byte too many.)
TEST_F(png_run, draws_a_large_picture_again_alone_in_what_a_run_of_it_alone_needs) {
#if defined(TXTCEL_SANITIZED)
    GTEST_SKIP() << "a sanitized program cannot start under an address space limit";
#endif
    if (!testing::detail::wrapper_words().empty()) {
        GTEST_SKIP() << "a program under a checker cannot start under an address space limit";
    }
    // 2,000 rows of cells that hardly compress: some 20 MB drawn.
    std::string screen;
    std::uint32_t state = 1;
    for (std::size_t i = 0; i < std::size_t{2000} * ROW_CELLS * 2; ++i) {
        state = state * 1103515245u + 12345u;
        screen += static_cast<char>(state >> 24);
    }
    write_file(dir / "big.scr", screen);
    write_file(dir / "small.scr", every_glyph(2));
    // The least limit that draws big.scr alone, to 256 KB.
    const rlim_t step = rlim_t{256} << 10;
    rlim_t failing = rlim_t{48} << 20;
    rlim_t drawing = rlim_t{512} << 20;
    while (drawing - failing > step) {
        const rlim_t middle = failing + (drawing - failing) / 2;
        (run({"png", "big.scr"}, middle).status == 0 ? drawing : failing) = middle;
        fs::remove(dir / "big.png");
    }
    ASSERT_LT(drawing, rlim_t{512} << 20) << "big.scr is drawn under no limit tried";
    for (rlim_t limit = drawing + (rlim_t{1} << 20); limit <= drawing + (rlim_t{4} << 20);
         limit += rlim_t{1} << 20) {
        SCOPED_TRACE(limit);
        const std::string alone =
            run({"png", "big.scr"}, limit).err + run({"png", "small.scr"}, limit).err;
        const names alone_files = files();
        fs::remove(dir / "big.png");
        fs::remove(dir / "small.png");
        EXPECT_EQ(run({"png", "big.scr", "small.scr"}, limit).err, alone);
        EXPECT_EQ(files(), alone_files);
        fs::remove(dir / "big.png");
        fs::remove(dir / "small.png");
    }
}

// At every limit on the address space between the least at which the
// library loads and the first at which the picture is drawn, the lack of
// memory is one line: GD and libpng print warnings of their own where
// their allocations fail, and the library's words ("GD library error.")
// do not say what was missing.
TEST_F(png_run, says_in_one_line_that_memory_ran_out_whatever_failed_for_it) {
#if defined(TXTCEL_SANITIZED)
    GTEST_SKIP() << "a sanitized program cannot start under an address space limit";
#endif
    if (!testing::detail::wrapper_words().empty()) {
        GTEST_SKIP() << "a program under a checker cannot start under an address space limit";
    }
    // 80 columns of 2,000 rows: 20,480,000 pixels, some 20 MB drawn.
    write_file(dir / "big.scr", cells('A', 0x1E, std::size_t{2000} * ROW_CELLS));
    const rlim_t step = rlim_t{256} << 10;
    int successes = 0;
    int drawings_failed = 0;
    for (rlim_t limit = rlim_t{32} << 20; limit < (rlim_t{1} << 30) && successes < 2;
         limit += step) {
        run_result r = run({"png", "big.scr"}, limit);
        if (r.err.find("error while loading shared libraries") != std::string::npos) continue;
        SCOPED_TRACE(limit);
        if (r.status == 0) {
            ++successes;
            EXPECT_EQ(r.err, "");
            continue;
        }
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
        EXPECT_EQ(r.err.rfind("scrtool: big.scr: ", 0), 0u) << r.err;
        EXPECT_NE(r.err.find("memory"), std::string::npos) << r.err;
        if (r.err == "scrtool: big.scr: out of memory\n") ++drawings_failed;
        EXPECT_EQ(files(), names{"big.scr"});
    }
    EXPECT_EQ(successes, 2);
    EXPECT_GT(drawings_failed, 0) << "no limit let the library load and not draw";
}

// What cannot be drawn is refused before it is read: a file by its size,
// under an address space it would not fit in, and a pipe once it brings
// more than the largest picture's cells.
TEST_F(png_run, refuses_an_oversized_input_before_reading_it) {
#if defined(TXTCEL_SANITIZED)
    GTEST_SKIP() << "a sanitized program cannot start under an address space limit";
#endif
    if (!testing::detail::wrapper_words().empty()) {
        GTEST_SKIP() << "a program under a checker cannot start under an address space limit";
    }
    // Sparse: it takes no room on the disk.
    write_file(dir / "big.scr", "");
    fs::resize_file(dir / "big.scr", std::uintmax_t{3} << 30);
    run_result r = run({"png", "big.scr"}, rlim_t{512} << 20);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err,
              "scrtool: big.scr: 20132660 rows is more than a PNG picture holds: at most 62500 "
              "rows of 16 pixels\n");
    EXPECT_EQ(files(), names{"big.scr"});
    fs::remove(dir / "big.scr");
    r = run({"png", "-o", "out.png"}, std::string(std::size_t{12} << 20, '\0'));
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err,
              "scrtool: -: is more than 10016454 bytes, more than the cells of the largest "
              "picture take\n");
    EXPECT_EQ(files(), names{});
}

// A pipe with a few cells more than the largest picture holds, but fewer
// bytes than the bound a larger pipe is refused by, is refused for its rows,
// as the file of the same bytes is: no message gives it more bytes than it
// brought.
TEST_F(png_run, refuses_a_pipe_just_past_the_largest_picture_by_its_rows) {
    const std::string cells(std::size_t{10000600}, '\0');
    const std::string expected =
        "62504 rows is more than a PNG picture holds: at most 62500 rows of 16 pixels\n";
    write_file(dir / "tall.scr", cells);
    run_result r = run({"png", "-o", "file.png", "tall.scr"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "scrtool: tall.scr: " + expected);
    r = run({"png", "-o", "pipe.png"}, cells);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "scrtool: -: " + expected);
    EXPECT_EQ(files(), names{"tall.scr"});
}

// ANSI art's canvas is held to what a picture can hold from the record's
// height on and as it grows, so that under an address space far smaller
// than either canvas would take it is refused for its size, not for memory.
TEST_F(png_run, refuses_ansi_art_past_a_picture_before_its_canvas_is_made) {
#if defined(TXTCEL_SANITIZED)
    GTEST_SKIP() << "a sanitized program cannot start under an address space limit";
#endif
    if (!testing::detail::wrapper_words().empty()) {
        GTEST_SKIP() << "a program under a checker cannot start under an address space limit";
    }
    testing::sauce_fields record = menu_record(5, 1);
    record.data_type = 1;  // Character, of FileType 1: ANSi
    record.tinfo1 = 4096;
    record.tinfo2 = 65535;
    const std::string tall = "hello" + sauce_tail(record);
    write_file(dir / "tall.ans", tall);
    write_file(dir / "far.ans", "\x1b[999999HX");
    const struct {
        const char* name;
        const char* message;
    } cases[] = {
        {"tall.ans",
         "scrtool: tall.ans: its record says 4096 x 65535 cells; a PNG picture in this font "
         "holds at most 62500 rows\n"},
        {"far.ans",
         "scrtool: far.ans: draws at row 999999; a PNG picture in this font holds at most 62500 "
         "rows\n"},
    };
    for (const auto& c : cases) {
        run_result r = run({"png", c.name}, rlim_t{128} << 20);
        EXPECT_EQ(r.status, 1) << c.name;
        EXPECT_EQ(r.err, c.message);
    }
    EXPECT_EQ(files(), (names{"far.ans", "tall.ans"}));
}

// A failed write to standard output fails the run, as a file's does; a
// pipe whose reader has gone ends it quietly, by SIGPIPE.
TEST_F(png_run, fails_when_standard_output_fails) {
    write_file(dir / "in.scr", every_glyph(1));
    run_result r = testing::run_binary(SCRTOOL_BINARY, dir.path(), {"png", "-o", "-", "in.scr"},
                                       testing::stdout_kind::full_device);
    EXPECT_EQ(r.signal, 0);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err.rfind("scrtool: -: write failed: ", 0), 0u) << r.err;
    r = testing::run_binary(SCRTOOL_BINARY, dir.path(), {"png", "-o", "-", "in.scr"},
                            testing::stdout_kind::broken_pipe);
    EXPECT_EQ(r.signal, SIGPIPE);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(files(), names{"in.scr"});
}

// --- A reader nobody here wrote ---

class ansilove_run : public png_run {
  protected:
    std::string ansilove;

    void SetUp() override {
        png_run::SetUp();
        ansilove = find_on_path("ansilove");
        if (ansilove.empty()) {
            TXTCEL_SKIP(
                "ansilove is not on PATH (Debian: apt-get install ansilove): scrtool's "
                "pictures and files are not checked against a reader of its own");
        }
    }

    run_result run_ansilove(const std::vector<std::string>& arguments) {
        return testing::run_binary(ansilove, dir.path(), arguments);
    }

    // ansilove's picture of `name`, drawn with `arguments`.
    picture ansilove_draws(const std::string& name, std::vector<std::string> arguments) {
        arguments.insert(arguments.begin(), "-q");
        arguments.insert(arguments.end(), {"-o", name + ".ansilove.png", name});
        run_result r = run_ansilove(arguments);
        EXPECT_EQ(r.status, 0) << name << ": " << r.out << r.err;
        picture image;
        EXPECT_EQ(read_png(dir / (name + ".ansilove.png"), image), "") << "ansilove's " << name;
        return image;
    }
};

TEST_F(ansilove_run, draws_the_pixels_ansilove_draws_for_a_screen_of_whole_rows) {
    const std::string blink = every_glyph(128);  // attributes without bit 7
    const std::string all = every_glyph(256);
    struct same_case {
        const char* name;
        std::string bytes;  // what scrtool png draws
        std::vector<std::string> arguments;
        std::string plain;  // what ansilove draws, with its own arguments
        std::vector<std::string> ansilove_arguments;
        unsigned cell_width;
    } const cases[] = {
        {"no flags", blink, {}, blink, {"-t", "bin", "-c", "80"}, 8},
        {"--ice, every attribute", all, {"--ice"}, all, {"-t", "bin", "-c", "80", "-i"}, 8},
        {"iCE from the record",
         all + sauce_tail(menu_record(40960, 40, TFLAG_ICE)),
         {},
         all,
         {"-t", "bin", "-c", "80", "-i"},
         8},
        {"9-pixel letters from the record",
         blink + sauce_tail(menu_record(20480, 40, TFLAG_NINE_PIXELS)),
         {},
         blink,
         {"-t", "bin", "-c", "80", "-b", "9"},
         9},
        {"40 cells a row from the record",
         blink + sauce_tail(menu_record(20480, 20)),
         {},
         blink,
         {"-t", "bin", "-c", "40"},
         8},
        {"-w 160", blink, {"-w", "160"}, blink, {"-t", "bin", "-c", "160"}, 8},
        {"--font 80x50",
         blink,
         {"--font", "80x50"},
         blink,
         {"-t", "bin", "-c", "80", "-f", "80x50"},
         8},
        {"--font cp866",
         blink,
         {"--font", "cp866"},
         blink,
         {"-t", "bin", "-c", "80", "-f", "cp866"},
         8},
        {"--font topaz+",
         blink,
         {"--font", "topaz+"},
         blink,
         {"-t", "bin", "-c", "80", "-f", "topaz+"},
         8},
    };
    for (const same_case& c : cases) {
        picture ours = draw("screen.scr", c.bytes, c.arguments);
        write_file(dir / "plain.scr", c.plain);
        picture theirs = ansilove_draws("plain.scr", c.ansilove_arguments);
        EXPECT_GT(ours.height, 0u) << c.name;
        EXPECT_EQ(difference(ours, theirs, {0, 0, c.cell_width}), "") << c.name;
    }
}

TEST_F(ansilove_run, reads_back_the_credits_sauce_add_writes) {
    write_file(dir / "MENU.SCR", every_glyph(25));
    run_result added =
        run({"sauce", "add", "--title", "Main menu", "--author", "A. Writer", "--group",
             "The group", "--date", "20261222", "MENU.SCR", "-o", "CREDITS.SCR"});
    ASSERT_EQ(added.status, 0) << added.err;
    run_result shown_record = run_ansilove({"-s", "CREDITS.SCR"});
    ASSERT_EQ(shown_record.status, 0) << shown_record.err;
    // ansilove prints "Name: value", the value with the field's padding.
    std::map<std::string, std::string> fields;
    std::istringstream lines(shown_record.out);
    for (std::string line; std::getline(lines, line);) {
        std::size_t colon = line.find(": ");
        if (colon == std::string::npos) continue;
        std::string value = line.substr(colon + 2);
        value.erase(value.find_last_not_of(' ') + 1);
        fields[line.substr(0, colon)] = value;
    }
    EXPECT_EQ(fields["Id"], "SAUCE v00");
    EXPECT_EQ(fields["Title"], "Main menu");
    EXPECT_EQ(fields["Author"], "A. Writer");
    EXPECT_EQ(fields["Group"], "The group");
    EXPECT_EQ(fields["Date"], "20261222");
    EXPECT_EQ(fields["Datatype"], "5");
    EXPECT_EQ(fields["Filetype"], "40");
}

// Blank cells show their background and full blocks their foreground, for
// every attribute without bit 7: that renderer draws bit 7 of an XBin cell
// as a bright background whatever the header's flag says.
TEST_F(ansilove_run, draws_an_xbin_file_of_scrtool_xbin_with_no_flags_in_its_colours) {
    std::string screen;
    for (unsigned attribute = 0; attribute < 128; ++attribute) {
        for (unsigned column = 0; column < ROW_CELLS; ++column) {
            screen += column % 2 == 0 ? '\x20' : '\xdb';
            screen += static_cast<char>(attribute);
        }
    }
    write_file(dir / "SCREEN.SCR", screen);
    const std::vector<std::string> variants[] = {{}, {"--compress"}};
    for (const std::vector<std::string>& variant : variants) {
        SCOPED_TRACE(variant.empty() ? "plain" : "compressed");
        std::vector<std::string> arguments = {"xbin", "-o", "SCREEN.XB", "SCREEN.SCR"};
        arguments.insert(arguments.end(), variant.begin(), variant.end());
        run_result made = run(arguments);
        ASSERT_EQ(made.status, 0) << made.err;
        picture theirs = ansilove_draws("SCREEN.XB", {});
        ASSERT_EQ(theirs.width, ROW_CELLS * CELL_WIDTH);
        ASSERT_EQ(theirs.height, 128 * CELL_HEIGHT);
        for (unsigned row = 0; row < 128; ++row) {
            EXPECT_EQ(cell_colour(theirs, row, 0, VGA[row >> 4]), "") << "row " << row;
            EXPECT_EQ(cell_colour(theirs, row, 1, VGA[row & 15]), "") << "row " << row;
            EXPECT_EQ(cell_colour(theirs, row, 79, VGA[row & 15]), "") << "row " << row;
        }
        EXPECT_EQ(difference(draw("SCREEN.XB", read_file(dir / "SCREEN.XB")), theirs), "");
    }
}

}  // namespace
}  // namespace txtcel
