// ANSI art drawn on a canvas of screen cells, as DOS's ANSI.SYS draws it:
// code page 437 text in the current attribute, the cursor moving right and
// wrapping at the right edge at once, with the controls and the escape
// sequences that act on the cursor, the colours and the modes. What a
// sequence is comes from ansi_sequences.h; this is what it does. The
// canvas grows downward only with what is drawn, so its memory is that of
// the cells drawn and never of a cursor move, and rows that hold only blanks
// of one attribute are kept as runs, not cells, and the rows drawn on as
// stretches of cells drawn and of blanks in one attribute: an erase costs
// what it cuts of what was drawn, not the canvas's size nor a row's width,
// so reading stays linear in the data, and laying the canvas out in what
// it holds. Nothing here reads a file or prints: the reader says
// what it met, and its caller chooses the words.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "formats/ansi_sequences.h"
#include "formats/colours.h"
#include "formats/screen_image.h"

namespace txtcel::formats {

// The most rows a canvas may have, and the most cells: a drawing past
// either is refused, as is a height asked for past them. At 80 columns the
// rows run out first (160 MB of cells). The canvas's memory never exceeds
// what the limits allow.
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
    reading,  // more data may come
    ended,    // a 0x1A ended the data
    // A drawing at a row past the limits, or a height asked for past them:
    // the canvas is dropped.
    too_many_rows,
    too_many_cells,
    no_memory,
};

