#include "formats/ansi_writer.h"

#include <algorithm>
#include <cstring>

#include "formats/colours.h"
#include "formats/screen_image.h"

namespace txtcel::formats {
namespace {

constexpr char RESET[] = "\x1b[0m";
constexpr char ICE_ON[] = "\x1b[?33h";
constexpr char LINE_END[] = "\r\n";
constexpr char SAVE[] = "\x1b[s";
constexpr char RESTORE[] = "\x1b[u";
constexpr char STEP[] = "\x1b[1C";
constexpr unsigned char SOLID_BLANK = 0xFF;  // drawn blank, as 0x20 and 0x00 are

// The parameters of one SGR sequence, built in place: a cell's are at
// most four numbers of two digits, and a string for each would cost more
// than the rest of the writing.
struct sgr_parameters {
    char text[16] = {};
    std::size_t size = 0;

    void add(unsigned value) {
        if (size > 0) text[size++] = ';';
        if (value >= 10) text[size++] = static_cast<char>('0' + value / 10);
        text[size++] = static_cast<char>('0' + value % 10);
    }
};

// Whether a VT terminal ignores `glyph`, which ANSI.SYS draws: the C0
// bytes that are not controls (smileys, card suits, arrows and the like).
bool ignored_by_vt(unsigned char glyph) {
    return glyph != 0x00 && glyph < 0x20 && !ansi_control_cell(glyph);
}

}  // namespace

ansi_writer::ansi_writer(std::uint32_t width, bool ice, bool blank_controls)
    : width_(std::max<std::uint32_t>(width, 1)),
      ice_(ice),
      blank_controls_(blank_controls),
      row_(std::size_t{2} * width_) {}

void ansi_writer::start(std::string& out) {
    if (ice_) out += ICE_ON;
    out += RESET;
    state_ = rendition{};
}

unsigned char ansi_writer::glyph_of(unsigned char character) const {
    if (character == 0x00) return BLANK_CHAR;  // the same blank glyph
    if (blank_controls_ && ansi_control_cell(character)) return BLANK_CHAR;
    return character;
}

bool ansi_writer::blank_on_black(const unsigned char* cell) const {
    unsigned char glyph = glyph_of(cell[0]);
    if (glyph != BLANK_CHAR && glyph != SOLID_BLANK) return false;
    // A blank shows nothing whether it blinks or not.
    return colours_shown(cell[1], ice_).background == 0;
}

void ansi_writer::put_rendition(const unsigned char* cell, rendition& state,
                                std::string& out) const {
    const unsigned char attribute = cell[1];
    const unsigned foreground = attribute & 0x0FU;
    const unsigned background = attribute >> 4 & 0x07U;
    const bool high_bit = (attribute & HIGH_BIT) != 0;
    sgr_parameters parameters;
    // Intensity and bit 7 go off only with everything else.
    if ((state.foreground >= 8 && foreground < 8) || (state.high_bit && !high_bit)) {
        parameters.add(0);
        state = rendition{};
    }
    if (foreground >= 8 && state.foreground < 8) parameters.add(1);
    if (high_bit && !state.high_bit) parameters.add(5);
    if ((foreground & 7U) != (state.foreground & 7U)) {
        parameters.add(30 + TERMINAL_COLOUR[foreground & 7U]);
    }
    if (background != state.background) parameters.add(40 + TERMINAL_COLOUR[background & 7U]);
    if (parameters.size > 0) {
        out += "\x1b[";
        out.append(parameters.text, parameters.size);
        out += 'm';
    }
    state = {foreground, background, high_bit};
}

void ansi_writer::put_cell(const unsigned char* cell, rendition& state, std::string& out) const {
    put_rendition(cell, state, out);
    const unsigned char glyph = glyph_of(cell[0]);
    if (!ignored_by_vt(glyph)) {
        out += static_cast<char>(glyph);
        return;
    }
    // ANSI.SYS draws the glyph and moves on, a VT terminal stays: both are
    // put back where the glyph was, and step on over it. Never on the last
    // column (put_last_unwrapped).
    out += SAVE;
    out += static_cast<char>(glyph);
    out += RESTORE;
    out += STEP;
}

void ansi_writer::put_last_unwrapped(const unsigned char* cell, std::string& out) {
    // A glyph at the last column wraps at once under ANSI.SYS, and at the
    // foot of the screen scrolls it, so that a position saved before it is
    // a row lower after it. The row below is made first, so nothing
    // scrolls; then the glyph is drawn between a save and a restore, and
    // both are on the last column, a line end to go.
    put_line_end(out);
    out += "\x1b[A";
    if (width_ > 1) out += "\x1b[" + std::to_string(width_ - 1) + "C";
    put_rendition(cell, state_, out);
    out += SAVE;
    out += static_cast<char>(glyph_of(cell[0]));
    out += RESTORE;
}

void ansi_writer::put_line_end(std::string& out) {
    // A screen that scrolls fills its new row in the colours set: they are
    // black before the line end.
    if (!black_background(state_)) {
        out += RESET;
        state_ = rendition{};
    }
    out += LINE_END;
}

bool ansi_writer::black_background(const rendition& state) const {
    return state.background == 0 && !(ice_ && state.high_bit);
}

void ansi_writer::put_blank(const unsigned char* cell, rendition& state, std::string& out) const {
    // A space shows nothing but its background, whatever the foreground,
    // intensity or blink.
    if (black_background(state)) {
        out += ' ';
    } else {
        put_cell(cell, state, out);
    }
}

void ansi_writer::put_row(const unsigned char* next, std::string& out) {
    const unsigned char* cells = row_.data();
    std::size_t end = row_cells_;
    while (end > 0 && blank_on_black(cells + 2 * (end - 1))) --end;
    std::size_t column = 0;
    // After a row drawn to its last column ANSI.SYS has wrapped already,
    // while a VT terminal keeps the cursor on that column until the next
    // glyph comes; a cursor move or a line end would act on the row before.
    // So the next row starts with a glyph, a space where it starts blank,
    // and both are on it.
    if (wrap_due_ && blank_on_black(cells)) {
        put_blank(cells, state_, out);
        column = 1;
        end = std::max<std::size_t>(end, 1);
    }
    // A row is drawn to its end only where the glyph that wraps it is one
    // both draw, and so is the next row's first. On a screen of one column
    // every row but the last ends with a line end: a row of a glyph a VT
    // terminal ignores could otherwise follow a wrap still due.
    const bool unwrapped =
        end == width_ && (ignored_by_vt(glyph_of(cells[2 * (end - 1)])) ||
                          (next != nullptr && (width_ == 1 || ignored_by_vt(glyph_of(next[0])))));
    const std::size_t drawn_end = unwrapped ? end - 1 : end;
    std::string blanks;
    while (column < drawn_end) {
        if (!blank_on_black(cells + 2 * column)) {
            put_cell(cells + 2 * column, state_, out);
            ++column;
            continue;
        }
        // A run of blanks on black, never the row's last cells: drawn, or
        // stepped over when that is shorter, leaving its cells undrawn.
        std::size_t run_end = column;
        while (blank_on_black(cells + 2 * run_end)) ++run_end;
        rendition drawn = state_;
        blanks.clear();
        for (std::size_t at = column; at < run_end; ++at) put_blank(cells + 2 * at, drawn, blanks);
        std::string forward = "\x1b[" + std::to_string(run_end - column) + "C";
        if (forward.size() < blanks.size()) {
            out += forward;
        } else {
            out += blanks;
            state_ = drawn;
        }
        column = run_end;
    }
    if (unwrapped) put_last_unwrapped(cells + 2 * (end - 1), out);
    wrap_due_ = end == width_ && !unwrapped;
    line_end_due_ = !wrap_due_;
}

void ansi_writer::put(const unsigned char* cells, std::size_t count, std::string& out) {
    while (count > 0) {
        if (row_cells_ == width_) {
            // A full row is written once the next row's first cell is known.
            put_row(cells, out);
            row_cells_ = 0;
            ++rows_done_;
        }
        if (row_cells_ == 0 && line_end_due_) {
            put_line_end(out);
            line_end_due_ = false;
        }
        std::size_t take = std::min<std::size_t>(count, width_ - row_cells_);
        std::memcpy(row_.data() + 2 * row_cells_, cells, 2 * take);
        row_cells_ += take;
        cells += 2 * take;
        count -= take;
    }
}

void ansi_writer::finish(std::string& out) {
    if (row_cells_ > 0) {
        put_row(nullptr, out);
        ++rows_done_;
        row_cells_ = 0;
    }
    out += RESET;
}

}  // namespace txtcel::formats
