/*
 * Splits the data into runs of text, handed to the canvas as they are, and codes, gathered in
 * code_ until code_size() says they are whole and act() carries them out on the canvas. A code may
 * be split between two calls of read(), as have_ keeps its place. A repeated pattern goes back
 * through take() byte by byte, so codes inside it act as codes in the data do. The codes draw on
 * one allowance of work, charged before they act.
 */
#include "formats/avatar.h"

#include <algorithm>
#include <cstdint>

namespace txtcel::formats {
namespace {

constexpr unsigned char CLEAR = 0x0C;   // ^L
constexpr unsigned char REPEAT = 0x19;  // ^Y
constexpr unsigned char CODE = 0x16;    // ^V

// The second bytes of the ^V codes.
enum : unsigned char {
    SET_ATTRIBUTE = 0x01,
    BLINK = 0x02,
    UP = 0x03,
    DOWN = 0x04,
    LEFT = 0x05,
    RIGHT = 0x06,
    CLEAR_TO_END = 0x07,
    MOVE = 0x08,
    INSERT = 0x09,
    SCROLL_UP = 0x0A,
    SCROLL_DOWN = 0x0B,
    CLEAR_AREA = 0x0C,
    FILL_AREA = 0x0D,
    DELETE_CHARACTER = 0x0E,
    REPEAT_PATTERN = 0x19,
};

// An attribute a code sets: bit 7 is only ever set by ^V ^B.
constexpr unsigned char WITHOUT_BLINK = 0x7F;

bool starts_code(unsigned char byte) { return byte == CLEAR || byte == REPEAT || byte == CODE; }

// A byte as a code's name shows it: a control as ^ and its letter.
std::string byte_name(unsigned char byte) {
    // 0x19 is shown as ^Y: 0x40 + 0x19 is 0x59, the letter Y.
    if (byte < 0x20) return std::string("^") + static_cast<char>('@' + byte);
    if (byte == 0x7F) return "^?";
    static const char HEX[] = "0123456789ABCDEF";
    return std::string("0x") + HEX[byte >> 4] + HEX[byte & 15];
}

// A row or column counted from 1, from 0; a 0 is taken as the first.
std::uint64_t from_one(unsigned char value) { return value == 0 ? 0 : value - 1U; }

// Sums are made in 64 bits and held to the largest column here, so that one past 32 bits does not
// come round to the left edge.
std::uint32_t column_at(std::uint64_t column) {
    return static_cast<std::uint32_t>(std::min<std::uint64_t>(column, UINT32_MAX));
}

}  // namespace

bool avatar_reader::read(const unsigned char* data, std::size_t size) {
    for (std::size_t i = 0; i < size && canvas_.status() == ansi_status::reading;) {
        // Only between codes does a byte start one: inside a code, 0x0C or 0x16 is a parameter.
        if (have_ == 0 && !starts_code(data[i])) {
            // Text and ANSI between the codes go to the canvas a run at a time.
            const unsigned char* end = std::find_if(data + i, data + size, starts_code);
            const auto run = static_cast<std::size_t>(end - (data + i));
            canvas_.read(data + i, run);
            i += run;
            continue;
        }
        take(data[i]);
        ++i;
    }
    return canvas_.status() == ansi_status::reading;
}

void avatar_reader::finish() {
    if (have_ > 0) canvas_.note_cut_short();
    have_ = 0;
}

void avatar_reader::take(unsigned char byte) {
    if (have_ == 0 && !starts_code(byte)) {
        canvas_.read(&byte, 1);
        return;
    }
    // The size is asked for again after each byte, as it grows with what is known: a ^V ^Y with a
    // pattern of 3 bytes is 2 long, then 3, then 7.
    code_[have_++] = byte;
    if (have_ < code_size()) return;
    // Cleared before act(), because a repeated pattern calls take() again and its first code must
    // start at code_[0].
    have_ = 0;
    act();
}

std::size_t avatar_reader::code_size() const {
    if (code_[0] == CLEAR) return 1;
    if (code_[0] == REPEAT) return 3;
    // Until the second byte is in, code_[1] is still that of an earlier code.
    if (have_ < 2) return 2;
    switch (code_[1]) {
        case SET_ATTRIBUTE:
            return 3;
        case MOVE:
            return 4;
        case SCROLL_UP:
        case SCROLL_DOWN:
            return 7;
        case CLEAR_AREA:
            return 5;
        case FILL_AREA:
            return 6;
        // At most 4 + 255 bytes, which fills code_ exactly.
        case REPEAT_PATTERN:
            // The length of the pattern, the pattern and the count.
            return have_ < 3 ? 3 : 4 + std::size_t{code_[2]};
        default:
            return 2;
    }
}

void avatar_reader::act() {
    if (code_[0] == CLEAR) {
        canvas_.set_insert(false);
        canvas_.clear_screen(AVATAR_CLEAR_ATTRIBUTE);
        canvas_.set_attribute(AVATAR_CLEAR_ATTRIBUTE);
        return;
    }
    if (code_[0] == REPEAT) {
        if (!spend(code_[2])) return;
        // The condition does the drawing, and ends the repeat early when the canvas takes no more;
        // a count of 0 draws nothing.
        for (unsigned i = 0; i < code_[2] && canvas_.read_glyph(code_[1]); ++i) {
        }
        return;
    }
    const unsigned char what = code_[1];
    if ((what < SET_ATTRIBUTE || what > DELETE_CHARACTER) && what != REPEAT_PATTERN) {
        canvas_.note_skipped("^V " + byte_name(what));
        return;
    }
    // A code that is skipped, here or as unknown above, changes nothing on the canvas and leaves
    // insert as it was.
    if (!spend(work_of(what))) return;
    // Any code but a repeat ends insert.
    if (what != REPEAT_PATTERN) canvas_.set_insert(false);
    const std::uint64_t row = canvas_.cursor_row();
    const std::uint32_t column = canvas_.cursor_column();
    switch (what) {
        case SET_ATTRIBUTE:
            canvas_.set_attribute(code_[2] & WITHOUT_BLINK);
            return;
        case BLINK:
            canvas_.set_blink();
            return;
        case UP:
            // Rows are unsigned, so row 0 has to be kept from going one up.
            if (row > 0) canvas_.move_cursor(row - 1, column);
            return;
        case DOWN:
            canvas_.move_cursor(row + 1, column);
            return;
        case LEFT:
            if (column > 0) canvas_.move_cursor(row, column - 1);
            return;
        case RIGHT:
            canvas_.move_cursor(row, column_at(std::uint64_t{column} + 1));
            return;
        case CLEAR_TO_END:
            canvas_.clear_to_end_of_row();
            return;
        case MOVE:
            canvas_.move_cursor(from_one(code_[2]), column_at(from_one(code_[3])));
            return;
        case INSERT:
            canvas_.set_insert(true);
            return;
        case SCROLL_UP:
        case SCROLL_DOWN:
            scroll(what == SCROLL_UP);
            return;
        case CLEAR_AREA:
            canvas_.set_attribute(code_[2] & WITHOUT_BLINK);
            fill(' ', code_[2] & WITHOUT_BLINK);
            return;
        case FILL_AREA:
            canvas_.set_attribute(code_[2] & WITHOUT_BLINK);
            fill(code_[3], code_[2] & WITHOUT_BLINK);
            return;
        case DELETE_CHARACTER:
            canvas_.delete_character();
            return;
        // Only ^V ^Y is left: the unknown codes have gone already.
        default:
            repeat_pattern();
    }
}

std::uint64_t avatar_reader::work_of(unsigned char what) const {
    switch (what) {
        case SCROLL_UP:
        case SCROLL_DOWN:
            // Bottom row times right column, as if the area began at the top left: rows 10 to 20
            // of columns 5 to 80 cost 20 * 80 = 1600, though they hold 836 cells.
            return std::uint64_t{code_[5]} * code_[6];
        case CLEAR_AREA:
            return std::uint64_t{code_[3]} * code_[4];
        case FILL_AREA:
            return std::uint64_t{code_[4]} * code_[5];
        case DELETE_CHARACTER:
            return std::uint64_t{canvas_.width()} - canvas_.cursor_column();
        case REPEAT_PATTERN:
            // The bytes read out, 30 for 3 bytes read 10 times. Codes within the pattern are
            // charged again, each for itself, when they act.
            return std::uint64_t{code_[2]} * code_[3 + code_[2]];
        default:
            return 1;
    }
}

// A refused code takes nothing, so a smaller one after it may still act: with 100 left, a repeat
// of 255 is skipped and one of 40 then leaves 60.
bool avatar_reader::spend(std::uint64_t cells) {
    if (cells <= work_left_) {
        work_left_ -= cells;
        return true;
    }
    canvas_.note_skipped("a code past the cells a file's codes may draw (" +
                         std::to_string(canvas_.limits().cells * AVATAR_WORK_PER_CELL) + ")");
    return false;
}

void avatar_reader::scroll(bool up) {
    canvas_.scroll_area(from_one(code_[3]), column_at(from_one(code_[4])), from_one(code_[5]),
                        column_at(from_one(code_[6])), code_[2], up);
}

void avatar_reader::fill(unsigned char character, unsigned char value) {
    // The area's rows and columns, from the cursor; the parameters after
    // the attribute (and the character).
    const std::size_t at = code_[1] == CLEAR_AREA ? 3 : 4;
    const unsigned rows = code_[at];
    const unsigned columns = code_[at + 1];
    // With no rows, the last row worked out below would be the one before the cursor, and from row
    // 0 would wrap to the largest number.
    if (rows == 0 || columns == 0) return;
    const std::uint64_t row = canvas_.cursor_row();
    const std::uint64_t column = canvas_.cursor_column();
    // Both corners are inside the area: 5 columns from column 10 end at column 14.
    canvas_.fill_area(row, column_at(column), row + rows - 1, column_at(column + columns - 1),
                      character, value);
}

void avatar_reader::repeat_pattern() {
    // The inner code has been gathered whole by now, so its pattern and count are dropped with it
    // and not read as text.
    if (repeating_) {
        canvas_.note_skipped("^V ^Y inside a pattern");
        return;
    }
    const std::size_t length = code_[2];
    const unsigned count = code_[3 + length];
    // The pattern, its length and its count are copied out first, as codes inside the pattern are
    // gathered in code_ over them.
    std::array<unsigned char, 255> pattern{};
    std::copy_n(code_.begin() + 3, length, pattern.begin());
    repeating_ = true;
    for (unsigned i = 0; i < count && canvas_.status() == ansi_status::reading; ++i) {
        for (std::size_t at = 0; at < length && canvas_.status() == ansi_status::reading; ++at) {
            // have_ is not cleared between passes, so a code begun at the end of one takes its
            // next bytes from the start of the following pass, or after the last from the data
            // behind the pattern.
            take(pattern[at]);
        }
    }
    repeating_ = false;
}

}  // namespace txtcel::formats
