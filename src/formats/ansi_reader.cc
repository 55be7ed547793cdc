/*
 * Turns a stream of character bytes and escape sequences into a grid of character and attribute
 * pairs, stored row after row in `cells_`. A byte goes through the tokenizer, and the token that
 * comes out either draws, moves the cursor, changes the colours or modes, or is counted as
 * skipped. Cursor moves change only `row_` and `column_`; drawing and the partial erases first
 * call reach_row(), which adds the missing rows or refuses. Drawing and erasing both take their
 * attribute from the current rendition. Once `status_` leaves `reading`, further bytes are
 * ignored, and finish() comes last, to settle a sequence still open and the final height.
 */
#include "formats/ansi_reader.h"

#include <algorithm>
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
// sequence holds and no control is: it ends a control sequence as any such
// byte does, and is a string's content inside one.
constexpr unsigned char GLYPH_STAND_IN = 0x80;
// The cursor's row never wraps around, however far it is moved.
constexpr std::uint64_t ROW_CEILING = std::uint64_t{1} << 62;

// The 24-bit colour of an entry of the 256-colour palette from 16 up: a
// cube of 6 levels a channel, then 24 greys.
rgb palette_colour(unsigned index) {
    // The greys run from 8 at index 232 to 238 at index 255, in steps of 10.
    if (index >= 232) {
        int grey = 8 + 10 * static_cast<int>(index - 232);
        return {grey, grey, grey};
    }
    static constexpr int LEVEL[6] = {0, 95, 135, 175, 215, 255};
    // The cube counts blue fastest, then green, then red. Index 208 gives 192, so the levels are
    // 192 / 36 = 5, 192 / 6 % 6 = 2 and 192 % 6 = 0: the colour {255, 135, 0}. An index below 16
    // would wrap around here, so the caller must handle those itself.
    unsigned cube = index - 16;
    return {LEVEL[cube / 36], LEVEL[cube / 6 % 6], LEVEL[cube % 6]};
}

// A colour channel as given, clamped to the 255 it may reach.
int channel(std::uint32_t value) { return static_cast<int>(std::min<std::uint32_t>(value, 255)); }

// The test subtracts from the ceiling instead of adding first, so the sum cannot overflow. It
// needs `b` to be at most ROW_CEILING, which the callers' 1 and 32-bit counts are.
std::uint64_t saturating_add(std::uint64_t a, std::uint64_t b) {
    return a > ROW_CEILING - b ? ROW_CEILING : a + b;
}

std::string escape_name(unsigned char byte) {
    // A space or a control byte would be invisible in a message, so it is given as two hex digits:
    // 0x1B becomes "ESC 0x1B".
    if (byte > 0x20 && byte < 0x7F) return std::string("ESC ") + static_cast<char>(byte);
    static const char DIGITS[] = "0123456789ABCDEF";
    return std::string("ESC 0x") + DIGITS[byte >> 4] + DIGITS[byte & 15];
}

// A control sequence's name: its marker, intermediates and final byte, and
// for the modes their numbers, as the modes are told apart by them.
std::string sequence_name(const ansi_control_sequence& s) {
    std::string name = "ESC[";
    if (s.private_marker != 0) name += static_cast<char>(s.private_marker);
    // Other sequences leave their parameters out, so that ones differing only in their numbers
    // share a name and are counted together by skip().
    if (s.final_byte == 'h' || s.final_byte == 'l') {
        for (std::size_t i = 0; i < s.parameter_count; ++i) {
            if (i > 0) name += ';';
            // A parameter left out stays empty between its semicolons, so the name shows what was
            // written and not a default.
            if (s.given[i]) name += std::to_string(s.values[i]);
        }
    }
    // The bound keeps the loop inside the stored intermediates even when the count is higher.
    for (std::size_t i = 0; i < std::min(s.intermediate_count, ANSI_MAX_INTERMEDIATES); ++i) {
        name += static_cast<char>(s.intermediates[i]);
    }
    name += static_cast<char>(s.final_byte);
    return name;
}

}  // namespace

