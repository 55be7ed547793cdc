// XBin files: an 11-byte header ("XBIN", 0x1A, width and height in cells,
// font height, flags), then an optional palette, an optional font and the
// cells, plain or run-length coded. Integers are little-endian. Everything
// here works on bytes in memory; nothing reads a file or prints.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "formats/colours.h"

namespace txtcel::formats {

constexpr std::size_t XBIN_HEADER_SIZE = 11;
constexpr std::size_t XBIN_ID_SIZE = 5;        // "XBIN" and 0x1A
constexpr std::size_t XBIN_PALETTE_SIZE = 48;  // 16 colours of 3 bytes, 6 bits each
constexpr unsigned XBIN_MAX_FONT_HEIGHT = 32;
constexpr unsigned XBIN_WRITTEN_FONT_HEIGHT = 16;  // the VGA font's, which the writer records
// Where the header keeps its fields, from the start of the file.
constexpr std::size_t XBIN_WIDTH_AT = 5;
constexpr std::size_t XBIN_HEIGHT_AT = 7;
constexpr std::size_t XBIN_FONT_HEIGHT_AT = 9;
constexpr std::size_t XBIN_FLAGS_AT = 10;
// The header holds the width and the height in 16 bits each.
constexpr std::uint64_t XBIN_MAX_WIDTH = 65535;
constexpr std::uint64_t XBIN_MAX_ROWS = 65535;

constexpr std::uint8_t XBIN_FLAG_PALETTE = 0x01;
constexpr std::uint8_t XBIN_FLAG_FONT = 0x02;
constexpr std::uint8_t XBIN_FLAG_COMPRESSED = 0x04;
constexpr std::uint8_t XBIN_FLAG_NON_BLINK = 0x08;  // bright backgrounds (iCE colours)
constexpr std::uint8_t XBIN_FLAG_512_CHARACTERS = 0x10;

// The longest run of the run-length coding, in cells.
constexpr std::size_t XBIN_MAX_RUN = 64;

// A parsed header, with where each part of the file starts. The offsets
// count from the start of the file. Flag bits 5 to 7 are kept in `flags`
// and mean nothing.
struct xbin_header {
    std::uint16_t width = 0;
    std::uint16_t height = 0;
    std::uint8_t font_height = 0;
    std::uint8_t flags = 0;
    std::uint64_t palette_offset = 0;  // with palette_size 0 when there is none
    std::uint64_t palette_size = 0;
    std::uint64_t font_offset = 0;  // with font_size 0 when there is none
    std::uint64_t font_size = 0;    // font height x 256, or x 512 with 512 characters
    std::uint64_t cells_offset = 0;

