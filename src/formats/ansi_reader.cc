/*
 * Interprets text bytes with ANSI escape sequences and keeps the resulting canvas of character and
 * attribute pairs. Bytes pass through take_byte to the tokenizer, whose tokens move the cursor,
 * set colours and modes, draw, erase, or are counted as skipped. Until finish() the canvas is
 * sparse: runs_ maps a first row to a blank attribute or to HELD, and lines_ gives each HELD row
 * its stretches of drawn cells or blanks. Changing single cells takes reach_row() and then
 * hold_row(). Passing a limit or running out of memory ends in refuse(), which empties the canvas.
 * finish() comes last and lays the cells out in cells_.
 */
#include "formats/ansi_reader.h"

#include <algorithm>
#include <iterator>
#include <new>

#include "formats/colours.h"

namespace txtcel::formats {
namespace {

constexpr unsigned char CARRIAGE_RETURN = 0x0D;
constexpr unsigned char LINE_FEED = 0x0A;
constexpr unsigned char TAB = 0x09;
constexpr unsigned char BACKSPACE = 0x08;
constexpr unsigned char END_OF_DATA = 0x1A;
constexpr std::uint32_t TAB_STOP = 8;
// A glyph from decoded text goes through the tokenizer as a byte that no
// sequence holds and no control is: it ends a control sequence or an ESC as
// any such byte does, and is a string's content inside one.
constexpr unsigned char GLYPH_STAND_IN = 0x80;
// The cursor's row never wraps around, however far it is moved.
constexpr std::uint64_t ROW_CEILING = std::uint64_t{1} << 62;

// The 24-bit colour of an entry of the 256-colour palette from 16 up: a
// cube of 6 levels a channel, then 24 greys.
rgb palette_colour(unsigned index) {
    // Takes an index of 16 or more, since a smaller one would wrap around in the subtraction
    // below. Greys run from 8 for 232 to 238 for 255. In the cube, 208 becomes 192, and 192 / 36 =
    // 5, 192 / 6 % 6 = 2, 192 % 6 = 0 give the levels 255, 135, 0.
    if (index >= 232) {
        int grey = 8 + 10 * static_cast<int>(index - 232);
        return {grey, grey, grey};
    }
    static constexpr int LEVEL[6] = {0, 95, 135, 175, 215, 255};
    unsigned cube = index - 16;
    return {LEVEL[cube / 36], LEVEL[cube / 6 % 6], LEVEL[cube % 6]};
}

// A colour channel as given, clamped to the 255 it may reach.
int channel(std::uint32_t value) { return static_cast<int>(std::min<std::uint32_t>(value, 255)); }

// The test subtracts from the ceiling instead of adding first, so the sum cannot overflow; `b`
// must not be above ROW_CEILING itself.
std::uint64_t saturating_add(std::uint64_t a, std::uint64_t b) {
    return a > ROW_CEILING - b ? ROW_CEILING : a + b;
}

// The strings by the byte after ESC that starts them; their counts are kept
// in this order.
constexpr char STRING_KINDS[] = "P]X^_";

std::size_t string_index(unsigned char kind) {
    for (std::size_t i = 0; STRING_KINDS[i] != 0; ++i) {
        if (static_cast<unsigned char>(STRING_KINDS[i]) == kind) return i;
    }
    // An unknown kind gets the number of kinds, one past the last index, which the callers compare
    // with the size of string_counts_ before they use it.
    return sizeof STRING_KINDS - 1;
}

std::string string_name(unsigned char kind, bool unterminated) {
    return std::string("ESC ") + static_cast<char>(kind) +
           (unterminated ? " string without its end" : " string");
}

// How many parameters after the one at `index` are its sub-parameters.
std::size_t sub_parameters(const ansi_control_sequence& s, std::size_t index) {
    std::size_t count = 0;
    while (index + 1 + count < s.parameter_count && s.sub[index + 1 + count]) ++count;
    return count;
}

// A control sequence's name: its marker, intermediates and final byte, and
// for the modes their numbers, as the modes are told apart by them.
std::string sequence_name(const ansi_control_sequence& s) {
    std::string name = "ESC[";
    if (s.private_marker != 0) name += static_cast<char>(s.private_marker);
    // Only modes carry their numbers, so other sequences that differ just in their parameters
    // share one name and one count. A parameter left out keeps its semicolon and adds no digits.
    if (s.final_byte == 'h' || s.final_byte == 'l') {
        for (std::size_t i = 0; i < s.parameter_count; ++i) {
            if (i > 0) name += ';';
            if (s.given[i]) name += std::to_string(s.values[i]);
        }
    }
    // The count is held to ANSI_MAX_INTERMEDIATES so that the loop stays inside the array even if
    // the sequence counted more than that.
    for (std::size_t i = 0; i < std::min(s.intermediate_count, ANSI_MAX_INTERMEDIATES); ++i) {
        name += static_cast<char>(s.intermediates[i]);
    }
    name += static_cast<char>(s.final_byte);
    if (s.too_many_parameters) {
        name += " with more than " + std::to_string(ANSI_MAX_PARAMETERS) + " parameters";
    }
    return name;
}

}  // namespace

// A width of 0 is raised to 1, because the limits are divided by width_ and the last column is
// computed as width_ - 1.
ansi_reader::ansi_reader(std::uint32_t width, bool ice, ansi_limits limits)
    : width_(std::max<std::uint32_t>(width, 1)), limits_(limits), ice_(ice) {}

bool ansi_reader::read(const unsigned char* data, std::size_t size) {
    for (std::size_t i = 0; i < size; ++i) {
        if (!take_byte(data[i], false)) return false;
    }
    return status_ == ansi_status::reading;
}

bool ansi_reader::read_glyph(unsigned char byte) { return take_byte(byte, true); }

bool ansi_reader::take_byte(unsigned char value, bool glyph) {
    if (status_ != ansi_status::reading) return false;
    const unsigned char stepped = glyph ? GLYPH_STAND_IN : value;
    // One byte can yield more than one token: while the step says `again`, the same byte is
    // stepped once more. The loop also stops as soon as a token ends the reading or makes the
    // canvas refused.
    for (;;) {
        ansi_step step = tokenizer_.step(stepped);
        switch (step.kind) {
            case ansi_token_kind::none:
                break;
            case ansi_token_kind::text:
                if (glyph) {
                    draw(value);
                } else {
                    act_on_text(value);
                }
                break;
            case ansi_token_kind::control_sequence:
                act(tokenizer_.sequence());
                break;
            case ansi_token_kind::escape:
                skip(tokenizer_.escape_name());
                break;
            case ansi_token_kind::string:
                note_string(tokenizer_.string_kind(), tokenizer_.string_unterminated());
                break;
            case ansi_token_kind::interrupted:
                skip("an interrupted sequence");
                break;
            case ansi_token_kind::lone_escape:
                skip("a lone ESC");
                break;
        }
        if (!step.again || status_ != ansi_status::reading) break;
    }
    return status_ == ansi_status::reading;
}

void ansi_reader::act_on_text(unsigned char byte) {
    switch (byte) {
        case CARRIAGE_RETURN:
            column_ = 0;
            return;
        case LINE_FEED:
            next_row();
            return;
        case TAB: {
            // The next multiple of 8 after the column: 0 goes to 8, and 8 goes to 16. At column 79
            // of 80 the stop is 80, outside the row, so the cursor wraps or stays in the last
            // column. The 64-bit sum cannot overflow for a column near the 32-bit maximum.
            std::uint64_t stop = (std::uint64_t{column_} / TAB_STOP + 1) * TAB_STOP;
            if (stop < width_) {
                column_ = static_cast<std::uint32_t>(stop);
            } else if (wrap_) {
                next_row();
            } else {
                column_ = width_ - 1;
            }
            return;
        }
        case BACKSPACE:
            if (column_ > 0) --column_;
            return;
        case ANSI_BEL:
            return;
        case END_OF_DATA:
            // Later bytes are turned away at the top of take_byte, while the cells drawn so far
            // stay for finish() to lay out.
            status_ = ansi_status::ended;
            return;
        default:
            draw(byte);
    }
}

// Moves only the cursor. The row itself comes into being when something is drawn or erased there,
// so line feeds alone do not lengthen the canvas.
void ansi_reader::next_row() {
    row_ = saturating_add(row_, 1);
    column_ = 0;
}

// Packs the current colours and flags into one attribute byte. Blinking and a background of 8 or
// more both end in the same high bit, so the byte cannot tell them apart.
unsigned char ansi_reader::attribute() const {
    unsigned foreground = foreground_ | (bold_ ? 8U : 0U);
    unsigned background = background_;
    // Reverse video swaps the colours; intensity and bit 7 stay where they
    // are, as the display adapter keeps them.
    if (reverse_) {
        // Bright white on blue, foreground 15 and background 1, swaps to foreground 9 and
        // background 7: the intensity bit stays with the foreground and only the lower three bits
        // change places.
        unsigned swapped = (foreground & 8U) | (background & 7U);
        background = (background & 8U) | (foreground & 7U);
        foreground = swapped;
    }
    bool high_bit = blink_ || background >= 8;
    return static_cast<unsigned char>((foreground & 15U) | (background & 7U) << 4 |
                                      (high_bit ? HIGH_BIT : 0U));
}

// The cell limit is divided by the width, not the rows multiplied by it, so the comparison cannot
// overflow.
std::uint64_t ansi_reader::most_rows() const {
    return std::min(limits_.rows, limits_.cells / width_);
}

// Records why and at which row the canvas was given up, then drops its contents. The held row is
// let go before lines_ is cleared, because settle() still works on that line. The swap with an
// empty vector releases the memory, which clear() would keep.
void ansi_reader::refuse(ansi_status status, std::uint64_t row) {
    status_ = status;
    refused_row_ = row;
    forget_held_row();
    std::vector<unsigned char>().swap(cells_);
    runs_.clear();
    lines_.clear();
    rows_ = 0;
}

// Finishes the growth that put() leaves pending: the blank stretch after the drawn one still has
// its old key, and gets the column where the drawn one now ends. After cells 0 to 4 are drawn in a
// row, the blanks are still keyed 1 and are moved to 5 here. It has to run before a lookup by
// column in the line, or before drawn_at_ is dropped.
void ansi_reader::settle() {
    if (!grown_into_next_) return;
    grown_into_next_ = false;
    held_line& line = *held_line_;
    const auto next = std::next(drawn_at_);
    const auto after = std::next(next);
    // Extracting the node and inserting it again changes the key without allocating, so this also
    // works while refuse() is handling a failed allocation.
    auto node = line.extract(next);
    node.key() = drawn_at_->second.end;
    line.insert(after, std::move(node));
}

void ansi_reader::forget_held_row() {
    settle();
    // No cursor row can equal this value, as rows stop at ROW_CEILING, so the shortcut in draw()
    // fails until a row is held again.
    held_row_ = UINT64_MAX;
    held_line_ = nullptr;
    drawn_known_ = false;
}

// Asks for a least number of rows but adds none yet: finish() extends the canvas to them. The
// request therefore outlasts an erased screen, which sets rows_ back to 0. The limits are checked
// at once, so that the caller learns of a refusal here.
bool ansi_reader::want_rows(std::uint64_t rows) {
    if (refused()) return false;
    if (rows > limits_.rows) {
        refuse(ansi_status::too_many_rows, rows - 1);
        return false;
    }
    if (rows > limits_.cells / width_) {
        refuse(ansi_status::too_many_cells, rows - 1);
        return false;
    }
    wanted_rows_ = std::max(wanted_rows_, rows);
    return true;
}

// Extends the canvas so that `row` exists, the new rows being blanks in blank_. A row above the
// limits refuses the canvas, and the caller must then stop.
bool ansi_reader::reach_row(std::uint64_t row) {
    if (row < rows_) return true;
    if (row >= limits_.rows) {
        refuse(ansi_status::too_many_rows, row);
        return false;
    }
    if (row + 1 > limits_.cells / width_) {
        refuse(ansi_status::too_many_cells, row);
        return false;
    }
    // A run has no stored end: it lasts until the next key, or until rows_ for the last one. If
    // the last run already has the value blank_, raising rows_ is enough to extend it.
    if (runs_.empty() || std::prev(runs_.end())->second != blank_) runs_[rows_] = blank_;
    rows_ = row + 1;
    return true;
}

// Makes `row` the one whose stretches held_line_ points to; the row must already be reached, as
// the run that covers it is looked up. A row inside a run of blanks is taken out of it and becomes
// a line with a single blank stretch over the full width.
bool ansi_reader::hold_row(std::uint64_t row) {
    if (row == held_row_) return true;
    settle();
    try {
        const auto run = std::prev(runs_.upper_bound(row));
        if (run->second != HELD) {
            const int value = run->second;
            // set_run() comes before the new line is stored, because it erases the lines of the
            // rows it covers and lets go of the held row.
            set_run(row, row + 1, HELD);
            held_line line;
            line.emplace(0, stretch{width_, value, 0, {}});
            held_line_ = &lines_.emplace(row, std::move(line)).first->second;
        } else {
            // A HELD run may cover several neighbouring rows, but each of them has its own entry
            // in lines_.
            held_line_ = &lines_.find(row)->second;
        }
    } catch (const std::bad_alloc&) {
        refuse(ansi_status::no_memory, row);
        return false;
    }
    held_row_ = row;
    drawn_known_ = false;
    return true;
}

// Writes one cell into the held row. The stretches of a line follow each other without gaps from
// column 0 to width_, so some stretch always contains a column below width_. The cases are, in
// order: growing the last drawn stretch, overwriting a drawn cell, growing the drawn stretch to
// the left, and starting a new one inside blanks.
void ansi_reader::put(std::uint32_t column, unsigned char character, unsigned char value) {
    held_line& line = *held_line_;
    ++cells_visited_;
    // Drawing along a row grows the stretch last drawn in over the blanks
    // after it, which are given their new start only once it stops.
    if (drawn_known_ && column == drawn_at_->second.end) {
        // The column is below width_, so the drawn stretch does not reach the end of the row and a
        // next one exists. Its key may be out of date here, which does no harm because only its
        // end and its value are read.
        const auto next = std::next(drawn_at_);
        if (next->second.blank != HELD) {
            stretch& grown = drawn_at_->second;
            grown.cells.push_back(character);
            grown.cells.push_back(value);
            grown.end = column + 1;
            grown_into_next_ = next->second.end > column + 1;
            // The last blank of that stretch has been drawn over, so the stretch goes at once and
            // leaves settle() nothing to move.
            if (!grown_into_next_) line.erase(next);
            return;
        }
    }
    settle();
    held_line::iterator at;
    if (drawn_known_ && drawn_at_->first <= column && column < drawn_at_->second.end) {
        at = drawn_at_;
    } else {
        at = std::prev(line.upper_bound(column));
    }
    stretch& found = at->second;
    drawn_known_ = true;
    if (found.blank == HELD) {
        // `skipped` counts cells at the front of the vector that no longer belong to the stretch.
        // With a stretch starting at column 10 and 3 cells skipped, column 12 is cell 5, at bytes
        // 10 and 11.
        const std::size_t cell = 2 * (found.skipped + column - at->first);
        found.cells[cell] = character;
        found.cells[cell + 1] = value;
        drawn_at_ = at;
        return;
    }
    // A blank just after cells drawn: the drawn stretch grows over it.
    if (column == at->first && at != line.begin() && std::prev(at)->second.blank == HELD) {
        drawn_at_ = std::prev(at);
        stretch& before = drawn_at_->second;
        before.cells.push_back(character);
        before.cells.push_back(value);
        before.end = column + 1;
        if (found.end == column + 1) {
            line.erase(at);
        } else {
            const auto after = std::next(at);
            auto node = line.extract(at);
            node.key() = column + 1;
            line.insert(after, std::move(node));
        }
        return;
    }
    stretch drawn{column + 1, HELD, 0, {character, value}};
    // Drawing inside a blank stretch can leave three: [0, 80) drawn at column 40 becomes [0, 40),
    // [40, 41) and [41, 80). The right part is made first, while `found` still has its old end and
    // value.
    if (column + 1 < found.end) {
        line.emplace_hint(std::next(at), column + 1, stretch{found.end, found.blank, 0, {}});
    }
    if (column == at->first) {
        found = std::move(drawn);
        drawn_at_ = at;
    } else {
        found.end = column;
        drawn_at_ = line.emplace_hint(std::next(at), column, std::move(drawn));
    }
}

// Cuts the stretch at `column` so that a stretch starts there, without copying the cells to be
// kept. The side given up is left with cells that do not match its columns, so the caller must
// erase it before the line is used again.
void ansi_reader::split(held_line& line, std::uint32_t column, bool keep_right) {
    if (column == 0 || column >= width_) return;
    const auto at = std::prev(line.upper_bound(column));
    if (at->first == column) return;
    stretch& found = at->second;
    stretch right{found.end, found.blank, 0, {}};
    if (found.blank == HELD) {
        // The cells stay with the side kept; the other side is erased next.
        const std::size_t cut = found.skipped + (column - at->first);
        if (keep_right) {
            // The cells move to the right side whole, and the ones before the cut are only marked
            // as skipped, which saves shifting the rest to the front.
            right.skipped = cut;
            right.cells = std::move(found.cells);
            found.cells.clear();
            found.skipped = 0;
        } else {
            found.cells.resize(2 * cut);
        }
    }
    found.end = column;
    line.emplace(column, std::move(right));
}

// Gives the rows from `from` up to but not including `to` one value, dropping their lines. With
// {0: 7} over 10 rows, setting row 3 to HELD gives {0: 7, 3: HELD, 4: 7}. The range must not be
// empty, since an entry at `from` is made in any case.
void ansi_reader::set_run(std::uint64_t from, std::uint64_t to, int value) {
    forget_held_row();
    lines_.erase(lines_.lower_bound(from), lines_.lower_bound(to));
    // The run that holds `to` goes on from there.
    if (to < rows_) {
        const auto at_to = std::prev(runs_.upper_bound(to));
        // This entry is made before the erase below, which may remove the run that its value comes
        // from.
        if (at_to->first != to) runs_.emplace(to, at_to->second);
    }
    runs_.erase(runs_.lower_bound(from), runs_.lower_bound(to));
    const auto run = runs_.emplace(from, value).first;
    const auto next = std::next(run);
    // Neighbours with equal values are joined, so one key stands for the whole run: setting row 4
    // to HELD in the example leaves {0: 7, 3: HELD, 5: 7}.
    if (next != runs_.end() && next->second == value) runs_.erase(next);
    if (run != runs_.begin() && std::prev(run)->second == value) runs_.erase(run);
}

// Draws at the cursor in the current attribute and moves on. If the row is the held one, it has
// been reached already, and both calls are skipped; this is the usual case along a line of text.
void ansi_reader::draw(unsigned char character) {
    if (row_ != held_row_ && (!reach_row(row_) || !hold_row(row_))) return;
    try {
        // In the last column an inserted cell would push out only the one about to be drawn over,
        // so there the character simply replaces it.
        if (insert_ && column_ + 1 < width_) insert_cell();
        put(column_, character, attribute());
    } catch (const std::bad_alloc&) {
        refuse(ansi_status::no_memory, row_);
        return;
    }
    if (foreground_approximated_ || background_approximated_) ++approximated_cells_;
    // After the last column the cursor goes to the next row at once, not with the next character.
    // With wrapping off it stays, and the next character overwrites the same cell.
    if (column_ + 1 < width_) {
        ++column_;
    } else if (wrap_) {
        next_row();
    }
}

void ansi_reader::note_erased(std::uint64_t cells) {
    if (foreground_approximated_ || background_approximated_) approximated_cells_ += cells;
}

// Whole rows become one run, however many they are, so the cost does not grow with the width, and
// the lines they had are freed.
void ansi_reader::erase_rows(std::uint64_t from, std::uint64_t to) {
    if (from >= to) return;
    set_run(from, to, attribute());
    note_erased((to - from) * width_);
}

// Blanks the columns from `from_column` up to but not including `to_column` in the current
// attribute. One of the two must be an edge of the row, as split() leaves only one side of a cut
// usable.
void ansi_reader::erase(std::uint64_t row, std::uint32_t from_column, std::uint32_t to_column) {
    if (from_column >= to_column) return;
    if (from_column == 0 && to_column == width_) {
        erase_rows(row, row + 1);
        return;
    }
    if (!hold_row(row)) return;
    held_line& line = *held_line_;
    settle();
    // The stretch last drawn in may be cut or erased below, so drawn_at_ must not be used after
    // this point.
    drawn_known_ = false;
    try {
        // Erased from the start or to the end of the row, so that one side
        // of the cut is erased whole and the cells drawn stay where they are.
        split(line, to_column, true);
        split(line, from_column, false);
        line.erase(line.lower_bound(from_column), line.lower_bound(to_column));
        line.emplace(from_column, stretch{to_column, attribute(), 0, {}});
    } catch (const std::bad_alloc&) {
        refuse(ansi_status::no_memory, row);
        return;
    }
    note_erased(to_column - from_column);
}

void ansi_reader::erase_in_line(std::uint32_t how) {
    if (how > 2) {
        skip("ESC[" + std::to_string(how) + "K");
        return;
    }
    // The row is made to exist even if nothing was drawn in it, as erasing can fill it with a
    // coloured background.
    if (!reach_row(row_)) return;
    if (how == 2) {
        erase_rows(row_, row_ + 1);
    } else if (how == 0) {
        erase(row_, column_, width_);
    } else {
        erase(row_, 0, column_ + 1);
    }
}

void ansi_reader::erase_in_display(std::uint32_t how) {
    // The whole canvas is dropped and the cursor goes to the top left. Colours, modes and the rows
    // asked for by want_rows() stay as they are.
    if (how == 2) {
        forget_held_row();
        rows_ = 0;
        runs_.clear();
        lines_.clear();
        row_ = 0;
        column_ = 0;
        return;
    }
    if (how > 2) {
        skip("ESC[" + std::to_string(how) + "J");
        return;
    }
    // The cursor's own row is erased from or up to the cursor, and so
    // drawn; the rows above or below it are erased whole, as runs.
    if (!reach_row(row_)) return;
    if (how == 1) {
        erase_rows(0, row_);
        erase(row_, 0, column_ + 1);
        return;
    }
    erase(row_, column_, width_);
    if (refused()) return;
    if (attribute() == blank_) {
        // Blanks in the default attribute are what a canvas holds where
        // nothing was drawn: with nothing below the cursor's row, the
        // canvas ends there.
        forget_held_row();
        // Only runs that start below the cursor's row are removed; the one that covers it stays
        // and now ends at rows_. With 25 rows and the cursor in row 9, 10 rows remain.
        runs_.erase(runs_.upper_bound(row_), runs_.end());
        lines_.erase(lines_.upper_bound(row_), lines_.end());
        rows_ = row_ + 1;
    } else {
        erase_rows(row_ + 1, rows_);
    }
}

void ansi_reader::note_string(unsigned char kind, bool unterminated) {
    const std::size_t index = string_index(kind);
    if (index < string_counts_.size()) ++string_counts_[index];
    skip(string_name(kind, unterminated));
}

std::uint64_t ansi_reader::strings_met(unsigned char kind) const {
    const std::size_t index = string_index(kind);
    return index < string_counts_.size() ? string_counts_[index] : 0;
}

// Counts what was not acted on, by name. The list has a fixed greatest length, so input full of
// different sequences cannot make it grow without end; names that come too late share one counter.
void ansi_reader::skip(const std::string& name) {
    for (ansi_skipped& seen : skipped_) {
        if (seen.name == name) {
            ++seen.count;
            return;
        }
    }
    if (skipped_.size() < ANSI_MAX_SKIPPED_NAMES) {
        skipped_.push_back({name, 1});
    } else {
        ++other_skipped_;
    }
}

// Carries out a complete control sequence. Odd ones and those with intermediates are set aside
// first, so that their final byte is not mistaken for the plain command with the same letter.
void ansi_reader::act(const ansi_control_sequence& s) {
    if (s.odd || s.intermediate_count > 0) {
        skip(sequence_name(s));
        return;
    }
    if (s.private_marker != 0) {
        if ((s.final_byte == 'h' || s.final_byte == 'l') &&
            (s.private_marker == '?' || s.private_marker == '=')) {
            set_modes(s, s.final_byte == 'h');
        } else {
            skip(sequence_name(s));
        }
        return;
    }
    switch (s.final_byte) {
        case 'H':
        case 'f':
            // Positions count from 1 in the sequence and from 0 here. The column is held to the
            // width, but the row may lie far below the canvas: the limits are tested only when
            // something is drawn or erased there.
            row_ = s.at_least_one(0) - 1;
            column_ = std::min<std::uint32_t>(s.at_least_one(1) - 1, width_ - 1);
            return;
        case 'A': {
            std::uint32_t n = s.at_least_one(0);
            row_ = row_ > n ? row_ - n : 0;
            return;
        }
        case 'B':
            row_ = saturating_add(row_, s.at_least_one(0));
            return;
        case 'C':
            // The sum is taken in 64 bits, so a huge count ends in the last column instead of
            // wrapping around.
            column_ = static_cast<std::uint32_t>(
                std::min<std::uint64_t>(std::uint64_t{column_} + s.at_least_one(0), width_ - 1));
            return;
        case 'D': {
            std::uint32_t n = s.at_least_one(0);
            column_ = column_ > n ? column_ - n : 0;
            return;
        }
        case 's':
            saved_row_ = row_;
            saved_column_ = column_;
            return;
        case 'u':
            row_ = saved_row_;
            column_ = saved_column_;
            return;
        case 'J':
            erase_in_display(s.value(0));
            return;
        case 'K':
            erase_in_line(s.value(0));
            return;
        case 'm':
            select_graphic_rendition(s);
            return;
        case 't':
            true_colour(s);
            return;
        default:
            skip(sequence_name(s));
    }
}

void ansi_reader::set_modes(const ansi_control_sequence& s, bool on) {
    // One sequence can set several modes, and each is handled alone: an unknown one is counted
    // under its own number while the others still take effect. Mode 33 is known only with the '?'
    // marker, mode 7 with '=' too.
    for (std::size_t i = 0; i < s.parameter_count; ++i) {
        std::uint32_t mode = s.value(i);
        if (mode == 7) {
            wrap_ = on;
        } else if (mode == 33 && s.private_marker == '?') {
            ice_ = on;
        } else {
            skip(std::string("ESC[") + static_cast<char>(s.private_marker) + std::to_string(mode) +
                 (on ? "h" : "l"));
        }
    }
}

void ansi_reader::select_graphic_rendition(const ansi_control_sequence& s) {
    // ESC[m has no parameter but means a reset, so the loop runs at least once.
    const std::size_t count = std::max<std::size_t>(s.parameter_count, 1);
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint32_t p = s.value(i);
        if (const std::size_t parts = sub_parameters(s, i); parts > 0) {
            // The colon form keeps a colour's parts in one parameter:
            // 38:5:n, and 38:2:id:r:g:b whose colour space id may be left
            // out or empty, as 38:2:r:g:b or 38:2::r:g:b.
            const std::uint32_t form = s.value(i + 1);
            if ((p == 38 || p == 48) && form == 5 && parts == 2) {
                take_indexed_colour(p == 38, s.value(i + 2));
            } else if ((p == 38 || p == 48) && form == 2 && (parts == 4 || parts == 5)) {
                // Counting back from the last part finds red with or without the colour space id:
                // 38:2:r:g:b has 4 parts and red at i + 2, while 38:2:id:r:g:b has 5 and red at i
                // + 3.
                const std::size_t red = i + parts - 2;
                take_colour(p == 38, {channel(s.value(red)), channel(s.value(red + 1)),
                                      channel(s.value(red + 2))});
            } else {
                std::string name = "ESC[" + std::to_string(p);
                for (std::size_t part = i + 1; part <= i + parts; ++part) {
                    name += ':' + (s.given[part] ? std::to_string(s.values[part]) : "");
                }
                skip(name + "m");
            }
            // Steps over the sub-parameters, which would otherwise be read as attributes of their
            // own; the loop itself steps over the parameter they belong to.
            i += parts;
            continue;
        }
        if (p == 0) {
            foreground_ = 7;
            background_ = 0;
            bold_ = blink_ = reverse_ = false;
            foreground_approximated_ = background_approximated_ = false;
        } else if (p == 1) {
            bold_ = true;
        } else if (p == 2 || p == 22) {
            // Faint text has no place in the attribute byte, so 2 is treated like 22 and only
            // takes the intensity away.
            bold_ = false;
        } else if (p == 5 || p == 6) {
            blink_ = true;
        } else if (p == 25) {
            blink_ = false;
        } else if (p == 7) {
            reverse_ = true;
        } else if (p == 27) {
            reverse_ = false;
        } else if (p >= 30 && p <= 37) {
            foreground_ = TERMINAL_COLOUR[p - 30];
            foreground_approximated_ = false;
        } else if (p == 39) {
            foreground_ = 7;
            foreground_approximated_ = false;
        } else if (p >= 40 && p <= 47) {
            background_ = TERMINAL_COLOUR[p - 40];
            background_approximated_ = false;
        } else if (p == 49) {
            background_ = 0;
            background_approximated_ = false;
        } else if (p >= 90 && p <= 97) {
            foreground_ = 8 + TERMINAL_COLOUR[p - 90];
            foreground_approximated_ = false;
        } else if (p >= 100 && p <= 107) {
            background_ = 8 + TERMINAL_COLOUR[p - 100];
            background_approximated_ = false;
        } else if ((p == 38 || p == 48) && (s.value(i + 1) == 5 || s.value(i + 1) == 2)) {
            // The semicolon form spends the following parameters on the colour, so they are
            // stepped over. When neither 5 nor 2 follows, only the 38 or 48 is skipped: in
            // ESC[38;1m the 1 still turns on bold.
            if (s.value(i + 1) == 5) {
                take_indexed_colour(p == 38, s.value(i + 2));
                i += 2;
            } else {
                take_colour(p == 38, {channel(s.value(i + 2)), channel(s.value(i + 3)),
                                      channel(s.value(i + 4))});
                i += 4;
            }
        } else {
            skip("ESC[" + std::to_string(p) + "m");
        }
    }
}

