// The bytes and sizes that the screen image and DOS text are made of.
#pragma once

#include <cstdint>

namespace txtcel {

// A display row holds 80 cells; a cell is a character byte and an attribute.
constexpr std::uint64_t ROW_CELLS = 80;
constexpr std::int16_t DEFAULT_ATTRIBUTE = 7;  // light grey on black
constexpr unsigned char BLANK_CHAR = 0x20;

constexpr unsigned char LINE_FEED = 0x0A;
constexpr unsigned char CARRIAGE_RETURN = 0x0D;
constexpr unsigned char END_MARKER = 0x1A;

}  // namespace txtcel