// A width of 0 is raised to 1, because rows() and the limit checks divide by it and `width_ - 1`
// must be a column.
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
    for (;;) {
        // One byte can yield more than one token: while `again` is set, the same byte is stepped
        // once more after its token has been acted on.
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
                skip(escape_name(tokenizer_.escape_byte()));
                break;
            case ansi_token_kind::string:
                skip(std::string("ESC ") + static_cast<char>(tokenizer_.string_kind()) +
                     (tokenizer_.string_unterminated() ? " string without its end" : " string"));
                break;
            case ansi_token_kind::interrupted:
                skip("an interrupted sequence");
                break;
        }
        // The status is tested too, so that a refusal or an end met while acting on a token stops
        // the same byte from being taken further.
        if (!step.again || status_ != ansi_status::reading) break;
    }
    return status_ == ansi_status::reading;
}

void ansi_reader::act_on_text(unsigned char byte) {
    switch (byte) {
        case CARRIAGE_RETURN:
            column_ = 0;
            return;
        // A line feed also returns to column 0, with or without a CR before it. As draw() has
        // already wrapped after a full row, a CR LF there leaves an empty row.
        case LINE_FEED:
            next_row();
            return;
        case TAB: {
            // The next stop is strictly to the right: column 5 goes to 8, and column 8 to 16. In
            // 80 columns a tab from column 72 or later finds stop 80, which is off the row, so it
            // wraps or stays at column 79. The cells passed over are not written.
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
        // The cursor stops at the left edge without going back a row, and the character there is
        // not erased.
        case BACKSPACE:
            if (column_ > 0) --column_;
            return;
        // The bell is dropped without being counted as skipped.
        case ANSI_BEL:
            return;
        case END_OF_DATA:
            status_ = ansi_status::ended;
            return;
        default:
            draw(byte);
    }
}

void ansi_reader::next_row() {
    row_ = saturating_add(row_, 1);
    column_ = 0;
}

unsigned char ansi_reader::attribute() const {
    unsigned foreground = foreground_ | (bold_ ? 8U : 0U);
    unsigned background = background_;
    // Reverse video swaps the colours; intensity and bit 7 stay where they
    // are, as the display adapter keeps them.
    if (reverse_) {
        // Only the low three bits change places. Bold grey on black has foreground 15 and
        // background 0; reversed they become 8 and 7, which gives the attribute 0x78.
        unsigned swapped = (foreground & 8U) | (background & 7U);
        background = (background & 8U) | (foreground & 7U);
        foreground = swapped;
    }
    // Blinking and a bright background share bit 7, so either sets it. Which of the two it shows
    // is settled for the whole canvas by ice().
    bool high_bit = blink_ || background >= 8;
    return static_cast<unsigned char>((foreground & 15U) | (background & 7U) << 4 |
                                      (high_bit ? HIGH_BIT : 0U));
}

// Must succeed before a cell of `row` is written. On a refusal the canvas is emptied, so that
// rows() is 0, while `row_` is left alone for refused_row() to report.
bool ansi_reader::reach_row(std::uint64_t row) {
    if (row < rows()) return true;
    if (row >= limits_.rows) {
        status_ = ansi_status::too_many_rows;
        cells_.clear();
        return false;
    }
    // Dividing the limit avoids a product that could overflow, and bounds the size computed below.
    // With the default limits, a width of 200 allows 671088 rows, so there the cells run out
    // before the rows.
    if ((row + 1) > limits_.cells / width_) {
        status_ = ansi_status::too_many_cells;
        cells_.clear();
        return false;
    }
    const std::size_t size = static_cast<std::size_t>((row + 1) * width_ * 2);
    try {
        const std::size_t old = cells_.size();
        cells_.resize(size);
        // Only the new cells are filled, so what is already drawn stays. They get the default
        // attribute and not the current one, since rows the cursor merely passed were never drawn
        // on.
        for (std::size_t at = old; at < size; at += 2) {
            cells_[at] = BLANK_CHAR;
            cells_[at + 1] = static_cast<unsigned char>(DEFAULT_ATTRIBUTE);
        }
    } catch (const std::bad_alloc&) {
        status_ = ansi_status::no_memory;
        cells_.clear();
        return false;
    }
    return true;
}

void ansi_reader::draw(unsigned char character) {
    if (!reach_row(row_)) return;
    // `column_` is kept below `width_` by whatever moves the cursor, so this stays inside the row
    // just reached.
    std::size_t at = static_cast<std::size_t>((row_ * width_ + column_) * 2);
    cells_[at] = character;
    cells_[at + 1] = attribute();
    // This counts drawings, not places: a cell drawn over in an approximated colour counts again.
    if (foreground_approximated_ || background_approximated_) ++approximated_cells_;
    // With wrapping off the cursor stays in the last column, and further characters overwrite that
    // cell.
    if (column_ + 1 < width_) {
        ++column_;
    } else if (wrap_) {
        next_row();
    }
}

// The range excludes `to_cell`, and its rows must already exist. The blanks take the current
// attribute, so an erase paints the background colour.
void ansi_reader::erase(std::uint64_t from_cell, std::uint64_t to_cell) {
    const unsigned char value = attribute();
    for (std::uint64_t cell = from_cell; cell < to_cell; ++cell) {
        cells_[static_cast<std::size_t>(2 * cell)] = BLANK_CHAR;
        cells_[static_cast<std::size_t>(2 * cell + 1)] = value;
    }
    if (foreground_approximated_ || background_approximated_) {
        approximated_cells_ += to_cell - from_cell;
    }
}

void ansi_reader::erase_in_line(std::uint32_t how) {
    if (how > 2) {
        skip("ESC[" + std::to_string(how) + "K");
        return;
    }
    if (!reach_row(row_)) return;
    const std::uint64_t start = row_ * width_;
    // The cursor's own cell is erased in either direction. At column 10 of 80, 0 erases columns 10
    // to 79, 1 erases 0 to 10, and 2 erases the whole row.
    std::uint64_t from = how == 0 ? start + column_ : start;
    std::uint64_t to = how == 1 ? start + column_ + 1 : start + width_;
    erase(from, to);
}

void ansi_reader::erase_in_display(std::uint32_t how) {
    // Dropping the cells takes the canvas back to no rows. Rows made afterwards are blank in the
    // default attribute, whatever colours are set now.
    if (how == 2) {
        cells_.clear();
        row_ = 0;
        column_ = 0;
        return;
    }
    if (how > 2) {
        skip("ESC[" + std::to_string(how) + "J");
        return;
    }
    // Below the cursor are only the rows drawn so far; the cursor's own row
    // is erased from or up to the cursor, and so drawn.
    if (!reach_row(row_)) return;
    // Cells are numbered along the rows, so a single range covers part of the cursor's row and the
    // whole rows after or before it. In 80 columns, row 2 and column 5 is cell 165.
    const std::uint64_t cursor = row_ * width_ + column_;
    if (how == 0) {
        erase(cursor, rows() * width_);
    } else {
        erase(0, cursor + 1);
    }
}

void ansi_reader::skip(const std::string& name) {
    // A name already listed goes on being counted when the list is full; only names with no entry
    // go to the common count. The list's limit also keeps this search short.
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

void ansi_reader::act(const ansi_control_sequence& s) {
    // This comes before the final byte is looked at, as an intermediate makes it a different
    // sequence from the plain one with the same final byte.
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
            // Positions are given from 1 and kept from 0: ESC[5;10H sets row 4 and column 9. The
            // column is clamped to the canvas, but the row is not, since the limits are applied
            // only when something is drawn there.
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
            // The sum is made in 64 bits, so a huge count cannot wrap around before it is clamped
            // to the last column.
            column_ = static_cast<std::uint32_t>(
                std::min<std::uint64_t>(std::uint64_t{column_} + s.at_least_one(0), width_ - 1));
            return;
        case 'D': {
            std::uint32_t n = s.at_least_one(0);
            column_ = column_ > n ? column_ - n : 0;
            return;
        }
        // There is one saved place, not a stack. It starts at row 0, column 0, so a restore
        // without a save goes there.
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
    for (std::size_t i = 0; i < s.parameter_count; ++i) {
        std::uint32_t mode = s.value(i);
        // Mode 7 counts after either marker, but 33 only after '?'. Modes are taken one by one, so
        // an unknown number is noted without stopping those after it.
        if (mode == 7) {
            wrap_ = on;
        } else if (mode == 33 && s.private_marker == '?') {
            // Cells already drawn keep their attributes, but the new setting changes how many
            // background colours take_colour() may choose from.
            ice_ = on;
        } else {
            skip(std::string("ESC[") + static_cast<char>(s.private_marker) + std::to_string(mode) +
                 (on ? "h" : "l"));
        }
    }
}

void ansi_reader::select_graphic_rendition(const ansi_control_sequence& s) {
    // At least one pass is made, so that ESC[m without parameters is handled through value(0), as
    // a reset.
    const std::size_t count = std::max<std::size_t>(s.parameter_count, 1);
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint32_t p = s.value(i);
        if (p == 0) {
            foreground_ = 7;
            background_ = 0;
            bold_ = blink_ = reverse_ = false;
            foreground_approximated_ = background_approximated_ = false;
        } else if (p == 1) {
            // Bold is kept apart from the colour and joined to it in attribute(), so 1;31 and 31;1
            // give the same result.
            bold_ = true;
        } else if (p == 2 || p == 22) {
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
            // The brightness here is part of the colour itself, so a later 22 does not take it
            // away, while a later 30 to 37 replaces it.
            foreground_ = 8 + TERMINAL_COLOUR[p - 90];
            foreground_approximated_ = false;
        } else if (p >= 100 && p <= 107) {
            background_ = 8 + TERMINAL_COLOUR[p - 100];
            background_approximated_ = false;
        } else if ((p == 38 || p == 48) && (s.value(i + 1) == 5 || s.value(i + 1) == 2)) {
            // A 38 or 48 followed by neither 5 nor 2 does not come here: it is skipped alone, and
            // the numbers after it are read as codes of their own.
            const bool indexed = s.value(i + 1) == 5;
            if (indexed) {
                // The clamp keeps palette_colour() within its greys: 300 is taken as 255.
                const std::uint32_t index = std::min<std::uint32_t>(s.value(i + 2), 255);
                // The first sixteen are the terminal's own colours, in its order.
                take_colour(p == 38, index < 16
                                         ? VGA_COLOURS[(index & 8U) | TERMINAL_COLOUR[index & 7U]]
                                         : palette_colour(index));
                // This moves to the last number used, and the loop's own step goes past it. In
                // 38;5;208;1 the next code read is the 1, as bold.
                i += 2;
            } else {
                take_colour(p == 38, {channel(s.value(i + 2)), channel(s.value(i + 3)),
                                      channel(s.value(i + 4))});
                // The mode and the three channels are passed over, so that a channel value is not
                // read as a code.
                i += 4;
            }
        } else {
            skip("ESC[" + std::to_string(p) + "m");
        }
    }
}

void ansi_reader::true_colour(const ansi_control_sequence& s) {
    // The first number picks the side, 1 for the foreground and 0 for the background, and the
    // channels follow: ESC[1;255;128;0t sets an orange foreground.
    const std::uint32_t which = s.value(0);
    if (which > 1) {
        skip(sequence_name(s));
        return;
    }
    take_colour(which == 1, {channel(s.value(1)), channel(s.value(2)), channel(s.value(3))});
}

void ansi_reader::take_colour(bool foreground, const rgb& wanted) {
    // The test groups as `(foreground || ice_) ? 16 : 8`. Without iCE a background of 8 or more
    // would set bit 7 and blink, so only the first eight are offered.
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

void ansi_reader::finish(std::uint64_t rows) {
    // An open sequence is counted even when the drawing was refused, as this comes before that
    // test.
    if (tokenizer_.finish()) ++cut_short_;
    if (refused()) return;
    // A record's height is honoured as far as the limits let the canvas grow.
    std::uint64_t most = std::min(limits_.rows, limits_.cells / width_);
    std::uint64_t wanted = std::min(rows, most);
    // The height only adds rows and never cuts any: with 10 rows drawn and 25 asked for, 15 blank
    // rows are added. As `wanted` is above rows() it is at least 1, so `wanted - 1` cannot wrap
    // around. If memory runs out here, the status becomes `no_memory` and the canvas is lost.
    if (wanted > this->rows()) {
        const std::uint64_t row = row_;
        reach_row(wanted - 1);
        row_ = row;
    }
}

}  // namespace txtcel::formats