void ansi_reader::take_indexed_colour(bool foreground, std::uint32_t number) {
    const std::uint32_t index = std::min<std::uint32_t>(number, 255);
    // The first sixteen are the terminal's own colours, in its order.
    take_colour(foreground, index < 16 ? VGA_COLOURS[(index & 8U) | TERMINAL_COLOUR[index & 7U]]
                                       : palette_colour(index));
}

// ESC[1;r;g;bt sets the foreground and ESC[0;r;g;bt the background; a first parameter above 1 is
// counted as skipped.
void ansi_reader::true_colour(const ansi_control_sequence& s) {
    const std::uint32_t which = s.value(0);
    if (which > 1) {
        skip(sequence_name(s));
        return;
    }
    take_colour(which == 1, {channel(s.value(1)), channel(s.value(2)), channel(s.value(3))});
}

// Sets the nearest colour the attribute byte can hold and remembers whether it is an exact match,
// for the count of approximated cells. Without ice_ a background is chosen from the first 8 only,
// because a higher one would set the bit that means blinking.
void ansi_reader::take_colour(bool foreground, const rgb& wanted) {
    const unsigned colour = nearest_vga_colour(wanted, foreground || ice_ ? 16 : 8);
    const rgb& got = VGA_COLOURS[colour];
    const bool approximated =
        got.red != wanted.red || got.green != wanted.green || got.blue != wanted.blue;
    if (foreground) {
        // The colour is the whole foreground, its intensity with it.
        foreground_ = colour;
        bold_ = false;
        foreground_approximated_ = approximated;
    } else {
        background_ = colour;
        background_approximated_ = approximated;
    }
}

