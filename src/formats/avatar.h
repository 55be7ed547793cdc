// Avatar/0 art drawn on the ANSI reader's canvas: code page 437 text whose
// codes start with ^L (clear the screen), ^Y (repeat a character) or ^V (the
// others), with ANSI's controls and escape sequences obeyed around them, as
// the field's files mix the two. A code's bytes after its first are taken
// as they come, whatever they are (an attribute or a count of 0x0A, 0x1A or
// 0x1B included), and only then does the code act.
//
//   ^L                 clears the screen; the attribute is 3 (cyan on black)
//                      and so are the blanks it leaves
//   ^Y c n             draws the glyph c n times
//   ^V ^A a            the attribute becomes a, bit 7 cleared
//   ^V ^B              sets bit 7 of the attribute (blink)
//   ^V ^C ^D ^E ^F     moves the cursor up, down, left, right, stopping at
//                      the top, the left and the right
//   ^V ^G              clears to the end of the row
//   ^V ^H r c          moves the cursor to row r, column c, from 1
//   ^V ^I              insert on, until any code but ^Y and ^V ^Y
//   ^V ^J n t l b r    scrolls the area from row t, column l to row b,
//                      column r up n rows (n 0: clears it)
//   ^V ^K n t l b r    the same, down
//   ^V ^L a h w        clears h rows of w cells from the cursor in a, which
//                      becomes the attribute
//   ^V ^M a c h w      the same, filled with c
//   ^V ^N              deletes the cell at the cursor
//   ^V ^Y k p... n     reads the k bytes p... n times, codes and all (but
//                      for another ^V ^Y)
//
// A ^V code of another second byte is skipped whole, its two bytes, and
// named with the sequences skipped; a code cut short by the end of the
// data is counted with the sequences cut short.
//
// A few bytes of codes can draw many cells (a repeat of 255, an area of
// 255 by 255, a pattern of repeats read 255 times), so the cells a file's
// codes may draw, move and read out are bounded: AVATAR_WORK_PER_CELL times
// the most cells the canvas may hold, far more than a screen redrawn a
// thousand times. A code past that is skipped, and named so.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "formats/ansi_reader.h"

namespace txtcel::formats {

// The attribute ^L sets and clears the screen to.
constexpr unsigned char AVATAR_CLEAR_ATTRIBUTE = 3;
constexpr std::uint64_t AVATAR_WORK_PER_CELL = 8;

// --- Interface ---

class avatar_reader {
  public:
    // Draws on `canvas`, which must outlive it.
    explicit avatar_reader(ansi_reader& canvas)
        : canvas_(canvas), work_left_(canvas.limits().cells * AVATAR_WORK_PER_CELL) {}

    // Reads the next `size` bytes. Returns false once the canvas has
    // stopped reading (a 0x1A outside a code, or a refusal).
    bool read(const unsigned char* data, std::size_t size);

    // Says that the data has ended: a code being read is cut short and
    // dropped. The canvas's own finish() comes after.
    void finish();

  private:
    void take(unsigned char byte);
    // How many bytes the code in code_ takes, once its first `size` bytes
    // are read (the second byte of ^V, the length of ^V ^Y's pattern).
    std::size_t code_size() const;
    void act();
    void repeat_pattern();
    // Takes the area of a ^V ^J or ^V ^K code: its rows and columns from 1.
    void scroll(bool up);
    void fill(unsigned char character, unsigned char value);
    // Takes `cells` of the work left for a code. Returns false, naming the
    // code skipped, when too little is left.
    bool spend(std::uint64_t cells);
    // The cells the ^V code in code_ may reach.
    std::uint64_t work_of(unsigned char what) const;

    ansi_reader& canvas_;
    // The code being read: ^L, ^Y or ^V, its parameters and, for ^V ^Y,
    // its pattern and count.
    std::array<unsigned char, 4 + 255> code_{};
    std::size_t have_ = 0;
    // Whether a ^V ^Y pattern is being read out.
    bool repeating_ = false;
    std::uint64_t work_left_;
};

}  // namespace txtcel::formats
