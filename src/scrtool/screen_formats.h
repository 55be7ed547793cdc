// The formats a screen comes in.
#pragma once

#include <optional>

namespace txtcel::scrtool {

// The kinds of input a screen comes in. A new kind is one more name here,
// a rule for it in find_format and a case in describe's switch (see
// screen_layout.cc), and a reader of its data for screen_source.
enum class screen_format {
    image,  // a screen image: bare cells, 2 bytes each, a row after another
    xbin,   // an XBin file: a header, its palette and font, the cells
    ansi,   // ANSI art: text with escape sequences, drawn on a canvas
};

// What --from chose: a format, or none to find it from the input.
using format_choice = std::optional<screen_format>;

}  // namespace txtcel::scrtool
