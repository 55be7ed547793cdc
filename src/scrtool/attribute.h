// The attribute of `scrtool make -a`: a number 0..255, decimal or 0x hex,
// or colour names FG/BG, or FG alone on black.
#pragma once

#include <optional>
#include <string_view>

namespace txtcel::scrtool {

// The 16 colours in the order of their numbers, as they are written.
extern const char* const COLOUR_NAMES[16];

// --- Interface ---

// Returns the attribute byte `text` names, or nothing when it names none.
// Names are read in any case, "gray" for "grey"; a background from the
// bright eight sets bit 7, which shows as blink or, in iCE mode, as that
// bright background.
std::optional<unsigned char> parse_attribute(std::string_view text);

}  // namespace txtcel::scrtool