// Sequences that were read whole but do nothing here, by a name such as
// "ESC[r", "ESC[?25l", "ESC[4m", "ESC (B" or "ESC P string".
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

    // Asks for a canvas at least `rows` rows tall when the data ends (a
    // record's height). Returns false, refusing the reading, when the limits
    // do not allow so many rows: asked before reading, nothing is drawn.
    bool want_rows(std::uint64_t rows);

    // Says that the data has ended: a sequence being read is cut short and
    // dropped, the canvas is made as tall as want_rows() asked, and its cells
    // are laid out.
    void finish();

    ansi_status status() const { return status_; }
    // Whether the reading was refused, so that there is no canvas.
    bool refused() const {
        return status_ != ansi_status::reading && status_ != ansi_status::ended;
    }
    // The row, counted from 0, whose drawing was refused (for want_rows(),
    // the last row asked for).
    std::uint64_t refused_row() const { return refused_row_; }

    // The canvas, once finish() has laid it out: rows() rows of width()
    // cells, character and attribute.
    const std::vector<unsigned char>& cells() const { return cells_; }
    // Hands the canvas over, leaving the reader with none.
    std::vector<unsigned char> take_cells() { return std::move(cells_); }
    std::uint32_t width() const { return width_; }
    std::uint64_t rows() const { return rows_; }
    // Whether bit 7 is a bright background at the end: a record said so,
    // or ESC[?33h was last.
    bool ice() const { return ice_; }

    // What was met: cells drawn in a colour beyond the 16 of VGA, given
    // the nearest; sequences skipped; sequences cut short.
    std::uint64_t approximated_cells() const { return approximated_cells_; }
    const std::vector<ansi_skipped>& skipped() const { return skipped_; }
    std::uint64_t other_skipped() const { return other_skipped_; }
    std::uint64_t cut_short() const { return cut_short_; }
    // How many strings of a kind (P, ], X, ^ or _, the byte after ESC) were
    // met, ended or not; what they set or carry is not used.
    std::uint64_t strings_met(unsigned char kind) const;
    // How many cells reading has written, moved or cleared so far, the
    // layout by finish() aside: for a test of the work reading does.
    std::uint64_t cells_visited() const { return cells_visited_; }

    // --- Operations for formats of text with codes of their own ---
    // What a format drawn on this canvas by codes other than ANSI's does
    // (Avatar's; PCBoard's, pipe and Ctrl-A codes, colour_codes.h), in the
    // canvas's rows and columns, counted from 0. Each
    // acts at once, as a sequence does between the bytes read; each that
    // draws or erases costs what it reaches of the row's width, the area's
    // rows times its columns at most.

    const ansi_limits& limits() const { return limits_; }
    // The attribute text is drawn in now.
    unsigned char current_attribute() const { return attribute(); }
    // Sets the attribute cells are drawn and erased in, whole (bit 7 blink,
    // or a bright background on an iCE screen).
    void set_attribute(unsigned char value);
    // Sets bit 7 of the attribute, as ESC[5m does.
    void set_blink() { blink_ = true; }
    std::uint64_t cursor_row() const { return row_; }
    std::uint32_t cursor_column() const { return column_; }
    // Moves the cursor; a column past the last is the last.
    void move_cursor(std::uint64_t row, std::uint32_t column);
    void move_to_column(std::uint32_t column) { move_cursor(row_, column); }
    // Erases the canvas as ESC[2J does, the cursor going home, and makes
    // the rows it grows by from then on blanks in `blank`.
    void clear_screen(unsigned char blank = DEFAULT_ATTRIBUTE);
    // Erases from the cursor to the end of its row, as ESC[K does.
    void clear_to_end_of_row();
    // Fills the area from `top`, `left` to `bottom`, `right` (inclusive; a
    // column past the last is the last) with `character` in `value`.
    void fill_area(std::uint64_t top, std::uint32_t left, std::uint64_t bottom, std::uint32_t right,
                   unsigned char character, unsigned char value);
    // Moves the cells of the area up (or down) `lines` rows inside it, the
    // rows left behind blanks in the attribute; `lines` 0, or more than the
    // area has, blanks it whole.
    void scroll_area(std::uint64_t top, std::uint32_t left, std::uint64_t bottom,
                     std::uint32_t right, std::uint64_t lines, bool up);
    // With insert on, each character drawn first moves the cells from the
    // cursor on one right along its row, the last of the row lost.
    void set_insert(bool on) { insert_ = on; }
    // Deletes the cell at the cursor, the rest of its row moving one left
    // and a blank in the attribute coming in at its end.
    void delete_character();
    // Notes a code of the format that does nothing here, by its name, with
    // the sequences skipped; and a code cut short by the end of the data.
    void note_skipped(const std::string& name) { skip(name); }
    void note_cut_short() { ++cut_short_; }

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
    // Takes entry `number` of the 256-colour palette, as take_colour does.
    void take_indexed_colour(bool foreground, std::uint32_t number);
    void erase_in_display(std::uint32_t how);
    void erase_in_line(std::uint32_t how);
    void skip(const std::string& name);
    void note_string(unsigned char kind, bool unterminated);
    void draw(unsigned char character);
    void next_row();
    // The most rows the limits allow at this width.
    std::uint64_t most_rows() const;
    // Refuses the reading at `row` with `status`, dropping the canvas.
    void refuse(ansi_status status, std::uint64_t row);
    // Makes the canvas hold `row`, as a run of blank rows where it grows.
    // Returns false, setting the status, when it cannot.
    bool reach_row(std::uint64_t row);
    // A stretch of a held row, from its key to `end`: blanks in the
    // attribute `blank`, or when that is HELD, cells drawn, character and
    // attribute, from cell `skipped` of `cells` on.
    struct stretch {
        std::uint32_t end = 0;
        int blank = 0;
        std::size_t skipped = 0;
        std::vector<unsigned char> cells;
    };
    // A held row as the stretches that tile it, by their first column.
    using held_line = std::map<std::uint32_t, stretch>;

    // Makes `row`, a row of the canvas, held, so that it may be drawn on,
    // and held_line_ its stretches. Returns false, setting the status, when
    // there is no memory for them.
    bool hold_row(std::uint64_t row);
    void settle();
    void forget_held_row();
    // Draws a cell at `column` of the held row.
    void put(std::uint32_t column, unsigned char character, unsigned char value);
    // Makes `column` the start of a stretch of `line`, the side of it not
    // kept (the left when `keep_right`) about to be erased.
    void split(held_line& line, std::uint32_t column, bool keep_right);
    // Makes the rows from `from` to `to` (rows of the canvas) a run of
    // `value`: blanks in that attribute, or HELD for rows whose cells hold
    // what they show.
    void set_run(std::uint64_t from, std::uint64_t to, int value);
    // Erases the rows from `from` to `to`, cells drawn or not.
    void erase_rows(std::uint64_t from, std::uint64_t to);
    // Erases the columns from `from_column` to `to_column` of `row`, one of
    // them an edge of the row.
    void erase(std::uint64_t row, std::uint32_t from_column, std::uint32_t to_column);
    unsigned char attribute() const;
    void note_erased(std::uint64_t cells);
    // For the operations above: the cells of `row` from `from` to `to`,
    // drawn or not; and rows of cells written over columns of a row.
    std::vector<unsigned char> cells_of(std::uint64_t row, std::uint32_t from, std::uint32_t to);
    void write_cells(std::uint64_t row, std::uint32_t from, std::vector<unsigned char> cells);
    void blank_cells(std::uint64_t row, std::uint32_t from, std::uint32_t to, unsigned char value);
    // Moves the cells of the held row from the cursor on one right, the
    // last lost: a cost of the stretches after the cursor, not the width.
    void insert_cell();
    // Makes `column` the start of a stretch of `line`, both sides kept.
    void cut(held_line& line, std::uint32_t column);
    // Puts `with` in place of the stretches of the held row `row` from
    // `from` to its end. Returns false, refusing the reading, when there is
    // no memory for it.
    bool replace_stretches(std::uint64_t row, std::uint32_t from, stretch with);

    // A run's value for rows whose cells hold what they show.
    static constexpr int HELD = -1;

    std::uint32_t width_;
    ansi_limits limits_;
    ansi_tokenizer tokenizer_;
    ansi_status status_ = ansi_status::reading;
    std::uint64_t refused_row_ = 0;
    // The cells of rows_ rows, row r at 2 * width_ * r, once finish() has
    // laid them out; never more than the limits allow.
    std::vector<unsigned char> cells_;
    std::uint64_t rows_ = 0;
    // The canvas's rows as runs, each from its key to the next key (or
    // rows_): HELD, or blanks in the attribute given.
    std::map<std::uint64_t, int> runs_;
    // The rows of HELD runs, each as its stretches: a row costs what was
    // drawn and erased on it, not its width, until finish() lays it out.
    std::map<std::uint64_t, held_line> lines_;
    // A row known to be held, and its stretches, so that drawing along a
    // row looks no row up.
    std::uint64_t held_row_ = UINT64_MAX;
    held_line* held_line_ = nullptr;
    // The stretch of cells last drawn in on the held row, when known.
    held_line::iterator drawn_at_;
    bool drawn_known_ = false;
    // Whether that stretch has grown over the start of the blanks after it,
    // which keep their old start until settle() gives them their new one.
    bool grown_into_next_ = false;
    std::uint64_t wanted_rows_ = 0;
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
    std::array<std::uint64_t, 5> string_counts_{};
    std::uint64_t cells_visited_ = 0;
    // What the rows the canvas grows by hold: blanks in this attribute.
    int blank_ = DEFAULT_ATTRIBUTE;
    bool insert_ = false;
};

}  // namespace txtcel::formats