// Takes an attribute byte apart so that attribute() gives the same byte back. The high bit is kept
// as blink_ and the background stays below 8; bold_ and reverse_ must be off, or they would change
// the colours again.
void ansi_reader::set_attribute(unsigned char value) {
    foreground_ = value & 15U;
    background_ = value >> 4 & 7U;
    blink_ = (value & HIGH_BIT) != 0;
    bold_ = reverse_ = false;
    foreground_approximated_ = background_approximated_ = false;
}

void ansi_reader::move_cursor(std::uint64_t row, std::uint32_t column) {
    row_ = std::min(row, ROW_CEILING);
    column_ = std::min(column, width_ - 1);
}

// Empties the canvas before blank_ changes, so rows reached from now on are filled with the new
// value and none remain from before.
void ansi_reader::clear_screen(unsigned char blank) {
    if (status_ != ansi_status::reading) return;
    erase_in_display(2);
    blank_ = blank;
}

void ansi_reader::clear_to_end_of_row() {
    if (status_ == ansi_status::reading) erase_in_line(0);
}

// Copies the columns from `from` up to but not including `to` as character and attribute pairs,
// whatever form the row is stored in. A row below the canvas reads as blanks in blank_ and is not
// created. `to` must not be above width_.
std::vector<unsigned char> ansi_reader::cells_of(std::uint64_t row, std::uint32_t from,
                                                 std::uint32_t to) {
    std::vector<unsigned char> cells;
    if (from >= to) return cells;
    cells.reserve(std::size_t{2} * (to - from));
    const auto blanks = [&cells](std::uint32_t count, int value) {
        for (std::uint32_t i = 0; i < count; ++i) {
            cells.push_back(BLANK_CHAR);
            cells.push_back(static_cast<unsigned char>(value));
        }
    };
    cells_visited_ += to - from;
    if (row >= rows_) {
        blanks(to - from, blank_);
        return cells;
    }
    const auto run = std::prev(runs_.upper_bound(row));
    if (run->second != HELD) {
        blanks(to - from, run->second);
        return cells;
    }
    // The held row may have a stretch with an out-of-date key, which the lookup by column below
    // would trust.
    settle();
    const held_line& line = lines_.find(row)->second;
    // Starts at the stretch that contains `from` and takes from each one the part inside the
    // range, so the first and last may be copied in part.
    for (auto part = std::prev(line.upper_bound(from)); part != line.end() && part->first < to;
         ++part) {
        const stretch& s = part->second;
        const std::uint32_t start = std::max(part->first, from);
        const std::uint32_t end = std::min(s.end, to);
        if (s.blank == HELD) {
            const auto first = s.cells.begin() +
                               static_cast<std::ptrdiff_t>(2 * (s.skipped + start - part->first));
            cells.insert(cells.end(), first, first + 2 * static_cast<std::ptrdiff_t>(end - start));
        } else {
            blanks(end - start, s.blank);
        }
    }
    return cells;
}

