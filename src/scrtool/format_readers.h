// The readers of the formats' cells, one a kind of reading, for the table
// of formats to make (see format_reader in screen_source.h).
#pragma once

#include <memory>

namespace txtcel::scrtool {

class format_reader;
struct screen_source;

// --- Interface ---

// What a reader of cells from a regular file does for again(): it starts
// again from the file's start, as laid out already. Returns false for a
// pipe, which cannot be read again.
bool start_again(screen_source& source, format_reader& reader);

// Bare cells, streamed: a regular file's up to its record, a pipe's with
// its last bytes held back until its end, which may be a record.
std::unique_ptr<format_reader> make_image_reader();

// An XBin file's cells, decoded as they are read, after its palette and
// font, which it puts in the layout.
std::unique_ptr<format_reader> make_xbin_reader();

// ANSI art, drawn whole on a canvas at the start, whose cells are then
// delivered at once.
std::unique_ptr<format_reader> make_canvas_reader();

// A TundraDraw file, drawn whole on a canvas at the start, its colours
// kept as a palette where they can be.
std::unique_ptr<format_reader> make_tundra_reader();

// Text with a bulletin board's colour codes (colour_codes.h), drawn on a
// canvas as ANSI art is: PCBoard's @X codes, pipe codes, Ctrl-A codes.
std::unique_ptr<format_reader> make_pcboard_reader();
std::unique_ptr<format_reader> make_pipe_reader();
std::unique_ptr<format_reader> make_ctrl_a_reader();

// An ArtWorx file's cells, read as they are, after its palette and font,
// which it puts in the layout.
std::unique_ptr<format_reader> make_adf_reader();

// An iCE Draw file's cells, decoded as they are read, once its font and
// palette at its end are in the layout and its cells counted.
std::unique_ptr<format_reader> make_idf_reader();

// Avatar files, drawn on the ANSI canvas as ANSI art is, through their own
// codes.
std::unique_ptr<format_reader> make_avatar_reader();

}  // namespace txtcel::scrtool
