// TundraDraw files: a 9-byte header, then characters drawn one after
// another on rows of 80 cells, among commands that move the cursor or set
// a colour of 24 bits. A command is a byte:
//   1  a position: the row, then the column, each 32 bits big-endian,
//      counted from 0;
//   2  a character, then a foreground colour as 4 bytes (the first
//      ignored, then red, green and blue);
//   4  a character, then a background colour likewise;
//   6  a character, then the foreground, then the background.
// Any other byte is a character drawn in the colours set. Drawing starts
// at the top left in light grey on black, and a row full to its end goes
// on at the start of the next.
//
// Each colour's cell attribute is that of its nearest VGA colour, so the
// cells look right without a palette. Where no two colours the cells show
// share a nearest VGA colour, those colours are kept as a palette at their
// numbers; otherwise the cells keep the VGA colours, and the ones whose
// colours changed are counted.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "formats/ansi_reader.h"
#include "formats/colours.h"

namespace txtcel::formats {

constexpr std::size_t TUNDRA_HEADER_SIZE = 9;
// The header: a byte of 24, the version, then its name and version again.
constexpr char TUNDRA_MAGIC[TUNDRA_HEADER_SIZE + 1] = "\x18TUNDRA24";
constexpr std::uint32_t TUNDRA_WIDTH = 80;
// The FileType of a SAUCE record of DataType Character that says TundraDraw.
constexpr std::uint8_t TUNDRA_FILE_TYPE = 8;

enum class tundra_status {
    reading,
    too_many_rows,   // a drawing at a row past the limits
    too_many_cells,  // or a canvas of more cells than they allow
    no_memory,
    corrupt,  // a position past the end of a row, or the data ends in a command
};

// --- Interface ---

// Whether `size` bytes at `head` start with a TundraDraw header.
bool is_tundra_header(const unsigned char* head, std::size_t size);

// Reads the data after the header, given a load at a time, onto a canvas
// `width` cells wide (TUNDRA_WIDTH for the editor's own), as large as
// `limits` allow.
class tundra_reader {
  public:
    explicit tundra_reader(std::uint32_t width = TUNDRA_WIDTH, ansi_limits limits = {});

    // Reads the next `size` bytes. Returns false once reading has stopped
    // on a fault, which status() and error() tell.
    bool read(const unsigned char* data, std::size_t size);
    // The data has ended: lays out the canvas, its palette and its count
    // of approximated cells. Returns false on a fault (a command cut short,
    // or no memory for the canvas).
    bool finish();

    tundra_status status() const { return status_; }
    bool refused() const { return status_ != tundra_status::reading; }
    // What the fault is, said of the file: "ends inside a colour".
    const std::string& error() const { return error_; }
    std::uint64_t refused_row() const { return refused_row_; }

    std::uint32_t width() const { return width_; }
    std::uint64_t rows() const { return rows_; }
    // Whether a background is one of the bright eight: bit 7 is then the
    // fourth bit of the background, not blink.
    bool ice() const { return ice_; }
    // The colours kept at the VGA numbers the cells use, when they differ
    // from VGA's; none when the cells keep VGA's own.
    const std::optional<std::array<rgb, 16>>& palette() const { return palette_; }
    // The cells shown in their nearest VGA colours, which differ from
    // their own, when no palette could keep them.
    std::uint64_t approximated_cells() const { return approximated_; }
    // The canvas once finish() has laid it out: rows() x width() cells,
    // character and attribute.
    std::vector<unsigned char> take_cells() { return std::move(cells_); }

  private:
    // A row drawn on: 4 bytes a cell, its character, its attribute and the
    // shades of its foreground and background (see shades_).
    struct drawn_row {
        std::vector<unsigned char> cells;
    };
    // A colour's shade: its place among the colours met nearest its VGA
    // colour, 0 for the VGA colour's own; OTHER_SHADE past the most kept.
    static constexpr unsigned char OTHER_SHADE = 255;

    void command(const unsigned char* bytes);
    void draw(unsigned char character);
    bool refuse(tundra_status status, std::string text);
    void set_colours(std::uint32_t foreground, std::uint32_t background);
    unsigned char shade_of(unsigned number, std::uint32_t colour);
    void lay_out_colours();

    std::uint32_t width_;
    ansi_limits limits_;
    tundra_status status_ = tundra_status::reading;
    std::string error_;
    std::uint64_t refused_row_ = 0;

    std::uint64_t row_ = 0;
    std::uint64_t column_ = 0;
    // Light grey on black.
    std::uint32_t foreground_ = 0xAAAAAA;
    std::uint32_t background_ = 0x000000;
    unsigned char attribute_ = 0x07;
    unsigned char foreground_shade_ = 0;
    unsigned char background_shade_ = 0;
    // For each VGA colour, the colours met nearest to it (0xRRGGBB), its
    // own first.
    std::array<std::vector<std::uint32_t>, 16> shades_;
    // A command cut by the end of a load, and the bytes it takes in all.
    unsigned char pending_[10] = {};
    std::size_t pending_size_ = 0;
    std::size_t pending_wanted_ = 0;

    std::map<std::uint64_t, drawn_row> drawn_;
    drawn_row* current_ = nullptr;  // the row of row_, once drawn on
    std::uint64_t current_row_ = 0;

    std::uint64_t rows_ = 0;
    bool ice_ = false;
    std::optional<std::array<rgb, 16>> palette_;
    std::uint64_t approximated_ = 0;
    std::vector<unsigned char> cells_;
};

}  // namespace txtcel::formats
