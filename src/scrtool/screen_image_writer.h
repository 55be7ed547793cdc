// The cells of any screen written as a screen image, for scrtool bin and
// for xbin --extract, its form for XBin files.
#pragma once

#include <string>

#include "scrtool/screen_source.h"

namespace txtcel::scrtool {

// --- Interface ---

// Writes the cells of `source`, started, to the output named
// `output_name`: with the record the file had, now a BinaryText one, or a
// record made where its width (not 80) or its iCE colours would be lost
// otherwise, unless `no_sauce`; a palette or a font is said not to be kept.
// Returns the exit status, having said what failed.
int write_screen_image(screen_source& source, bool no_sauce, const std::string& output_name);

}  // namespace txtcel::scrtool
