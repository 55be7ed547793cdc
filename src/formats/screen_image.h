// The screen image: PC text-mode display memory as a file, with no header.
// A cell is two bytes, the character and then its attribute, and a display
// row holds 80 cells. Every layer that makes, reads or draws screens takes
// these values from here.
#pragma once

#include <cstdint>

namespace txtcel {

constexpr std::uint64_t ROW_CELLS = 80;
constexpr std::int16_t DEFAULT_ATTRIBUTE = 7;  // light grey on black
constexpr unsigned char BLANK_CHAR = 0x20;
// Bit 7 of an attribute: blink, or with iCE colours a bright background.
constexpr unsigned char HIGH_BIT = 0x80;

// Fills cells `from` to `to` (2 bytes each, `from` 1 or more) with blanks
// in the attribute of the cell before them: how a last row that is not
// full is filled out.
inline void fill_out_row(unsigned char* cells, std::uint64_t from, std::uint64_t to) {
    const unsigned char attribute = cells[2 * from - 1];
    for (std::uint64_t cell = from; cell < to; ++cell) {
        cells[2 * cell] = BLANK_CHAR;
        cells[2 * cell + 1] = attribute;
    }
}

}  // namespace txtcel
