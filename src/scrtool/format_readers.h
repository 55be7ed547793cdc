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

// Avatar files, drawn on the ANSI canvas as ANSI art is, through their own
// codes.
std::unique_ptr<format_reader> make_avatar_reader();

}  // namespace txtcel::scrtool
