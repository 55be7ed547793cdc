// Text whose colours are set by codes of a bulletin board's own, drawn on
// an ANSI canvas: the codes are taken out of the text and acted on, and
// every other byte, escape sequences among them, is read as ANSI. The
// colour a code sets holds until the next, across line ends.
//
// PCBoard: @X and two hex digits, the background then the foreground
// (either case; a background of 8 or more sets bit 7), @CLS@, @POS:n@ (the
// cursor to column n, counted from 1) and @CLREOL@; any other @ is the
// character it is. Pipe codes: |00 to |15 the foreground, |16 to |23 the
// background, |24 to |31 the background with blink; a | not followed by
// two digits is the character it is. Ctrl-A codes: ^A and a colour letter
// (K R G Y B M C W, either case), H (high intensity), I (blink), N
// (normal: light grey on black), a background digit 0 to 7 in ANSI's order,
// or L (clear the screen).
//
// A code of the kind that holds no colour known here (|32 to |99, ^A and
// another byte) is skipped and noted among the reader's skipped sequences.
#pragma once

#include <cstddef>

#include "formats/ansi_reader.h"

namespace txtcel::formats {

enum class colour_codes {
    none,  // plain ANSI: every byte goes to the reader
    pcboard,
    pipe,
    ctrl_a,
};

// The longest a code may be: @CLREOL@, or @POS: and three digits and @.
constexpr std::size_t COLOUR_CODE_MAX = 9;

// --- Interface ---

class colour_code_reader {
  public:
    // Reads text with `codes` onto `reader`, which must outlive it.
    colour_code_reader(colour_codes codes, ansi_reader& reader) : codes_(codes), reader_(reader) {}

    // Reads the next `size` bytes: a code cut by the end of them waits for
    // the bytes that follow. Returns false once the reader has stopped.
    bool read(const unsigned char* data, std::size_t size);
    // Reads one character decoded from other text, drawn as its glyph
    // `byte` (see ansi_reader::read_glyph): it ends a code being read.
    bool read_glyph(unsigned char byte);
    // Says that the data has ended: the start of a code left waiting is
    // drawn as the text it is (a ^A alone is noted as skipped). The
    // reader's own finish() is still to be called.
    void finish();

  private:
    enum class match { partial, whole, none };
    bool starts_code(unsigned char byte) const;
    match examine() const;
    // Acts on what is waiting while it is a code or not one; at the end
    // (`ended`), a start of a code is not one.
    void resolve(bool ended);
    void act();
    void act_on_ctrl_a(unsigned char letter);
    void draw_first();
    bool reading() const { return reader_.status() == ansi_status::reading; }

    colour_codes codes_;
    ansi_reader& reader_;
    unsigned char waiting_[COLOUR_CODE_MAX] = {};
    std::size_t waiting_size_ = 0;
};

}  // namespace txtcel::formats
