// ANSI art drawn on a canvas of screen cells, as DOS's ANSI.SYS draws it:
// code page 437 text in the current attribute, the cursor moving right and
// wrapping at the right edge at once, with the controls and the escape
// sequences that act on the cursor, the colours and the modes. What a
// sequence is comes from ansi_sequences.h; this is what it does. The
// canvas grows downward only with what is drawn, so its memory is that of
// the cells drawn and never of a cursor move. Nothing here reads a file or
// prints: the reader says what it met, and its caller chooses the words.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "formats/ansi_sequences.h"
#include "formats/colours.h"
#include "formats/screen_image.h"

namespace txtcel::formats {

// The most rows a canvas may have, and the most cells: a drawing past
// either is refused. At 80 columns the rows run out first (160 MB of
// cells).
constexpr std::uint64_t ANSI_MAX_ROWS = 1000000;
constexpr std::uint64_t ANSI_MAX_CELLS = std::uint64_t{1} << 27;
// Sequences skipped are named in the order first met, up to this many
// names; the others are counted together.
constexpr std::size_t ANSI_MAX_SKIPPED_NAMES = 16;

struct ansi_limits {
    std::uint64_t rows = ANSI_MAX_ROWS;
    std::uint64_t cells = ANSI_MAX_CELLS;
};

enum class ansi_status {
    reading,        // more data may come
    ended,          // a 0x1A ended the data
    too_many_rows,  // a drawing at a row past the limit; the canvas is dropped
    too_many_cells,
    no_memory,
};

// Sequences that were read whole but do nothing here, by a name such as
// "ESC[r", "ESC[?25l", "ESC[4m" or "ESC P string".
struct ansi_skipped {
    std::string name;
    std::uint64_t count = 0;
};

// --- Interface ---

class ansi_reader {
  public:
    // A canvas `width` cells wide (1 or more); `ice` when bit 7 is a bright
    // background from the start (a record says so).
    explicit ansi_reader(std::uint32_t width, bool ice = false, ansi_limits limits = {});

    // Reads the next `size` bytes of code page 437 data. Returns false once
    // reading has stopped, at a 0x1A or a refusal (status() says which);
    // the bytes after that are not looked at.
    bool read(const unsigned char* data, std::size_t size);

    // Reads one character decoded from other text (UTF-8) whose glyph is
    // `byte`: drawn as that glyph even where the byte is a control, and
    // taken for a byte no sequence holds. Returns as read() does.
    bool read_glyph(unsigned char byte);

    // Says that the data has ended: a sequence being read is cut short and
    // dropped, and the canvas is made at least `rows` rows tall (a record's
    // height), as far as the limits allow.
    void finish(std::uint64_t rows = 0);

    ansi_status status() const { return status_; }
    // Whether the reading was refused, so that there is no canvas.
    bool refused() const {
        return status_ != ansi_status::reading && status_ != ansi_status::ended;
    }
    // The row, counted from 0, whose drawing was refused.
    std::uint64_t refused_row() const { return row_; }

    // The canvas: rows() rows of width() cells, character and attribute.
    const std::vector<unsigned char>& cells() const { return cells_; }
    // Hands the canvas over, leaving the reader with none.
    std::vector<unsigned char> take_cells() { return std::move(cells_); }
    std::uint32_t width() const { return width_; }
    std::uint64_t rows() const { return cells_.size() / 2 / width_; }
    // Whether bit 7 is a bright background at the end: a record said so,
    // or ESC[?33h was last.
    bool ice() const { return ice_; }

    // What was met: cells drawn in a colour beyond the 16 of VGA, given
    // the nearest; sequences skipped; sequences cut short.
    std::uint64_t approximated_cells() const { return approximated_cells_; }
    const std::vector<ansi_skipped>& skipped() const { return skipped_; }
    std::uint64_t other_skipped() const { return other_skipped_; }
    std::uint64_t cut_short() const { return cut_short_; }

  private:
    bool take_byte(unsigned char value, bool glyph);
    void act_on_text(unsigned char byte);
    void act(const ansi_control_sequence& sequence);
    void select_graphic_rendition(const ansi_control_sequence& sequence);
    void set_modes(const ansi_control_sequence& sequence, bool on);
    void true_colour(const ansi_control_sequence& sequence);
    // Sets the foreground or the background to the VGA colour nearest to
    // `wanted` that it can take (a background 8 unless the screen is iCE),
    // noting whether that changed it.
    void take_colour(bool foreground, const rgb& wanted);
    void erase_in_display(std::uint32_t how);
    void erase_in_line(std::uint32_t how);
    void skip(const std::string& name);
    void draw(unsigned char character);
    void next_row();
    // Makes the canvas hold `row`. Returns false, setting the status, when
    // it cannot.
    bool reach_row(std::uint64_t row);
    void erase(std::uint64_t from_cell, std::uint64_t to_cell);
    unsigned char attribute() const;

    std::uint32_t width_;
    ansi_limits limits_;
    ansi_tokenizer tokenizer_;
    ansi_status status_ = ansi_status::reading;
    std::vector<unsigned char> cells_;
    std::uint64_t row_ = 0;
    std::uint32_t column_ = 0;
    std::uint64_t saved_row_ = 0;
    std::uint32_t saved_column_ = 0;
    bool wrap_ = true;
    bool ice_;
    // The graphic rendition: the colours in DOS order (a background of 8
    // or more sets bit 7), and the modes on top of them.
    unsigned foreground_ = 7;
    unsigned background_ = 0;
    bool bold_ = false;
    bool blink_ = false;
    bool reverse_ = false;
    bool foreground_approximated_ = false;
    bool background_approximated_ = false;
    std::uint64_t approximated_cells_ = 0;
    std::vector<ansi_skipped> skipped_;
    std::uint64_t other_skipped_ = 0;
    std::uint64_t cut_short_ = 0;
};

}  // namespace txtcel::formats
