// Builds ArtWorx and iCE Draw files byte by byte, from the layouts of the
// formats alone, for the tests of their readers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "format_bytes.h"

namespace txtcel::testing {

// A font of 256 glyphs 8 x 16 that differ from each other and from any
// font a renderer has built in: bytes of a fixed pseudo-random sequence.
inline std::string made_up_font(unsigned seed = 1) {
    std::string font;
    std::uint32_t state = 2463534242u + seed;
    for (std::size_t i = 0; i < 4096; ++i) {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        font += static_cast<char>(state & 0xFF);
    }
    return font;
}

// A palette of `entries` colours, 3 bytes each of 6 bits, every entry
// different from the next.
inline std::string made_up_palette(std::size_t entries) {
    std::string palette;
    for (std::size_t i = 0; i < entries; ++i) {
        palette += static_cast<char>((i * 5 + 3) % 64);
        palette += static_cast<char>((i * 11 + 20) % 64);
        palette += static_cast<char>((i * 17 + 41) % 64);
    }
    return palette;
}

// An ArtWorx file: the version byte, a 64-colour palette, the font, then
// `cells`.
inline std::string adf_file(const std::string& cells,
                            const std::string& palette = made_up_palette(64),
                            const std::string& font = made_up_font()) {
    return std::string(1, '\x01') + palette + font + cells;
}

// An iCE Draw header for rows of `width` cells and `rows` rows, of the
// version "1.4" or "1.3".
inline std::string idf_header(std::uint16_t width, std::uint16_t rows,
                              const char* version = "1.4") {
    return "\x04" + std::string(version) + detail::little_endian(0, 2) +
           detail::little_endian(0, 2) + detail::little_endian(width - 1u, 2) +
           detail::little_endian(rows - 1u, 2);
}

// A run: `count` copies of the cell `character`, `attribute`.
inline std::string idf_run(std::uint16_t count, unsigned char character, unsigned char attribute) {
    return std::string("\x01\x00", 2) + detail::little_endian(count, 2) +
           static_cast<char>(character) + static_cast<char>(attribute);
}

// An iCE Draw file: the header, the coded `cells`, the font and a palette.
inline std::string idf_file(std::uint16_t width, std::uint16_t rows, const std::string& cells,
                            const std::string& palette = made_up_palette(16),
                            const std::string& font = made_up_font()) {
    return idf_header(width, rows) + cells + font + palette;
}

// Cells of every character but 1 (the run marker's) and every attribute,
// `count` of them.
inline std::string plain_cells(std::size_t count, unsigned step = 7) {
    std::string cells;
    for (std::size_t i = 0; i < count; ++i) {
        unsigned char character = static_cast<unsigned char>(i % 256);
        if (character == 1) character = 2;
        cells += static_cast<char>(character);
        cells += static_cast<char>(i * step % 256);
    }
    return cells;
}

}  // namespace txtcel::testing
