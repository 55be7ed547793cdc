// ArtWorx and iCE Draw files through every subcommand: their cells as a
// screen image of the same cells reads, their palettes and fonts where a
// picture keeps them, from files and pipes; and one message for a file cut
// short or corrupt, with nothing written.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "adf_idf_bytes.h"
#include "format_bytes.h"
#include "run_binary.h"
#include "scrtool_test.h"

namespace txtcel {
namespace {

using testing::adf_file;
using testing::idf_file;
using testing::idf_run;
using testing::read_file;
using testing::run_result;
using testing::write_file;

// 2 rows of 80 cells: colours, bright backgrounds (bit 7), a block and
// character 1 in colour, which is no run.
std::string screen_cells() {
    std::string cells = std::string("H\x1Fi\x9E\x01\x07\xDB\xCC", 8);
    while (cells.size() < std::size_t{2} * 80) cells += std::string(" \x07", 2);
    cells += std::string("o\x07k\xF0", 4);
    while (cells.size() < std::size_t{2} * 160) cells += std::string(".\x2F", 2);
    return cells;
}

// The same cells coded as iCE Draw codes them, with runs.
std::string coded_cells() {
    return std::string("H\x1Fi\x9E\x01\x07\xDB\xCC", 8) + idf_run(76, ' ', 0x07) +
           std::string("o\x07k\xF0", 4) + idf_run(40, '.', 0x2F) + idf_run(38, '.', 0x2F);
}

class adf_idf : public testing::scrtool_test {
  protected:
    void SetUp() override {
        scrtool_test::SetUp();
        write_file(dir / "screen.scr", screen_cells());
        write_file(dir / "art.adf", adf_file(screen_cells()));
        write_file(dir / "art.idf", idf_file(80, 2, coded_cells()));
    }
};

TEST_F(adf_idf, shows_the_cells_as_a_screen_image_of_them_with_ice_colours) {
    const std::vector<std::vector<std::string>> runs = {
        {"text"}, {"show", "--color", "always"}, {"ansi", "-o", "-"}};
    for (const std::vector<std::string>& arguments : runs) {
        std::vector<std::string> of_screen = arguments;
        if (arguments[0] != "text") of_screen.push_back("--ice");
        of_screen.push_back("screen.scr");
        const std::string expected = run(of_screen).out;
        for (const char* name : {"art.adf", "art.idf"}) {
            std::vector<std::string> of_file = arguments;
            of_file.push_back(name);
            run_result r = run(of_file);
            EXPECT_EQ(r.status, 0) << name << ": " << r.err;
            // ANSI art has neither a palette nor a font of its own.
            EXPECT_EQ(r.err, arguments[0] != "ansi"
                                 ? ""
                                 : "scrtool: " + std::string(name) +
                                       ": warning: its palette is not kept: ANSI art has "
                                       "none\nscrtool: " +
                                       name +
                                       ": warning: its font is not kept: ANSI art has none\n")
                << name;
            EXPECT_EQ(r.out, expected) << arguments[0] << " of " << name;
        }
    }
}

// Their own palettes are the colours shown in 24 bits: colour 15 (bright
// white) is ArtWorx's entry 63, iCE Draw's entry 15.
TEST_F(adf_idf, show_their_own_colours_in_24_bits) {
    const struct {
        const char* name;
        const char* white;  // the 6 bits of testing::made_up_palette's entry, over 8
    } cases[] = {{"art.adf", "38;2;250;36;97;"}, {"art.idf", "38;2;56;230;161;"}};
    for (const auto& c : cases) {
        run_result r = run({"show", "--color", "always", "--truecolor", c.name});
        EXPECT_EQ(r.status, 0) << c.name << ": " << r.err;
        EXPECT_EQ(r.out.rfind("\x1b[0;" + std::string(c.white), 0), 0u) << c.name << ": " << r.out;
    }
}

// A pipe is spooled and read as the file: an iCE Draw file is known by
// its start, an ArtWorx file by --from.
TEST_F(adf_idf, reads_a_pipe_as_the_file) {
    const std::string expected = run({"text", "art.adf"}).out;
    run_result r = run({"text", "-"}, read_file(dir / "art.idf"));
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, expected);
    for (const char* from : {"adf", "idf"}) {
        r = run({"text", "--from", from, "-"}, read_file(dir / (std::string("art.") + from)));
        EXPECT_EQ(r.status, 0) << from << ": " << r.err;
        EXPECT_EQ(r.out, expected) << from;
    }
}

// sauce add writes the record the field's editors write on them, Character
// ANSi, and the name still wins over it.
TEST_F(adf_idf, keep_their_format_under_the_record_sauce_add_writes) {
    const std::string expected = run({"text", "art.adf"}).out;
    run_result r;
    for (const char* name : {"art.adf", "art.idf"}) {
        r = run({"sauce", "add", name});
        ASSERT_EQ(r.status, 0) << name << ": " << r.err;
        r = run({"sauce", "show", "--json", name});
        EXPECT_NE(r.out.find("\"data_type\": 1, \"data_type_name\": \"Character\", "
                             "\"file_type\": 1,"),
                  std::string::npos)
            << name << ": " << r.out;
        EXPECT_NE(r.out.find("\"width\": 80,"), std::string::npos) << name << ": " << r.out;
        EXPECT_NE(r.out.find("\"tinfo2\": 2,"), std::string::npos) << name << ": " << r.out;
        r = run({"text", name});
        EXPECT_EQ(r.status, 0) << name << ": " << r.err;
        EXPECT_EQ(r.out, expected) << name;
    }
    // The end-of-file byte before a record is no cell, whether its FileSize
    // counts it in, leaves it out or is 0.
    const std::string adf = adf_file(screen_cells());
    for (std::uint32_t file_size :
         {0u, static_cast<std::uint32_t>(adf.size()), static_cast<std::uint32_t>(adf.size() + 1)}) {
        testing::sauce_fields fields;
        fields.data_type = 1;
        fields.file_type = 1;
        fields.file_size = file_size;
        write_file(dir / "eof.adf", adf + testing::sauce_tail(fields));
        r = run({"text", "eof.adf"});
        EXPECT_EQ(r.status, 0) << file_size << ": " << r.err;
        EXPECT_EQ(r.out, expected) << file_size;
    }
    // iCE Draw's font and palette are found before the record.
    write_file(dir / "renamed", read_file(dir / "art.idf"));
    r = run({"text", "renamed"});
    EXPECT_EQ(r.out, expected) << r.err;
}

TEST_F(adf_idf, takes_the_width_from_the_header_or_w) {
    write_file(dir / "narrow.idf", idf_file(4, 3,
                                            "a\x07"
                                            "b\x07"
                                            "c\x07"
                                            "d\x07" +
                                                idf_run(5, 'x', 7)));
    run_result r = run({"text", "narrow.idf"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "abcd\nxxxx\nx\n");
    r = run({"text", "-w", "3", "narrow.idf"});
    EXPECT_EQ(r.out, "abc\ndxx\nxxx\n");
    r = run({"text", "-w", "40", "art.adf"});
    EXPECT_EQ(r.out.substr(0, 4), "Hi\xE2\x98");
}

// scrtool xbin keeps the palette and the font; back from the XBin file,
// the cells are the same, and what a screen image cannot hold is said.
TEST_F(adf_idf, keep_their_palettes_and_fonts_in_an_xbin_file) {
    std::string adf_palette;
    const std::string all = testing::made_up_palette(64);
    for (unsigned entry : {0, 1, 2, 3, 4, 5, 20, 7, 56, 57, 58, 59, 60, 61, 62, 63}) {
        adf_palette += all.substr(std::size_t{3} * entry, 3);
    }
    const struct {
        const char* name;
        std::string palette;
    } cases[] = {{"art.adf", adf_palette}, {"art.idf", testing::made_up_palette(16)}};
    for (const auto& c : cases) {
        run_result r = run({"xbin", "--no-sauce", "-o", "art.xb", c.name});
        ASSERT_EQ(r.status, 0) << c.name << ": " << r.err;
        EXPECT_EQ(r.err, "") << c.name;
        // Palette, font and non-blink; font height 16.
        EXPECT_EQ(read_file(dir / "art.xb"), testing::xbin_file_header(80, 2, 0x0B, 16) +
                                                 c.palette + testing::made_up_font() +
                                                 screen_cells())
            << c.name;
        r = run({"xbin", "--extract", "--no-sauce", "-o", "-", "art.xb"});
        EXPECT_EQ(r.out, screen_cells()) << c.name;
#if defined(SCRTOOL_PNG)
        EXPECT_EQ(run({"png", "-o", "-", "art.xb"}).out, run({"png", "-o", "-", c.name}).out)
            << c.name;
#endif
    }
}

// A file cut short or corrupt is refused by every subcommand with one
// message naming the fault, and nothing is written.
TEST_F(adf_idf, refuse_a_file_cut_short_or_corrupt_with_one_message) {
    const std::string idf = idf_file(80, 2, coded_cells());
    std::string wide = idf;
    wide[8] = wide[9] = '\xff';
    const struct {
        const char* name;
        std::string bytes;
        const char* message;
    } cases[] = {
        {"empty.adf", "", "ArtWorx version byte is missing: the file is empty"},
        {"palette.adf", adf_file("").substr(0, 150),
         "ArtWorx palette is cut short: the file ends 149 bytes into its 192"},
        {"font.adf", adf_file("").substr(0, 200),
         "ArtWorx font is cut short: the file ends 7 bytes into its 4096"},
        {"odd.adf",
         adf_file("A\x07"
                  "B"),
         "ArtWorx cells are cut short: 3 bytes is not a whole number of 2-byte cells"},
        {"header.idf", idf.substr(0, 7),
         "iCE Draw header is cut short: the file has 7 of its 12 bytes"},
        {"trailer.idf", idf.substr(0, 12 + 4000),
         "iCE Draw font and palette are cut short: the file has 4000 bytes after its header, "
         "and they take 4144"},
        {"wide.idf", wide, "iCE Draw width 65536 (x2 + 1) is more than 65535"},
        {"cell.idf",
         idf_file(80, 1,
                  "A\x07"
                  "B"),
         "iCE Draw cells are cut short: they end in the middle of a cell"},
        {"run.idf", idf_file(80, 1, "A\x07" + idf_run(9, 'x', 7).substr(0, 4)),
         "iCE Draw run is cut short: its count and cell take 4 bytes after the marker, and the "
         "cells end 2 bytes into them"},
    };
    std::vector<std::vector<std::string>> runs = {{"show", "-o", "out"},
                                                  {"text", "-o", "out"},
                                                  {"ansi", "-o", "out"},
                                                  {"xbin", "-o", "out"},
                                                  {"sauce", "add", "-o", "out"}};
#if defined(SCRTOOL_PNG)
    runs.push_back({"png", "-o", "out"});
#endif
    for (const auto& c : cases) {
        write_file(dir / c.name, c.bytes);
        for (std::vector<std::string> arguments : runs) {
            arguments.push_back(c.name);
            run_result r = run(arguments);
            EXPECT_EQ(r.status, 1) << arguments[0] << " of " << c.name;
            EXPECT_EQ(r.err, "scrtool: " + std::string(c.name) + ": " + c.message + "\n")
                << arguments[0] << " of " << c.name;
            EXPECT_FALSE(std::filesystem::exists(dir / "out")) << arguments[0] << " of " << c.name;
        }
        // And from a pipe, spooled.
        const char* from = std::string(c.name).find(".adf") != std::string::npos ? "adf" : "idf";
        run_result r = run({"text", "--from", from, "-"}, c.bytes);
        EXPECT_EQ(r.status, 1) << c.name;
        EXPECT_EQ(r.err, "scrtool: -: " + std::string(c.message) + "\n") << c.name;
        EXPECT_EQ(r.out, "") << c.name;
    }
    // Named as another format, a file of neither is refused as such.
    write_file(dir / "text.txt", "not an iCE Draw file, this");
    run_result r = run({"text", "--from", "idf", "text.txt"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err,
              "scrtool: text.txt: iCE Draw ID is missing: the file does not start with 0x04 and "
              "\"1.4\" or \"1.3\"\n");
}

}  // namespace
}  // namespace txtcel
