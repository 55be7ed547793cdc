// Screen cells written as code page 437 ANSI that ANSI.SYS, BBS software
// and the renderers draw alike: ESC[0m first, then each cell with only the
// SGR change it needs, blank runs on black skipped by ESC[nC where that is
// shorter, and each row's trailing blank cells left out before its CR LF.
// VT terminals draw it alike: a row after one drawn to its last column
// starts with a glyph, and a C0 glyph, which they ignore, is drawn between
// ESC[s and ESC[u and then stepped over. Nothing here reads a file or
// prints.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace txtcel::formats {

// --- Interface ---

// Whether a console acts on `character` instead of drawing it, so that
// ANSI text cannot carry it as a glyph: BEL, BS, TAB, LF, CR, the
// end-of-file byte 0x1A and ESC for ANSI.SYS, and for a VT terminal also
// VT and FF (which move down), SO and SI (which change the character set)
// and DEL.
constexpr bool ansi_control_cell(unsigned char character) {
    return (character >= 0x07 && character <= 0x0F) || character == 0x1A || character == 0x1B ||
           character == 0x7F;
}

class ansi_writer {
  public:
    // Rows of `width` cells (1 or more); `ice` when bit 7 is a bright
    // background, which the output then turns on with ESC[?33h. With
    // `blank_controls` a control cell is written as a blank in its
    // attribute; without, the caller must have refused the screen that has
    // one (ansi_control_cell), as it would be acted on, not drawn.
    ansi_writer(std::uint32_t width, bool ice, bool blank_controls);

    // Appends to `out` what the output begins with.
    void start(std::string& out);

    // Takes the next `count` cells (character and attribute) and appends
    // to `out` the ANSI of each row they complete. A row's line end is
    // written only once a cell of the next row comes, so the last row has
    // none.
    void put(const unsigned char* cells, std::size_t count, std::string& out);

    // Appends the last row, which need not be full (its missing cells are
    // not drawn), and the closing ESC[0m.
    void finish(std::string& out);

    // The rows taken, a last one that is not full among them.
    std::uint64_t rows() const { return rows_done_ + (row_cells_ > 0 ? 1 : 0); }

  private:
    // The graphic rendition the output has set.
    struct rendition {
        unsigned foreground = 7;  // in DOS order, 8 and up bright
        unsigned background = 0;  // the low three bits
        bool high_bit = false;    // blink, or on an iCE screen a bright background
    };

    unsigned char glyph_of(unsigned char character) const;
    bool blank_on_black(const unsigned char* cell) const;
    bool black_background(const rendition& state) const;
    void put_rendition(const unsigned char* cell, rendition& state, std::string& out) const;
    void put_cell(const unsigned char* cell, rendition& state, std::string& out) const;
    void put_blank(const unsigned char* cell, rendition& state, std::string& out) const;
    void put_last_unwrapped(const unsigned char* cell, std::string& out);
    void put_line_end(std::string& out);
    // `next` is the next row's first cell, null where there is none.
    void put_row(const unsigned char* next, std::string& out);

    std::uint32_t width_;
    bool ice_;
    bool blank_controls_;
    std::vector<unsigned char> row_;  // the row being taken
    std::size_t row_cells_ = 0;
    std::uint64_t rows_done_ = 0;
    bool line_end_due_ = false;  // the last row written left out its last cells
    bool wrap_due_ = false;      // the last row written was drawn to its last column
    rendition state_;
};

}  // namespace txtcel::formats