    bool has_palette() const { return (flags & XBIN_FLAG_PALETTE) != 0; }
    bool has_font() const { return (flags & XBIN_FLAG_FONT) != 0; }
    bool compressed() const { return (flags & XBIN_FLAG_COMPRESSED) != 0; }
    bool non_blink() const { return (flags & XBIN_FLAG_NON_BLINK) != 0; }
    bool has_512_characters() const { return (flags & XBIN_FLAG_512_CHARACTERS) != 0; }
    std::uint64_t cell_count() const { return std::uint64_t{width} * height; }
};

// --- Interface ---

// Returns true when `data` starts with the XBin ID, "XBIN" and 0x1A. A file
// with the ID is XBin even when the rest of its header is corrupt.
bool is_xbin(const unsigned char* data, std::size_t size);

// Reads the header from `data`, the first `size` bytes of a file whose
// XBin part (the whole file less any SAUCE record after it) is `file_size`
// bytes; only the header's 11 bytes are read from `data`. Returns false and
// sets `error`, naming the field, when the ID is missing, the header is cut
// short, the width or the height is 0, the file has a font whose height is 0
// or over 32, or the palette or the font runs past `file_size`. Whether the
// cells fit is for xbin_decoder to find.
bool parse_xbin_header(const unsigned char* data, std::size_t size, std::uint64_t file_size,
                       xbin_header& header, std::string& error);

// The 16 colours of a palette of XBIN_PALETTE_SIZE bytes at `palette`,
// each channel's 6 bits spread over 8.
std::array<rgb, 16> xbin_palette_colours(const unsigned char* palette);

// The header the writer gives an image: font height 16, no palette and no
// font, and the non-blink and compression flags as asked. The width and
// the height must not be 0, which no reader accepts.
std::array<unsigned char, XBIN_HEADER_SIZE> xbin_header_bytes(std::uint16_t width,
                                                              std::uint16_t height, bool non_blink,
                                                              bool compressed);

// The most bytes compress_xbin_row writes for a row of `width` cells: the
// row as plain runs of 64 cells, with their count bytes.
constexpr std::size_t xbin_row_bound(std::size_t width) {
    return 2 * width + (width + XBIN_MAX_RUN - 1) / XBIN_MAX_RUN;
}

// Writes to `out` (at least xbin_row_bound(width) bytes) a run-length
// coding of the row of `width` cells (2 x width bytes) at `cells`, with no
// run crossing the row's end. Returns the bytes written: the fewest of
// any coding of the row whose runs end within it, never more than the
// bound. All of `out` up to the bound may be written, whatever the size
// returned.
std::size_t compress_xbin_row(const unsigned char* cells, std::size_t width, unsigned char* out);

// What one call of xbin_decoder::decode did.
struct xbin_progress {
    std::size_t consumed = 0;  // input bytes used
    std::size_t produced = 0;  // output bytes written, always whole cells
};

// Decodes the cells of an image of width x height, plain or run-length
// coded, from bytes fed in pieces of any size: a run, its count byte and a
// cell may each straddle pieces. The cells come out in order, 2 bytes each,
// into buffers of the caller's. Runs may cross the ends of rows, as readers
// accept, but never the end of the last row. Bytes after the last cell are
// left unconsumed and are no error: a SAUCE record may follow.
class xbin_decoder {
  public:
    xbin_decoder(std::uint16_t width, std::uint16_t height, bool compressed);
    explicit xbin_decoder(const xbin_header& header)
        : xbin_decoder(header.width, header.height, header.compressed()) {}

    // Decodes from `in` into `out` until the input is used up, `out` has no
    // room for another cell, the last cell is out or the data is found
    // corrupt. Only whole cells are written, so an odd last byte of `out`
    // stays unused. With room for a cell, a call consumes or produces
    // something unless the input is empty, the image is complete or the
    // decoder has failed. After a failure it does nothing.
    xbin_progress decode(const unsigned char* in, std::size_t in_size, unsigned char* out,
                         std::size_t out_size);

    // Says that no more input comes. Returns true when every cell is out;
    // otherwise fails, with a message for the data ending inside a run or
    // too early for the height, and returns false.
    bool finish();

    bool complete() const { return cells_done_ == cell_count_; }
    bool failed() const { return !error_.empty(); }
    // What is wrong with the data, naming the field; empty until it fails.
    const std::string& error() const { return error_; }
    std::uint64_t cells_done() const { return cells_done_; }

  private:
    std::uint16_t width_;
    std::uint16_t height_;
    bool compressed_;
    std::uint64_t cell_count_;
    std::uint64_t cells_done_ = 0;
    // The run being decoded: its kind (the top two bits of its count byte),
    // the cells still to come, the fixed character or attribute the kind
    // repeats and how many of them are in, and the first byte of a plain
    // cell whose second byte is still to come. Plain data is one long run
    // of plain cells.
    unsigned run_kind_ = 0;
    std::uint64_t run_left_ = 0;
    unsigned char fixed_[2] = {0, 0};
    unsigned fixed_have_ = 0;
    unsigned char half_cell_ = 0;
    bool half_cell_held_ = false;
    std::string error_;
};

}  // namespace txtcel::formats