// Like split(), makes a stretch start at `column`, but copies the right-hand cells so that both
// sides remain complete. This is needed where cells on both sides of a replaced range survive.
void ansi_reader::cut(held_line& line, std::uint32_t column) {
    if (column == 0 || column >= width_) return;
    const auto at = std::prev(line.upper_bound(column));
    if (at->first == column) return;
    stretch& found = at->second;
    stretch right{found.end, found.blank, 0, {}};
    if (found.blank == HELD) {
        const std::size_t kept = 2 * (found.skipped + (column - at->first));
        right.cells.assign(found.cells.begin() + static_cast<std::ptrdiff_t>(kept),
                           found.cells.end());
        found.cells.resize(kept);
    }
    found.end = column;
    line.emplace_hint(std::next(at), column, std::move(right));
}

// Puts one stretch in place of the columns from `from` to its end in the held row. The caller must
// have called settle() and dropped drawn_at_, since stretches are looked up by key and may be
// erased. With both ends cut first, the erase removes whole stretches and leaves no gap.
bool ansi_reader::replace_stretches(std::uint64_t row, std::uint32_t from, stretch with) {
    held_line& line = *held_line_;
    try {
        cut(line, from);
        cut(line, with.end);
        line.erase(line.lower_bound(from), line.lower_bound(with.end));
        line.emplace(from, std::move(with));
    } catch (const std::bad_alloc&) {
        refuse(ansi_status::no_memory, row);
        return false;
    }
    return true;
}

