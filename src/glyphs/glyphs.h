// The glyphs of the screen's 256 character bytes, both ways: each byte's
// glyph in UTF-8, ready to write, and the byte that draws a code point.
// Both tables are made from CP437_GLYPHS when the program is compiled. The
// bytes of a screen drawn in an Amiga font are ISO-8859-1 instead, and have
// a table of their own, one way.
#pragma once

#include <cstddef>

#include "glyphs/cp437_table.h"

namespace txtcel::glyphs {

// A glyph's UTF-8 bytes. Every glyph is in the Basic Multilingual Plane, so
// three bytes hold it.
struct utf8_glyph {
    unsigned char size;
    char bytes[3];
};

// What a screen's character bytes are.
enum class character_set {
    cp437,   // a PC's: code page 437, 0x01..0x1F and 0x7F drawn as pictures
    latin1,  // an Amiga's: ISO-8859-1
};

// The character an ISO-8859-1 byte stands for where it is no printable
// character (0x01..0x1F, 0x7F..0x9F): U+FFFD, the replacement character.
// These are control codes, which a screen's cell does not act on; the Amiga
// fonts draw them as nothing, as a box or as copies of other letters, so no
// character is theirs. One column wide, it keeps a row's columns and lets no
// control through to a terminal.
inline constexpr char32_t NO_LATIN1_CHARACTER = 0xFFFD;

// --- Interface ---

// The UTF-8 form of the glyph the screen draws for `byte`: U+0020 for 0x00.
constexpr const utf8_glyph& utf8_glyph_of(unsigned char byte);

// The UTF-8 forms of the 256 bytes of `set`, indexed by byte. For latin1,
// each printable byte (0x20..0x7E, 0xA0..0xFF) is its own code point, 0x00
// is U+0020 (a blank, as every screen draws it) and the control codes are
// NO_LATIN1_CHARACTER.
constexpr const utf8_glyph* utf8_glyphs(character_set set);

// The byte whose glyph `code_point` is, or -1 when no byte draws it. Besides
// the glyphs of the table, the control code points U+0000..U+001F and U+007F
// are their own bytes (U+0009 is the byte 0x09, as the tab is in DOS text),
// and a few code points that stand for the same sign as a glyph give that
// glyph's byte; GLYPH_ALTERNATIVES lists them. U+0020 is the byte 0x20, not
// 0x00, whose glyph it also is.
constexpr int cp437_byte(char32_t code_point);

// cp437_byte for a decoder's inner loop: for U+0080..U+FFFF, the byte or 0
// when no byte draws the code point.
constexpr unsigned char bmp_cp437_byte(char16_t code_point);

// --- Inline implementations ---

struct glyph_alternative {
    char32_t code_point;
    unsigned char byte;
};

// Code points that name the sign a glyph draws, where the table holds
// another code point for it. Unicode gives such pairs as equivalents (the
// ohm and micro signs, the summation sign) or the PC's own glyph is drawn to
// serve both (its ß is the β of its Greek row, its ε serves as "element of").
// Pairs that only look alike (∅ and φ, ▶ and ►) are left out.
inline constexpr glyph_alternative GLYPH_ALTERNATIVES[] = {
    {0x03B2, 0xE1},  // β Greek small beta, for ß
    {0x03BC, 0xE6},  // μ Greek small mu, for the micro sign µ
    {0x03D5, 0xED},  // ϕ Greek phi symbol, for φ
    {0x2126, 0xEA},  // Ω ohm sign, for Greek capital omega Ω
    {0x2208, 0xEE},  // ∈ element of, for Greek small epsilon ε
    {0x2211, 0xE4},  // ∑ n-ary summation, for Greek capital sigma Σ
};

namespace detail {

constexpr utf8_glyph encode_glyph(char32_t code_point) {
    if (code_point < 0x80) return {1, {static_cast<char>(code_point), 0, 0}};
    if (code_point < 0x800) {
        return {2,
                {static_cast<char>(0xC0 | code_point >> 6),
                 static_cast<char>(0x80 | (code_point & 0x3F)), 0}};
    }
    return {3,
            {static_cast<char>(0xE0 | code_point >> 12),
             static_cast<char>(0x80 | (code_point >> 6 & 0x3F)),
             static_cast<char>(0x80 | (code_point & 0x3F))}};
}

struct utf8_glyph_table {
    utf8_glyph glyphs[256];
};

constexpr utf8_glyph_table make_utf8_glyph_table() {
    utf8_glyph_table table{};
    for (std::size_t byte = 0; byte < 256; ++byte) {
        table.glyphs[byte] = encode_glyph(CP437_GLYPHS[byte]);
    }
    return table;
}

inline constexpr utf8_glyph_table UTF8_GLYPHS = make_utf8_glyph_table();

constexpr char32_t latin1_character(std::size_t byte) {
    if (byte == 0x00) return 0x0020;
    if (byte < 0x20 || (byte >= 0x7F && byte < 0xA0)) return NO_LATIN1_CHARACTER;
    return static_cast<char32_t>(byte);
}

constexpr utf8_glyph_table make_latin1_table() {
    utf8_glyph_table table{};
    for (std::size_t byte = 0; byte < 256; ++byte) {
        table.glyphs[byte] = encode_glyph(latin1_character(byte));
    }
    return table;
}

inline constexpr utf8_glyph_table UTF8_LATIN1 = make_latin1_table();

// The reverse lookup, one entry for each code point of the Basic
// Multilingual Plane: the byte that draws it, or 0 for none. No code point
// from U+0080 up is drawn by 0x00, so 0 is free to mean none; the entries
// below U+0080 stay 0, as those code points are their own bytes.
struct reverse_table {
    unsigned char byte_of[0x10000];
};

constexpr reverse_table make_reverse_table() {
    reverse_table table{};
    for (std::size_t byte = 1; byte < 256; ++byte) {
        if (CP437_GLYPHS[byte] >= 0x80) {
            table.byte_of[CP437_GLYPHS[byte]] = static_cast<unsigned char>(byte);
        }
    }
    for (const glyph_alternative& alternative : GLYPH_ALTERNATIVES) {
        table.byte_of[alternative.code_point] = alternative.byte;
    }
    return table;
}

inline constexpr reverse_table REVERSE = make_reverse_table();

}  // namespace detail

constexpr const utf8_glyph& utf8_glyph_of(unsigned char byte) {
    return detail::UTF8_GLYPHS.glyphs[byte];
}

constexpr const utf8_glyph* utf8_glyphs(character_set set) {
    return set == character_set::latin1 ? detail::UTF8_LATIN1.glyphs : detail::UTF8_GLYPHS.glyphs;
}

constexpr int cp437_byte(char32_t code_point) {
    // Below U+0080 every code point is its own byte: ASCII draws itself, and
    // the control code points are the bytes they stand for.
    if (code_point < 0x80) return static_cast<int>(code_point);
    if (code_point > 0xFFFF) return -1;
    int byte = detail::REVERSE.byte_of[code_point];
    return byte == 0 ? -1 : byte;
}

constexpr unsigned char bmp_cp437_byte(char16_t code_point) {
    return detail::REVERSE.byte_of[code_point];
}

}  // namespace txtcel::glyphs
