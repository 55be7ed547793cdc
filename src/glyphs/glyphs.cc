#include "glyphs/glyphs.h"

namespace txtcel::glyphs {

namespace {

// The tables of glyphs.h are built on what the compiler checks here: each
// glyph fits three UTF-8 bytes, no two bytes share a glyph, and an
// alternative never takes a code point that the table gives to a byte.
constexpr bool glyphs_fit_three_bytes() {
    for (char32_t code_point : CP437_GLYPHS) {
        if (code_point > 0xFFFF) return false;
    }
    return true;
}

constexpr bool table_is_one_to_one() {
    for (std::size_t byte = 1; byte < 256; ++byte) {
        if (cp437_byte(CP437_GLYPHS[byte]) != static_cast<int>(byte)) return false;
    }
    return true;
}

constexpr bool alternatives_are_apart() {
    for (const glyph_alternative& alternative : GLYPH_ALTERNATIVES) {
        if (alternative.code_point < 0x80 || alternative.code_point > 0xFFFF ||
            cp437_byte(alternative.code_point) != alternative.byte)
            return false;
        for (char32_t code_point : CP437_GLYPHS) {
            if (code_point == alternative.code_point) return false;
        }
    }
    return true;
}

static_assert(glyphs_fit_three_bytes());
static_assert(table_is_one_to_one());
static_assert(alternatives_are_apart());

}  // namespace

}  // namespace txtcel::glyphs