// The length comes from the vector, two bytes a cell, and must not reach past the row's end. An
// empty vector changes nothing and does not create the row.
void ansi_reader::write_cells(std::uint64_t row, std::uint32_t from,
                              std::vector<unsigned char> cells) {
    const auto to = static_cast<std::uint32_t>(from + cells.size() / 2);
    if (from >= to || !reach_row(row) || !hold_row(row)) return;
    settle();
    drawn_known_ = false;
    if (!replace_stretches(row, from, stretch{to, HELD, 0, std::move(cells)})) return;
    cells_visited_ += to - from;
}

void ansi_reader::blank_cells(std::uint64_t row, std::uint32_t from, std::uint32_t to,
                              unsigned char value) {
    if (from >= to || !reach_row(row)) return;
    cells_visited_ += to - from;
    if (from == 0 && to == width_) {
        // A wholly blank row goes back into runs_, which frees its line and may join it with its
        // neighbours.
        set_run(row, row + 1, value);
        return;
    }
    if (!hold_row(row)) return;
    settle();
    drawn_known_ = false;
    replace_stretches(row, from, stretch{to, value, 0, {}});
}

// Shifts the held row right by one cell from the cursor on. The caller makes sure that the cursor
// is not in the last column.
void ansi_reader::insert_cell() {
    settle();
    drawn_known_ = false;
    held_line& line = *held_line_;
    const auto at = std::prev(line.upper_bound(column_));
    stretch& found = at->second;
    // A cell comes in at the cursor, to be drawn over at once, inside the
    // stretch there.
    if (found.blank == HELD) {
        const unsigned char blank[2] = {BLANK_CHAR, attribute()};
        found.cells.insert(found.cells.begin() + static_cast<std::ptrdiff_t>(
                                                     2 * (found.skipped + column_ - at->first)),
                           blank, blank + 2);
    }
    ++found.end;
    // The stretches after it move one right, the last first, so that no two
    // keys meet, and the last cell of the row is lost.
    for (auto part = std::prev(line.end()); part != at;) {
        const auto moved = part--;
        auto node = line.extract(moved);
        ++node.key();
        ++node.mapped().end;
        line.insert(std::move(node));
    }
    const auto last = std::prev(line.end());
    // The last stretch had a single cell and has moved out of the row entirely, as [79, 80) does
    // when it becomes [80, 81) at width 80. Otherwise the last stretch only gives up its final
    // cell.
    if (last->first == width_) {
        line.erase(last);
        return;
    }
    --last->second.end;
    if (last->second.blank == HELD) last->second.cells.resize(last->second.cells.size() - 2);
    ++cells_visited_;
}

