// A picture drawn by the drawing library and written as a PNG file: what
// the library is given, what it drew, and the writing of it to an output.
// The drawing says nothing and touches no file, so that it may run on any
// thread; what the library said is kept with the picture, and said when it
// is written.
#pragma once

#include <ansilove.h>

#include <cstddef>
#include <cstdint>

#include "conversion/byte_buffer.h"
#include "scrtool/drawing_library.h"
#include "scrtool/screen_layout.h"
#include "scrtool/streams.h"

namespace txtcel::scrtool {

// What the library is given: a headerless image of whole rows, or an
// uncompressed XBin file whose every cell has been checked, and how to
// draw it.
struct drawing {
    byte_buffer image;
    std::size_t size = 0;
    bool xbin = false;
    std::uint64_t width = DEFAULT_WIDTH;
    std::uint8_t font = ANSILOVE_FONT_CP437;
    // WIDE_LETTER draws the ninth column of the line-drawing characters.
    std::uint8_t letter_width = NARROW_LETTER;
    std::uint64_t pixels = 0;
    // Set when it could not be made for want of memory.
    bool memory_short = false;
};

// A picture the library drew, or its failure.
struct rendered {
    ansilove_ctx context{};
    bool begun = false;  // ansilove_init succeeded: ansilove_clean is owed
    int drawn = -1;      // the drawing's result, 0 when it was drawn
    library_chatter chatter;
    // Set by deliver when the picture, or the buffer it is written
    // through, could not be had for want of memory.
    bool memory_short = false;
};

// --- Interface ---

// Has the library draw the picture, saying nothing and writing nothing.
void render(const drawing& picture, rendered& out);

// Frees what the library holds of a picture.
void discard(rendered& picture);

// Whether the drawing failed for want of memory, which drawing it alone
// may mend. A picture that the library drew but GD could not encode has
// gone the same way: the sizes it is given are checked, memory is all it
// can lack.
bool short_of_memory(const rendered& picture);

// Writes the drawn picture to `output`, or says why there is none, and
// frees it. Returns the exit status.
int deliver(rendered& picture, const input_file& input, output_file& output);

// Draws the picture and writes it to `output`. Returns the exit status,
// having said what failed.
int draw(const drawing& picture, const input_file& input, output_file& output);

}  // namespace txtcel::scrtool
