// The one description of a screen: what its record, its XBin header and -w
// make of its format, size, width, iCE colours, letters, font and palette,
// for a regular file and for a pipe's first bytes.
#include "scrtool/screen_layout.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>

#include "format_bytes.h"
#include "formats/sauce.h"
#include "formats/xbin.h"
#include "scrtool/status.h"
#include "temp_dir.h"

namespace txtcel::scrtool {
namespace {

// What a record says of the data before it.
struct record_says {
    std::uint8_t data_type;
    std::uint8_t file_type;
    std::uint8_t tflags = 0;
    std::uint16_t tinfo1 = 0;
};

// `data` and a record after it that says `says`, its FileSize the data's.
std::string with_record(const std::string& data, const record_says& says) {
    testing::sauce_fields record;
    record.file_size = static_cast<std::uint32_t>(data.size());
    record.data_type = says.data_type;
    record.file_type = says.file_type;
    record.tinfo1 = says.tinfo1;
    record.tflags = says.tflags;
    record.font_name = "IBM VGA";
    return data + testing::sauce_tail(record);
}

// Describes `bytes` as the regular file `name` that holds them, at -w
// `width`, as `from` says. Returns the status of describe_file.
int describe_bytes(const std::string& bytes, std::uint64_t width, screen_layout& layout,
                   format_choice from = std::nullopt, const std::string& name = "in") {
    testing::temp_dir dir;
    testing::write_file(dir / name, bytes);
    input_file input;
    if (open_input((dir / name).string(), input) != STATUS_OK) return -1;
    formats::sauce_reading record;
    int status = read_record(input, record);
    if (status == STATUS_OK) status = describe_file(input, record, width, layout, from);
    return status;
}

// `size` bytes of cells.
std::string screen(std::size_t size) { return std::string(size, '\x07'); }

// An XBin file of width x 1 cells, with a palette whose colour 1 is pure
// red when `flags` asks for one.
std::string xbin(std::uint16_t width, std::uint8_t flags) {
    testing::xbin_parts xbin;
    xbin.width = width;
    xbin.flags = flags;
    if ((flags & testing::XBIN_PALETTE) != 0) {
        xbin.palette = std::string(48, '\0');
        xbin.palette[3] = '\x3f';
    }
    xbin.cells = std::string(2 * std::size_t{width}, 'x');
    return testing::xbin_file(xbin);
}

constexpr std::uint8_t ICE_AND_NINE = 0x01 | 0x04;

struct layout_case {
    const char* name;
    std::string bytes;
    std::uint64_t width_option;  // -w; 0 for none
    screen_format format;
    std::uint64_t data_size;
    std::uint64_t width;
    bool ice;
    unsigned letter_width;
    const char* font_name;
};
// GoogleTest prints a case by its bytes otherwise, padding and all.
void PrintTo(const layout_case& c, std::ostream* os) { *os << c.name; }

const layout_case CASES[] = {
    {"bare_cells", screen(4000), 0, screen_format::image, 4000, 80, false, 8, ""},
    {"empty", "", 0, screen_format::image, 0, 80, false, 8, ""},
    // A BinaryText record says binary text: 160 cells a row when it gives
    // no width, as a .BIN.
    {"binary_text_record", with_record(screen(160), {5, 20, ICE_AND_NINE}), 0, screen_format::bin,
     160, 40, true, 9, "IBM VGA"},
    {"binary_text_record_of_no_width", with_record(screen(320), {5, 0}), 0, screen_format::bin, 320,
     160, false, 8, "IBM VGA"},
    {"whole_rows_of_80_only", with_record(screen(480), {5, 0}), 0, screen_format::bin, 480, 80,
     false, 8, "IBM VGA"},
    {"width_option_over_the_record", with_record(screen(160), {5, 20}), 132, screen_format::bin,
     160, 132, false, 8, "IBM VGA"},
    // Only a BinaryText record says how a screen image is shown
    // (Character with FileType 2, ANSiMation, is not read as ANSI art).
    {"record_of_another_kind", with_record(screen(160), {1, 2, ICE_AND_NINE, 40}), 0,
     screen_format::image, 160, 80, false, 8, ""},
    // A Character record of ANSi or ASCII says ANSI art, its width and its
    // letters; -w is over it.
    {"ansi_by_its_record", with_record(screen(160), {1, 1, ICE_AND_NINE, 40}), 0,
     screen_format::ansi, 160, 40, true, 9, "IBM VGA"},
    {"ascii_by_its_record_at_the_width_option", with_record(screen(160), {1, 0, 0, 40}), 7,
     screen_format::ascii, 160, 7, false, 8, "IBM VGA"},
    {"xbin", xbin(40, testing::XBIN_NON_BLINK), 0, screen_format::xbin, 91, 40, true, 8, ""},
    {"xbin_with_a_record", with_record(xbin(40, 0), {6, 0, 0, 40}), 0, screen_format::xbin, 91, 40,
     false, 8, ""},
    {"xbin_at_the_width_option", xbin(40, 0), 20, screen_format::xbin, 91, 20, false, 8, ""},
};

class described_screen : public ::testing::TestWithParam<layout_case> {};

TEST_P(described_screen, says_what_the_screen_is) {
    const layout_case& c = GetParam();
    screen_layout layout;
    ASSERT_EQ(describe_bytes(c.bytes, c.width_option, layout), STATUS_OK);
    EXPECT_EQ(layout.format(), c.format);
    ASSERT_TRUE(layout.data_size.has_value());
    EXPECT_EQ(*layout.data_size, c.data_size);
    EXPECT_EQ(layout.width, c.width);
    EXPECT_EQ(layout.ice, c.ice);
    EXPECT_EQ(layout.letter_width, c.letter_width);
    EXPECT_EQ(layout.font_name, c.font_name);
    EXPECT_EQ(layout.xbin.has_value(), c.format == screen_format::xbin);

    // A pipe's first bytes say as much but its size, which is found at its
    // end, with its record.
    input_file input;
    input.name = "-";
    const auto* bytes = reinterpret_cast<const unsigned char*>(c.bytes.data());
    screen_layout piped;
    bool ended = c.bytes.size() < formats::XBIN_HEADER_SIZE;
    ASSERT_EQ(describe_pipe(input, bytes, c.bytes.size(), ended, c.width_option, piped), STATUS_OK);
    // A record is at the pipe's end: only the start says XBin.
    EXPECT_EQ(piped.format(), c.format == screen_format::xbin ? c.format : screen_format::image);
    EXPECT_FALSE(piped.data_size.has_value());
    // A screen image's record is not read yet: -w, else 80.
    std::uint64_t unsaid = c.width_option != 0 ? c.width_option : DEFAULT_WIDTH;
    EXPECT_EQ(piped.width, c.format == screen_format::xbin ? c.width : unsaid);
}

TEST(screen_layout, reads_ansi_art_by_its_name_or_as_from_says) {
    const std::string bytes = "\x1b[31mABC";  // whole cells, as a screen image too
    const auto* at = reinterpret_cast<const unsigned char*>(bytes.data());
    const struct {
        const char* name;
        format_choice from;
        screen_format format;
    } cases[] = {{"art.ans", std::nullopt, screen_format::ansi},
                 {"ART.AnS", std::nullopt, screen_format::ansi},
                 {"art.ansi", std::nullopt, screen_format::image},
                 {"art.ans", screen_format::image, screen_format::image},
                 {"-", screen_format::ansi, screen_format::ansi}};
    for (const auto& c : cases) {
        screen_layout layout;
        ASSERT_EQ(describe_bytes(bytes, 0, layout, c.from, c.name), STATUS_OK) << c.name;
        input_file input;
        input.name = c.name;
        EXPECT_EQ(layout.format(), c.format) << c.name;
        screen_layout piped;
        ASSERT_EQ(describe_pipe(input, at, bytes.size(), true, 0, piped, c.from), STATUS_OK);
        EXPECT_EQ(piped.format(), c.from ? *c.from : c.format) << c.name;
    }
}

INSTANTIATE_TEST_SUITE_P(cases, described_screen, ::testing::ValuesIn(CASES),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(screen_layout, knows_an_amiga_font_by_its_name) {
    using glyphs::character_set;
    const struct {
        const char* font_name;
        character_set characters;
    } cases[] = {
        {"Amiga Topaz 1", character_set::latin1},
        {"Amiga Topaz 2+", character_set::latin1},
        {"Amiga P0T-NOoDLE", character_set::latin1},
        {"Amiga mOsOul", character_set::latin1},
        {"Amiga ", character_set::latin1},
        {"Amiga", character_set::cp437},
        {"AmigaTopaz", character_set::cp437},
        {"amiga topaz 1", character_set::cp437},
        {" Amiga Topaz 1", character_set::cp437},
        {"IBM VGA", character_set::cp437},
        {"", character_set::cp437},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(character_set_of_font(c.font_name), c.characters) << c.font_name;
    }
}

// A record that says the letters (BinaryText for a screen image, Character
// for ANSI art) says the font and so the character set; any other is not
// read for them.
TEST(screen_layout, takes_the_character_set_from_a_record_of_letters) {
    using glyphs::character_set;
    const struct {
        const char* name;
        record_says says;
        character_set characters;
    } cases[] = {
        {"binary_text", {5, 40}, character_set::latin1},
        {"ansi", {1, 1, 0, 80}, character_set::latin1},
        {"ansimation", {1, 2, 0, 80}, character_set::cp437},
        {"bitmap", {2, 0}, character_set::cp437},
    };
    for (const auto& c : cases) {
        testing::sauce_fields record;
        record.file_size = 160;
        record.data_type = c.says.data_type;
        record.file_type = c.says.file_type;
        record.tinfo1 = c.says.tinfo1;
        record.font_name = "Amiga Topaz 1";
        screen_layout layout;
        ASSERT_EQ(describe_bytes(screen(160) + testing::sauce_tail(record), 0, layout), STATUS_OK)
            << c.name;
        EXPECT_EQ(layout.characters, c.characters) << c.name;
    }
    screen_layout bare;
    ASSERT_EQ(describe_bytes(screen(160), 0, bare), STATUS_OK);
    EXPECT_EQ(bare.characters, character_set::cp437);
}

TEST(screen_layout, takes_an_xbin_palette_from_the_first_bytes) {
    std::string bytes = xbin(4, testing::XBIN_PALETTE);
    screen_layout layout;
    ASSERT_EQ(describe_bytes(bytes, 0, layout), STATUS_OK);
    ASSERT_TRUE(layout.palette.has_value());
    EXPECT_EQ((*layout.palette)[1].red, 255);
    EXPECT_EQ((*layout.palette)[1].green, 0);
    EXPECT_EQ((*layout.palette)[0].red, 0);
    EXPECT_FALSE(layout.font.has_value());
}

TEST(screen_layout, refuses_what_is_not_a_screen) {
    struct refusal {
        const char* name;
        std::string bytes;
    } const cases[] = {
        {"an odd size", screen(3)},
        {"an odd size before a record", with_record(screen(161), {5, 20})},
        {"an XBin header cut short", xbin(1, 0).substr(0, 6)},
        {"an XBin width of 0", xbin(0, 0)},
    };
    for (const refusal& c : cases) {
        screen_layout layout;
        EXPECT_EQ(describe_bytes(c.bytes, 0, layout), STATUS_FAILED) << c.name;
    }
}

TEST(screen_layout, takes_the_width_a_record_says) {
    formats::sauce_record record;
    record.data_type = formats::SAUCE_DATA_BINARY_TEXT;
    record.file_type = 66;
    EXPECT_EQ(record_width(record), 132u);
    record.data_type = formats::SAUCE_DATA_XBIN;
    record.tinfo1 = 1000;
    EXPECT_EQ(record_width(record), 1000u);
    record.data_type = formats::SAUCE_DATA_CHARACTER;  // ANSI art's TInfo1
    EXPECT_EQ(record_width(record), 1000u);
    record.data_type = 2;  // a bitmap's TInfo1 is pixels
    EXPECT_EQ(record_width(record), 0u);
}

}  // namespace
}  // namespace txtcel::scrtool
