/*
 * Checks how an ArtWorx file's palette and length are read. The first test builds a raw palette in
 * a string, has adf_palette_colours scale it to 8-bit channels and compares each colour with the
 * same arithmetic done here. The second gives bare lengths to check_adf_size, where an empty
 * string means the length is accepted, then ties the shared file builder to ADF_CELLS_AT.
 */
#include "formats/artworx.h"

#include <gtest/gtest.h>

#include <string>

#include "adf_idf_bytes.h"

namespace txtcel::formats {
namespace {

// Colours 0-15 are the palette's entries 0-5, 20, 7 and 56-63; the others
// are not used.
TEST(adf_palette_colours, takes_the_entries_of_the_text_colours) {
    // The fill of 63 scales to 255, so a colour taken from a wrong entry shows up as blue 255
    // where 0 is expected.
    std::string palette(ADF_PALETTE_SIZE, '\x3f');
    const unsigned entries[16] = {0, 1, 2, 3, 4, 5, 20, 7, 56, 57, 58, 59, 60, 61, 62, 63};
    for (unsigned colour = 0; colour < 16; ++colour) {
        palette[std::size_t{3} * entries[colour]] = static_cast<char>(colour);
        palette[std::size_t{3} * entries[colour] + 1] = static_cast<char>(colour * 4);
        palette[std::size_t{3} * entries[colour] + 2] = '\0';
    }
    const auto colours =
        adf_palette_colours(reinterpret_cast<const unsigned char*>(palette.data()));
    for (unsigned colour = 0; colour < 16; ++colour) {
        SCOPED_TRACE(colour);
        EXPECT_EQ(colours[colour].red, static_cast<int>(colour * 255 / 63));
        EXPECT_EQ(colours[colour].green, static_cast<int>(colour * 4 * 255 / 63));
        EXPECT_EQ(colours[colour].blue, 0);
    }
    // 6 bits a channel: the top two bits of a byte mean nothing.
    palette[0] = '\xff';
    // 0xff keeps its low six bits, 63, which gives 255; scaled whole it would come to 1032.
    EXPECT_EQ(adf_palette_colours(reinterpret_cast<const unsigned char*>(palette.data()))[0].red,
              255);
}

TEST(check_adf_size, names_the_part_a_file_ends_in) {
    // Cells start at 1 + 192 + 4096 = 4289, so a size of 100 ends 99 bytes into the palette.
    const struct {
        std::uint64_t size;
        const char* error;
    } cases[] = {
        {0, "ArtWorx version byte is missing: the file is empty"},
        {1, "ArtWorx palette is cut short: the file ends 0 bytes into its 192"},
        {100, "ArtWorx palette is cut short: the file ends 99 bytes into its 192"},
        {193, "ArtWorx font is cut short: the file ends 0 bytes into its 4096"},
        {4288, "ArtWorx font is cut short: the file ends 4095 bytes into its 4096"},
        {4289, ""},  // no cells: nothing to draw, but not corrupt
        {4290, "ArtWorx cells are cut short: 1 bytes is not a whole number of 2-byte cells"},
        {4291, ""},
        {4289 + 2 * 80 * 3 + 2 * 7, ""},  // a partial last row
    };
    for (const auto& c : cases) {
        EXPECT_EQ(check_adf_size(c.size), c.error) << c.size;
    }
    EXPECT_EQ(testing::adf_file("").size(), ADF_CELLS_AT);
}

}  // namespace
}  // namespace txtcel::formats
