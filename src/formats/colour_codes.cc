/*
 * Takes colour codes out of a byte stream and turns them into calls on the ANSI reader, passing on
 * other bytes in their order. read() sends stretches without a code start straight through and
 * gathers the rest a byte at a time in waiting_, calling resolve() after each byte. resolve() asks
 * examine() whether the held bytes are a whole code, the start of one or neither, then acts,
 * waits, or draws the first byte and looks again. read_glyph() and finish() force a decision on
 * what is held, so finish() belongs after the last read().
 */
#include "formats/colour_codes.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>

#include "formats/screen_image.h"

namespace txtcel::formats {
namespace {

constexpr unsigned char CTRL_A = 0x01;
constexpr unsigned char LIGHT_GREY = 0x07;
constexpr unsigned char INTENSITY = 0x08;
constexpr std::string_view CLEAR_SCREEN = "@CLS@";
constexpr std::string_view CLEAR_TO_END = "@CLREOL@";
constexpr std::string_view POSITION = "@POS:";
// With "@POS:" and the closing @ this makes 5 + 3 + 1 = 9 bytes, which is COLOUR_CODE_MAX;
// allowing more digits needs a larger waiting_.
constexpr std::size_t POSITION_DIGITS = 3;
// The DOS colour of a Ctrl-A colour letter, by its place here.
constexpr std::string_view CTRL_A_COLOURS = "KBGCRMYW";
// The DOS colour of a Ctrl-A background digit, which counts in ANSI's order.
constexpr unsigned char ANSI_TO_DOS[8] = {0, 4, 2, 6, 1, 5, 3, 7};

int hex_value(unsigned char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

bool is_digit(unsigned char c) { return c >= '0' && c <= '9'; }

unsigned char upper(unsigned char c) {
    return c >= 'a' && c <= 'z' ? static_cast<unsigned char>(c - 'a' + 'A') : c;
}

// Whether `have` is `code` or the start of it.
bool begins(std::string_view code, const unsigned char* have, std::size_t size) {
    return size <= code.size() &&
           std::equal(have, have + size, code.begin(),
                      [](unsigned char a, char b) { return a == static_cast<unsigned char>(b); });
}

}  // namespace

bool colour_code_reader::starts_code(unsigned char byte) const {
    switch (codes_) {
        case colour_codes::pcboard:
            return byte == '@';
        case colour_codes::pipe:
            return byte == '|';
        case colour_codes::ctrl_a:
            return byte == CTRL_A;
        case colour_codes::none:
            break;
    }
    return false;
}

// Judges the held bytes, which resolve() has found to begin with a code start. A full waiting_ is
// never partial: the longest partial is "@POS:" and three digits, 8 bytes, so read() has room for
// one more.
colour_code_reader::match colour_code_reader::examine() const {
    const unsigned char* w = waiting_;
    const std::size_t n = waiting_size_;
    if (n < 2) return match::partial;
    switch (codes_) {
        case colour_codes::pcboard: {
            if (upper(w[1]) == 'X') {
                if (n > 2 && hex_value(w[2]) < 0) return match::none;
                if (n > 3) return hex_value(w[3]) < 0 ? match::none : match::whole;
                return match::partial;
            }
            // Both codes begin "@CL", so three bytes are partial either way and the fourth tells
            // them apart. Unlike the X of @X, these letters match in upper case only.
            for (std::string_view code : {CLEAR_SCREEN, CLEAR_TO_END}) {
                if (begins(code, w, n)) return n == code.size() ? match::whole : match::partial;
            }
            if (begins(POSITION, w, n)) return match::partial;
            if (n <= POSITION.size() || !begins(POSITION, w, POSITION.size())) return match::none;
            // Counts the last byte too, so "@POS:7@" gives 2, while "@POS:@" gives 1 and is no
            // code. Only the last byte needs a look, since those before it were judged as they
            // came.
            const std::size_t digits = n - POSITION.size();
            const unsigned char last = w[n - 1];
            if (is_digit(last)) return digits <= POSITION_DIGITS ? match::partial : match::none;
            return last == '@' && digits > 1 ? match::whole : match::none;
        }
        case colour_codes::pipe:
            if (!is_digit(w[1])) return match::none;
            if (n > 2) return is_digit(w[2]) ? match::whole : match::none;
            return match::partial;
        case colour_codes::ctrl_a:
            return match::whole;
        case colour_codes::none:
            break;
    }
    return match::none;
}

void colour_code_reader::draw_first() {
    reader_.read(waiting_, 1);
    --waiting_size_;
    // The two ranges overlap, hence memmove.
    std::memmove(waiting_, waiting_ + 1, waiting_size_);
}

void colour_code_reader::resolve(bool ended) {
    while (waiting_size_ > 0 && reading()) {
        if (!starts_code(waiting_[0])) {
            draw_first();
            continue;
        }
        const match found = examine();
        if (found == match::whole) {
            act();
            waiting_size_ = 0;
        } else if (found == match::none || ended) {
            if (codes_ == colour_codes::ctrl_a) {
                // examine() calls ^A and a second byte whole, whatever that byte is, so this is
                // reached only with the ^A by itself.
                reader_.note_skipped("a ^A alone at the end");
                waiting_size_ = 0;
            } else {
                // Only the first byte is given up, since a code may start within the rest: of
                // "@C@" the @ and the C are drawn and the last @ goes on waiting.
                draw_first();
            }
        } else {
            return;
        }
    }
}

void colour_code_reader::act() {
    const unsigned char* w = waiting_;
    const unsigned char now = reader_.current_attribute();
    switch (codes_) {
        case colour_codes::pcboard:
            if (upper(w[1]) == 'X') {
                // @X1F gives 1 << 4 | 15 = 0x1F, which replaces the whole attribute. examine() has
                // already ruled out the -1 of hex_value().
                reader_.set_attribute(
                    static_cast<unsigned char>(hex_value(w[2]) << 4 | hex_value(w[3])));
            } else if (waiting_size_ == CLEAR_SCREEN.size() && w[2] == 'L') {
                reader_.clear_screen();
            } else if (w[1] == 'C') {
                reader_.clear_to_end_of_row();
            } else {
                std::uint32_t column = 0;
                // Stops before the closing @. @POS:40@ moves to column 39 counted from 0, and
                // @POS:0@ goes to 0 instead of wrapping.
                for (std::size_t i = POSITION.size(); i + 1 < waiting_size_; ++i) {
                    column = column * 10 + (w[i] - '0');
                }
                reader_.move_to_column(column > 0 ? column - 1 : 0);
            }
            return;
        case colour_codes::pipe: {
            const unsigned number = 10U * (w[1] - '0') + (w[2] - '0');
            if (number < 16) {
                reader_.set_attribute(static_cast<unsigned char>((now & 0xF0U) | number));
            } else if (number < 32) {
                // |28 gives 28 & 7 = 4 as the background with HIGH_BIT set; |20 gives the same
                // background and drops the high bit the attribute had.
                const unsigned blink = number >= 24 ? HIGH_BIT : 0U;
                reader_.set_attribute(
                    static_cast<unsigned char>((now & 0x0FU) | (number & 7U) << 4 | blink));
            } else {
                reader_.note_skipped(std::string("|") + static_cast<char>(w[1]) +
                                     static_cast<char>(w[2]));
            }
            return;
        }
        case colour_codes::ctrl_a:
            act_on_ctrl_a(w[1]);
            return;
        case colour_codes::none:
            return;
    }
}

void colour_code_reader::act_on_ctrl_a(unsigned char letter) {
    const unsigned now = reader_.current_attribute();
    const unsigned char key = upper(letter);
    const std::size_t colour = CTRL_A_COLOURS.find(static_cast<char>(key));
    unsigned next;
    if (colour != std::string_view::npos) {
        // Replaces the low three bits only, so H and a colour combine in either order: 0x07 with H
        // is 0x0F, then R, at place 4, makes 0x0C.
        next = (now & 0xF8U) | static_cast<unsigned>(colour);
    } else if (key == 'H') {
        next = now | INTENSITY;
    } else if (key == 'I') {
        next = now | HIGH_BIT;
    } else if (key == 'N') {
        next = LIGHT_GREY;
    } else if (letter >= '0' && letter <= '7') {
        // Keeps the foreground and bit 7: the digit 4 looks up 1, so 0x07 becomes 0x17.
        next = (now & 0x8FU) | unsigned{ANSI_TO_DOS[letter - '0']} << 4;
    } else if (key == 'L') {
        reader_.clear_screen();
        return;
    } else {
        static constexpr char HEX[] = "0123456789ABCDEF";
        std::string name = "^A";
        if (letter > 0x20 && letter < 0x7F) {
            name += static_cast<char>(letter);
        } else {
            // A second ^A is taken as the letter of the first, and is noted as "^A 0x01".
            name += std::string(" 0x") + HEX[letter >> 4] + HEX[letter & 15U];
        }
        reader_.note_skipped(name);
        return;
    }
    reader_.set_attribute(static_cast<unsigned char>(next));
}

bool colour_code_reader::read(const unsigned char* data, std::size_t size) {
    std::size_t i = 0;
    while (i < size && reading()) {
        if (waiting_size_ == 0) {
            // Text up to the next start of a code goes to the reader at once.
            std::size_t end = i;
            while (end < size && !starts_code(data[end])) ++end;
            if (end > i && !reader_.read(data + i, end - i)) return false;
            i = end;
            if (i == size) break;
        }
        waiting_[waiting_size_++] = data[i++];
        resolve(false);
    }
    return reading();
}

bool colour_code_reader::read_glyph(unsigned char byte) {
    // What is held came before the glyph, so it must be settled first to keep the order.
    resolve(true);
    return reading() && reader_.read_glyph(byte);
}

void colour_code_reader::finish() { resolve(true); }

}  // namespace txtcel::formats
