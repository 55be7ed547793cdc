// The readers of the formats' cells, one a kind of reading, for the table
// of formats to make (see format_reader in screen_source.h).
#pragma once

#include <memory>

namespace txtcel::scrtool {

class format_reader;

// --- Interface ---

// Bare cells, streamed: a regular file's up to its record, a pipe's with
// its last bytes held back until its end, which may be a record.
std::unique_ptr<format_reader> make_image_reader();

// An XBin file's cells, decoded as they are read, after its palette and
// font, which it puts in the layout.
std::unique_ptr<format_reader> make_xbin_reader();

// ANSI art, drawn whole on a canvas at the start, whose cells are then
// delivered at once.
std::unique_ptr<format_reader> make_canvas_reader();

// An ArtWorx file's cells, read as they are, after its palette and font,
// which it puts in the layout.
std::unique_ptr<format_reader> make_adf_reader();

// An iCE Draw file's cells, decoded as they are read, once its font and
// palette at its end are in the layout and its cells counted.
std::unique_ptr<format_reader> make_idf_reader();

}  // namespace txtcel::scrtool
