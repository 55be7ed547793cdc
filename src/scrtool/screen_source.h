// Reading a screen for show, text and xbin --extract: whole cells,
// streamed, as its layout (screen_layout.h) says. A SAUCE record is
// honoured and never shown as cells, and an XBin file is decoded,
// compressed or not.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "conversion/byte_buffer.h"
#include "formats/xbin.h"
#include "scrtool/ansi_canvas.h"
#include "scrtool/screen_layout.h"
#include "scrtool/streams.h"

namespace txtcel::scrtool {

struct screen_source {
    input_file* input = nullptr;
    // What the screen is. The record is the one found on a regular file
    // before reading; a pipe's is found only at its end, and then only
    // keeps it out of the cells.
    screen_layout layout;

    byte_buffer buffer;
    std::size_t capacity = 0;
    // Bytes at the buffer's start that the last call delivered, to be
    // dropped by the next, and bytes after them still held back (a pipe's
    // possible record, a cell cut by a read).
    std::size_t delivered = 0;
    std::size_t held = 0;
    std::uint64_t read_so_far = 0;  // bytes read from the input
    // A regular file: the bytes of cells still to read, which stop before
    // its record.
    std::uint64_t cells_left = 0;
    std::optional<formats::xbin_decoder> xbin;  // an XBin file's
    byte_buffer cells;                          // an XBin file's decoded cells
    ansi_canvas canvas;                         // ANSI art's, drawn whole at the start
    bool at_end = false;
    int status = 0;  // STATUS_FAILED once something failed, having said what
};

// --- Interface ---

// Starts reading the screen in `input`, at `width` cells a row (0: the
// record's or the XBin file's width, else the default), in the format
// `from` chose or else the one found, described by screen_layout. A
// screen image whose size is not a whole number of cells is refused, for a
// regular file at once. ANSI art is drawn whole here (a pipe spooled
// first), its warnings said once, and layout.width and layout.ice are then
// its canvas's. Returns STATUS_OK, or STATUS_FAILED after saying why.
int start_screen_source(input_file& input, std::uint64_t width, screen_source& source,
                        format_choice from = std::nullopt);

// What show and text begin with: opens the input named `input_name`, starts
// reading its screen at `width` as `from` says and opens the output named
// `output_name`. Returns STATUS_OK, or the failure's status after saying why,
// with the input closed.
int open_screen_run(const std::string& input_name, std::uint64_t width,
                    const std::string& output_name, input_file& input, screen_source& source,
                    output_file& output, format_choice from = std::nullopt);

// Sets `cells` and `count` to the next whole cells (count > 0). Returns
// false at the end, or after a failure, which source.status then tells.
bool next_cells(screen_source& source, const unsigned char*& cells, std::size_t& count);

}  // namespace txtcel::scrtool
