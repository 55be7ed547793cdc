// The most a picture may be, as the drawing library draws it and libpng
// reads it back, the heights of its cells, and the library's fonts by the
// names --font gives them and a SAUCE record gives them: what an output of
// pictures refuses before anything is drawn, and what it is drawn in.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "scrtool/screen_layout.h"

namespace txtcel::scrtool {

// libpng reads no picture taller than a million pixels, so none is made:
// 62,500 rows of the 16-pixel VGA font.
constexpr std::uint64_t MAX_PICTURE_HEIGHT = 1000000;
// The library builds the whole picture in memory, so its area is bounded:
// 640 million pixels, some 700 MB, as many as the tallest picture of 80
// columns of 8-pixel letters.
constexpr std::uint64_t MAX_PICTURE_PIXELS = 640000000;
// The library draws no row of more than 4096 cells, headerless or XBin
// ("Value out of allowed range"), whatever the width of its letters.
constexpr std::uint64_t MAX_PICTURE_WIDTH = 4096;
constexpr unsigned VGA_CELL_HEIGHT = 16;
constexpr unsigned HALF_CELL_HEIGHT = 8;  // the 80x50 font's

// What a picture is made of: rows of cells, each cell letter_width by
// cell_height pixels.
struct picture_shape {
    std::uint64_t width = DEFAULT_WIDTH;
    std::uint64_t rows = 0;
    unsigned letter_width = NARROW_LETTER;
    unsigned cell_height = VGA_CELL_HEIGHT;

    std::uint64_t pixels() const { return width * letter_width * rows * cell_height; }
};

// --- Interface ---

// The height of a cell in one of the library's fonts.
unsigned cell_height_of(std::uint8_t font);

// Refuses a picture the library cannot draw (too wide), libpng could not
// read back (too tall) or too large to be built in memory. A width given
// by -w is a usage error; one the file gives is the file's failure.
// Returns STATUS_OK, else the status, having said why.
int check_shape(const std::string& name, const picture_shape& shape, bool width_given);

// The library's font that --font names `name` (empty: the VGA font).
// Returns STATUS_OK, else STATUS_USAGE, having listed the fonts.
int choose_font(const std::string& name, std::uint8_t& font);

// The names --font takes, in a list for a message.
std::string font_names();

// The library's font that a SAUCE record's font name (TInfoS) says, by the
// names SAUCE gives the fonts: the VGA font for none, else the font of that
// name where the library has it, else nullopt.
std::optional<std::uint8_t> record_font(std::string_view font_name);

}  // namespace txtcel::scrtool
