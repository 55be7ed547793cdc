// iCE Draw files: a 12-byte header (0x04 and "1.4" or "1.3", then the
// corners x1, y1, x2 and y2 of the picture, 16-bit little-endian numbers),
// the cells, where a cell of character 1 and attribute 0 is followed by a
// 16-bit count and the cell it repeats, then a font of 256 glyphs 8 x 16 and
// a palette of 16 colours, 3 bytes each of 6 bits. The rows are x2 + 1
// cells wide. Everything here works on bytes in memory; nothing reads a
// file or prints.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace txtcel::formats {

constexpr std::size_t IDF_ID_SIZE = 4;
constexpr std::size_t IDF_HEADER_SIZE = 12;
constexpr unsigned IDF_FONT_HEIGHT = 16;
constexpr std::size_t IDF_FONT_SIZE = std::size_t{IDF_FONT_HEIGHT} * 256;
constexpr std::size_t IDF_PALETTE_SIZE = 48;
// What follows the cells: the font, then the palette.
constexpr std::size_t IDF_TRAILER_SIZE = IDF_FONT_SIZE + IDF_PALETTE_SIZE;
// The widest row: the header's x2 is 16 bits, and the widest an XBin file
// holds is 65535 cells.
constexpr std::uint64_t IDF_MAX_WIDTH = 65535;

struct idf_header {
    std::uint16_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    std::uint64_t cells_size = 0;  // the bytes of coded cells after the header

    std::uint64_t width() const { return std::uint64_t{x2} + 1; }
};

// --- Interface ---

// Returns true when `data` starts with an iCE Draw ID: 0x04 and "1.4" or
// "1.3".
bool is_idf(const unsigned char* data, std::size_t size);

// Reads the header from the first `size` bytes at `data` of a file whose
// iCE Draw part (the whole file less any SAUCE record) is `file_size`
// bytes. Returns false and sets `error`, naming the part, when the ID is
// missing, the header, the font or the palette is cut short, or the width
// is more than IDF_MAX_WIDTH.
bool parse_idf_header(const unsigned char* data, std::size_t size, std::uint64_t file_size,
                      idf_header& header, std::string& error);

// What one call of idf_decoder::decode did.
struct idf_progress {
    std::size_t consumed = 0;  // input bytes used
    std::size_t produced = 0;  // cells written (or counted)
};

// Decodes coded cells fed in pieces of any size: a cell, a run's count and
// the cell it repeats may each straddle pieces.
class idf_decoder {
  public:
    // Decodes from `in` into `out` (room for `out_cells` cells, 2 bytes
    // each) until the input is used up or `out` is full. A call with room
    // for a cell consumes or produces something unless the input is empty.
    // With `out` null, the cells are only counted, any number of them.
    idf_progress decode(const unsigned char* in, std::size_t in_size, unsigned char* out,
                        std::size_t out_cells);

    // Says that no more input comes. Returns true when no cell or run is
    // cut short; otherwise sets the error, naming it, and returns false.
    // A run still being written out is for decode to finish first.
    bool finish();

    bool running() const { return run_left_ != 0; }
    const std::string& error() const { return error_; }

  private:
    // The bytes of a cell or a run still coming in: 2 for a cell, 6 for a
    // run's marker, count and cell.
    unsigned char pending_[6] = {};
    std::size_t pending_size_ = 0;
    // The run being written out: the cells still to come and the cell.
    std::uint64_t run_left_ = 0;
    unsigned char run_cell_[2] = {0, 0};
    std::string error_;
};

}  // namespace txtcel::formats