void ansi_reader::fill_area(std::uint64_t top, std::uint32_t left, std::uint64_t bottom,
                            std::uint32_t right, unsigned char character, unsigned char value) {
    if (refused()) return;
    right = std::min(right, width_ - 1);
    // Blanks in the canvas's own attribute are what the rows past it hold.
    if (character == BLANK_CHAR && value == blank_ && rows_ > 0) {
        // The fill stops at the last existing row, as filling further would lengthen the canvas
        // without changing what it shows.
        bottom = std::min(bottom, rows_ - 1);
    } else if (character == BLANK_CHAR && value == blank_) {
        return;
    }
    // Reaching the bottom row first creates the whole area and tests the limits once, before a
    // cell is written.
    if (left > right || top > bottom || !reach_row(bottom)) return;
    for (std::uint64_t row = top; row <= bottom && !refused(); ++row) {
        if (character == BLANK_CHAR) {
            blank_cells(row, left, right + 1, value);
            continue;
        }
        try {
            std::vector<unsigned char> cells(std::size_t{2} * (right + 1 - left), character);
            // The vector starts out filled with the character, and the second byte of each pair is
            // then replaced by the attribute.
            for (std::size_t at = 1; at < cells.size(); at += 2) cells[at] = value;
            write_cells(row, left, std::move(cells));
        } catch (const std::bad_alloc&) {
            refuse(ansi_status::no_memory, row);
        }
    }
}

