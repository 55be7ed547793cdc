// An ANSI file read onto a canvas of screen cells, for every subcommand
// that takes ANSI art: its SAUCE record honoured (the width, the height, the
// iCE flag) and kept out of the drawing, and what the reader skipped or
// changed said in warnings.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "formats/ansi_reader.h"
#include "formats/colour_codes.h"
#include "formats/sauce.h"
#include "scrtool/streams.h"

namespace txtcel::scrtool {

struct ansi_canvas {
    std::vector<unsigned char> cells;  // rows x width cells, character and attribute
    std::uint64_t width = 0;
    std::uint64_t rows = 0;
    bool ice = false;
    formats::sauce_reading record;  // the file's own
    // Set when the reading failed for want of memory for the canvas.
    bool short_of_memory = false;
};

// The most a canvas may hold, and what the messages call it when it is
// refused for them ("an ANSI canvas holds at most ...").
struct canvas_limits {
    formats::ansi_limits most;
    const char* holder = "an ANSI canvas";
};

// The codes of a format of text other than ANSI drawn on the canvas: made
// for each reading on its reader, it takes the file's bytes, acts on its
// own codes and gives the rest to the reader.
class canvas_codes {
  public:
    virtual ~canvas_codes() = default;
    // Reads the next `size` bytes. Returns false once the reader has
    // stopped.
    virtual bool read(const unsigned char* data, std::size_t size) = 0;
    // Whether they are read in text of -e's encoding (UTF-8 decoded first,
    // each character given to read_glyph); else code page 437 whatever -e
    // says.
    virtual bool takes_utf8() const { return false; }
    // Reads one character decoded from UTF-8 text, drawn as its glyph
    // `byte`. Returns false once the reader has stopped.
    virtual bool read_glyph(unsigned char /*byte*/) { return true; }
    // Says that the data has ended, before the reader's finish().
    virtual void finish() = 0;
};
using canvas_codes_maker = std::unique_ptr<canvas_codes> (*)(formats::ansi_reader& reader);

class format_reader;

// --- Interface ---

// Reads the ANSI file in `input`, a regular file (spool a pipe first), onto
// a canvas `width` cells wide (0: the record's TInfo1, else 80), bit 7 a
// bright background when `ice` is set or the file says so, its text code
// page 437 or UTF-8. Returns STATUS_OK, or STATUS_FAILED after saying why:
// a failed read, a corrupt record, a canvas past `limits` (a record's
// height past them is refused before the data is read), or UTF-8 that has
// no glyph (listed as scrtool make lists it).
// With `codes`, the bytes go through the codes it makes, as they are (code
// page 437 whatever `text_encoding` says), and not to the reader directly.
int read_ansi_canvas(input_file& input, std::uint64_t width, bool ice, encoding text_encoding,
                     ansi_canvas& canvas, const canvas_limits& limits = {},
                     canvas_codes_maker codes = nullptr);

// A reader of the cells of text drawn on a canvas through the codes that
// `codes` makes, as make_canvas_reader's are drawn.
std::unique_ptr<format_reader> make_canvas_reader_with(canvas_codes_maker codes);

}  // namespace txtcel::scrtool
