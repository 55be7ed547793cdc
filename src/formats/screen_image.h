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

}  // namespace txtcel