// Moves the rows of an area up or down by `lines` and blanks the rows set free in the current
// attribute. Zero lines, or as many as the area has, clear it: for rows 0 to 24 that is 25 or
// more. Past that test at least one row is moved, so the subtraction below cannot go under zero.
void ansi_reader::scroll_area(std::uint64_t top, std::uint32_t left, std::uint64_t bottom,
                              std::uint32_t right, std::uint64_t lines, bool up) {
    if (refused()) return;
    right = std::min(right, width_ - 1);
    if (left > right || top > bottom) return;
    const unsigned char value = attribute();
    if (lines == 0 || lines > bottom - top) {
        fill_area(top, left, bottom, right, BLANK_CHAR, value);
        return;
    }
    if (!reach_row(bottom)) return;
    const std::uint64_t moved = bottom - top + 1 - lines;
    for (std::uint64_t i = 0; i < moved && !refused(); ++i) {
        // Rows are taken from the side the content moves towards, so that each source row is read
        // before it is overwritten. Up by 3 in rows 0 to 24, row 0 receives row 3, and so on until
        // row 21 receives row 24.
        const std::uint64_t row = up ? top + i : bottom - i;
        const std::uint64_t from = up ? row + lines : row - lines;
        try {
            write_cells(row, left, cells_of(from, left, right + 1));
        } catch (const std::bad_alloc&) {
            refuse(ansi_status::no_memory, row);
        }
    }
    for (std::uint64_t i = 0; i < lines && !refused(); ++i) {
        blank_cells(up ? bottom - i : top + i, left, right + 1, value);
    }
}

