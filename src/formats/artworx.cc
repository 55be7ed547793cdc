/*
 * Picks an ArtWorx file's 16 text colours out of its larger palette, and names the first part that
 * a file's size leaves incomplete. The size check goes first, as the palette is read without one.
 */
#include "formats/artworx.h"

#include "formats/xbin.h"

namespace txtcel::formats {
namespace {

std::string number(std::uint64_t value) { return std::to_string(value); }

}  // namespace

std::array<rgb, 16> adf_palette_colours(const unsigned char* palette) {
    unsigned char used[XBIN_PALETTE_SIZE];
    for (std::size_t colour = 0; colour < 16; ++colour) {
        for (std::size_t channel = 0; channel < 3; ++channel) {
            // Colour 6 takes entry 20, so bytes 60 to 62 of the palette become bytes 18 to 20 of
            // `used`.
            used[3 * colour + channel] =
                palette[std::size_t{3} * ADF_COLOUR_ENTRIES[colour] + channel];
        }
    }
    return xbin_palette_colours(used);
}

std::string check_adf_size(std::uint64_t size) {
    if (size == 0) return "ArtWorx version byte is missing: the file is empty";
    if (size < ADF_FONT_AT) {
        return "ArtWorx palette is cut short: the file ends " + number(size - ADF_PALETTE_AT) +
               " bytes into its " + number(ADF_PALETTE_SIZE);
    }
    if (size < ADF_CELLS_AT) {
        return "ArtWorx font is cut short: the file ends " + number(size - ADF_FONT_AT) +
               " bytes into its " + number(ADF_FONT_SIZE);
    }
    // A size of 4289, no cells at all, passes, and so does a last row of fewer than 80.
    if ((size - ADF_CELLS_AT) % 2 != 0) {
        return "ArtWorx cells are cut short: " + number(size - ADF_CELLS_AT) +
               " bytes is not a whole number of 2-byte cells";
    }
    return {};
}

}  // namespace txtcel::formats
