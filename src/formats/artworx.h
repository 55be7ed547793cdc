// ArtWorx files: a version byte, a palette of 64 colours (3 bytes each, 6
// bits a channel) of which 16 are used, a font of 256 glyphs 8 x 16, then
// the cells, 2 bytes each, 80 a row. Everything here works on bytes in
// memory; nothing reads a file or prints.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "formats/colours.h"

namespace txtcel::formats {

constexpr std::size_t ADF_PALETTE_AT = 1;  // after the version byte
constexpr std::size_t ADF_PALETTE_SIZE = 192;
constexpr std::size_t ADF_FONT_AT = ADF_PALETTE_AT + ADF_PALETTE_SIZE;
constexpr unsigned ADF_FONT_HEIGHT = 16;
constexpr std::size_t ADF_FONT_SIZE = std::size_t{ADF_FONT_HEIGHT} * 256;
constexpr std::size_t ADF_CELLS_AT = ADF_FONT_AT + ADF_FONT_SIZE;
constexpr unsigned ADF_WIDTH = 80;

// The palette's entries that colours 0 to 15 take: those the EGA's
// registers hold for the text colours.
constexpr unsigned ADF_COLOUR_ENTRIES[16] = {0,  1,  2,  3,  4,  5,  20, 7,
                                             56, 57, 58, 59, 60, 61, 62, 63};

// --- Interface ---

// The 16 colours of the ADF_PALETTE_SIZE bytes at `palette`, each
// channel's 6 bits spread over 8 as an XBin palette's are.
std::array<rgb, 16> adf_palette_colours(const unsigned char* palette);

// Checks that data of `size` bytes (a file less any SAUCE record) holds the
// version byte, the palette, the font and whole cells. Returns the empty
// string when it does, else what is wrong, naming the part.
std::string check_adf_size(std::uint64_t size);

}  // namespace txtcel::formats