void ansi_reader::delete_character() {
    if (refused() || !reach_row(row_)) return;
    try {
        // The rest of the row is copied out before it is written back one column to the left. In
        // the last column there is nothing to copy, and only the blank below is written.
        write_cells(row_, column_, cells_of(row_, column_ + 1, width_));
    } catch (const std::bad_alloc&) {
        refuse(ansi_status::no_memory, row_);
        return;
    }
    blank_cells(row_, width_ - 1, width_, attribute());
}

void ansi_reader::finish() {
    // Asked before the tokenizer finishes, because the result of its finish() tells only that
    // something was left incomplete, not whether it was a string.
    const bool in_string = tokenizer_.in_string();
    if (tokenizer_.finish()) {
        if (in_string) {
            note_string(tokenizer_.string_kind(), true);
        } else {
            ++cut_short_;
        }
    }
    if (refused()) return;
    // Adds the rows asked for by want_rows() that were never reached, as blanks in blank_.
    if (wanted_rows_ > rows_ && !reach_row(wanted_rows_ - 1)) return;
    forget_held_row();
    // The cells are laid out: the runs of blanks are written at last, once.
    const std::size_t row_bytes = std::size_t{2} * width_;
    const std::size_t size = static_cast<std::size_t>(rows_) * row_bytes;
    try {
        // Reserving the exact size avoids the spare room that growing by resize() alone may
        // allocate.
        if (size > cells_.capacity()) cells_.reserve(size);
        cells_.resize(size);
    } catch (const std::bad_alloc&) {
        refuse(ansi_status::no_memory, rows_ - 1);
        return;
    }
    for (auto run = runs_.begin(); run != runs_.end(); ++run) {
        // HELD rows are left to the loop over lines_, so the two loops together write each cell of
        // the canvas.
        if (run->second == HELD) continue;
        const auto next = std::next(run);
        const std::uint64_t end = next == runs_.end() ? rows_ : next->first;
        const unsigned char value = static_cast<unsigned char>(run->second);
        for (std::size_t at = static_cast<std::size_t>(run->first) * row_bytes;
             at < static_cast<std::size_t>(end) * row_bytes; at += 2) {
            cells_[at] = BLANK_CHAR;
            cells_[at + 1] = value;
        }
    }
    for (const auto& [row, line] : lines_) {
        std::size_t at = static_cast<std::size_t>(row) * row_bytes;
        for (auto part = line.begin(); part != line.end(); ++part) {
            const stretch& s = part->second;
            const std::size_t size = std::size_t{2} * (s.end - part->first);
            if (s.blank == HELD) {
                std::copy_n(s.cells.begin() + static_cast<std::ptrdiff_t>(2 * s.skipped), size,
                            cells_.begin() + static_cast<std::ptrdiff_t>(at));
            } else {
                for (std::size_t cell = at; cell < at + size; cell += 2) {
                    cells_[cell] = BLANK_CHAR;
                    cells_[cell + 1] = static_cast<unsigned char>(s.blank);
                }
            }
            at += size;
        }
    }
    runs_.clear();
    lines_.clear();
    // From here on HELD means that the cells are in cells_, with no line behind it. hold_row() and
    // cells_of() would look for that line, so drawing in these rows has to be over before finish()
    // is called.
    if (rows_ > 0) runs_[0] = HELD;
    forget_held_row();
}

}  // namespace txtcel::formats
