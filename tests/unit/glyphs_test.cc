#include "glyphs/glyphs.h"

#include <gtest/gtest.h>
#include <iconv.h>

#include <cstdint>
#include <map>
#include <ostream>
#include <string>

namespace txtcel::glyphs {
namespace {

// One byte of IBM437 through glibc's converter, an account of the code page
// kept apart from ours.
class iconv_from_ibm437 {
  public:
    explicit iconv_from_ibm437(const char* to) : converter_(iconv_open(to, "IBM437")) {}
    ~iconv_from_ibm437() {
        if (opened()) iconv_close(converter_);
    }
    iconv_from_ibm437(const iconv_from_ibm437&) = delete;
    iconv_from_ibm437& operator=(const iconv_from_ibm437&) = delete;

    // iconv_open gives (iconv_t)-1 when it has no such converter.
    bool opened() const { return reinterpret_cast<std::intptr_t>(converter_) != -1; }

    // The bytes `byte` converts to; empty when it does not convert.
    std::string convert(unsigned char byte) {
        char in[1] = {static_cast<char>(byte)};
        char out[16];
        char* in_at = in;
        char* out_at = out;
        std::size_t in_left = sizeof in;
        std::size_t out_left = sizeof out;
        iconv(converter_, nullptr, nullptr, nullptr, nullptr);
        if (iconv(converter_, &in_at, &in_left, &out_at, &out_left) == static_cast<std::size_t>(-1))
            return {};
        return {out, static_cast<std::size_t>(out_at - out)};
    }

  private:
    iconv_t converter_;
};

std::string glyph_bytes(unsigned char byte) {
    const utf8_glyph& glyph = utf8_glyph_of(byte);
    return {glyph.bytes, glyph.size};
}

bool printable(int byte) { return (byte >= 0x20 && byte <= 0x7E) || byte >= 0x80; }

TEST(cp437_table, printable_halves_match_glibc_iconv) {
    iconv_from_ibm437 to_utf32("UTF-32LE");
    iconv_from_ibm437 to_utf8("UTF-8");
    ASSERT_TRUE(to_utf32.opened() && to_utf8.opened()) << "glibc has no IBM437 converter";
    for (int byte = 0; byte < 256; ++byte) {
        if (!printable(byte)) continue;
        SCOPED_TRACE(byte);
        const auto b = static_cast<unsigned char>(byte);
        const std::string utf32 = to_utf32.convert(b);
        ASSERT_EQ(utf32.size(), 4u);
        char32_t code_point = 0;
        for (int i = 3; i >= 0; --i) {
            code_point = code_point << 8 | static_cast<unsigned char>(utf32[i]);
        }
        EXPECT_EQ(CP437_GLYPHS[byte], code_point);
        EXPECT_EQ(glyph_bytes(b), to_utf8.convert(b));
    }
}

// The pictures the screen draws for the control bytes, written out here as
// the compiler reads them from this file's UTF-8.
TEST(cp437_table, draws_pictures_for_the_control_bytes) {
    const std::u32string pictures = U"☺☻♥♦♣♠•◘○◙♂♀♪♫☼►◄↕‼¶§▬↨↑↓→←∟↔▲▼";
    const std::string pictures_utf8 = "☺☻♥♦♣♠•◘○◙♂♀♪♫☼►◄↕‼¶§▬↨↑↓→←∟↔▲▼";
    ASSERT_EQ(pictures.size(), 31u);
    std::string table_utf8;
    for (int byte = 0x01; byte <= 0x1F; ++byte) {
        EXPECT_EQ(CP437_GLYPHS[byte], pictures[byte - 1]) << "byte " << byte;
        table_utf8 += glyph_bytes(static_cast<unsigned char>(byte));
    }
    EXPECT_EQ(table_utf8, pictures_utf8);
    EXPECT_EQ(CP437_GLYPHS[0x7F], U'⌂');
    EXPECT_EQ(glyph_bytes(0x7F), "⌂");
}

TEST(cp437_table, draws_nul_blank) {
    EXPECT_EQ(CP437_GLYPHS[0x00], U' ');
    EXPECT_EQ(glyph_bytes(0x00), " ");
}

TEST(cp437_byte, inverts_the_table) {
    for (int byte = 1; byte < 256; ++byte) {
        EXPECT_EQ(cp437_byte(CP437_GLYPHS[byte]), byte) << "byte " << byte;
    }
    // The blank is the space's glyph; NUL is reached by U+0000 alone.
    EXPECT_EQ(cp437_byte(U' '), 0x20);
    EXPECT_EQ(cp437_byte(0), 0x00);
}

TEST(cp437_byte, gives_control_code_points_their_own_bytes) {
    for (char32_t code_point = 0; code_point < 0x20; ++code_point) {
        EXPECT_EQ(cp437_byte(code_point), static_cast<int>(code_point));
    }
    EXPECT_EQ(cp437_byte(0x7F), 0x7F);
}

struct alternative_case {
    const char* name;
    char32_t code_point;
    int byte;
};

void PrintTo(const alternative_case& c, std::ostream* os) { *os << c.name; }

const alternative_case ALTERNATIVE_CASES[] = {
    {"beta_is_sharp_s", 0x03B2, 0xE1},       {"mu_is_the_micro_sign", 0x03BC, 0xE6},
    {"phi_symbol_is_phi", 0x03D5, 0xED},     {"ohm_sign_is_omega", 0x2126, 0xEA},
    {"element_of_is_epsilon", 0x2208, 0xEE}, {"summation_is_sigma", 0x2211, 0xE4},
};

class glyph_alternatives : public ::testing::TestWithParam<alternative_case> {};

TEST_P(glyph_alternatives, give_the_byte_of_their_glyph) {
    EXPECT_EQ(cp437_byte(GetParam().code_point), GetParam().byte);
}

INSTANTIATE_TEST_SUITE_P(cases, glyph_alternatives, ::testing::ValuesIn(ALTERNATIVE_CASES),
                         [](const auto& info) { return std::string(info.param.name); });

// Every code point up to U+10FFFF, and a few past it: only the table's own,
// the control code points and the alternatives above have a byte.
TEST(cp437_byte, has_no_byte_for_any_other_code_point) {
    std::map<char32_t, int> bytes;
    for (int byte = 0x01; byte < 256; ++byte) bytes[CP437_GLYPHS[byte]] = byte;
    for (char32_t code_point = 0; code_point < 0x20; ++code_point) {
        bytes[code_point] = static_cast<int>(code_point);
    }
    bytes[0x7F] = 0x7F;
    for (const alternative_case& c : ALTERNATIVE_CASES) bytes[c.code_point] = c.byte;
    for (char32_t code_point = 0; code_point <= 0x110000; ++code_point) {
        auto found = bytes.find(code_point);
        ASSERT_EQ(cp437_byte(code_point), found == bytes.end() ? -1 : found->second)
            << "U+" << std::hex << static_cast<std::uint32_t>(code_point);
    }
    EXPECT_EQ(cp437_byte(0xFFFFFFFF), -1);
}

// --- ISO-8859-1, the Amiga's

std::string latin1_bytes(unsigned char byte) {
    const utf8_glyph& glyph = utf8_glyphs(character_set::latin1)[byte];
    return {glyph.bytes, glyph.size};
}

// Its printable bytes through glibc's converter, as above; the control
// codes, which no cell acts on and no Amiga font draws as a character of
// its own, are the replacement character, and NUL is a blank.
TEST(latin1_table, printable_bytes_match_glibc_iconv_and_control_codes_are_replaced) {
    iconv_t converter = iconv_open("UTF-8", "ISO-8859-1");
    ASSERT_NE(reinterpret_cast<std::intptr_t>(converter), -1) << "glibc has no ISO-8859-1";
    for (int byte = 0; byte < 256; ++byte) {
        SCOPED_TRACE(byte);
        const auto b = static_cast<unsigned char>(byte);
        if (byte == 0x00) {
            EXPECT_EQ(latin1_bytes(b), " ");
        } else if (byte < 0x20 || (byte >= 0x7F && byte < 0xA0)) {
            EXPECT_EQ(latin1_bytes(b), "\uFFFD");
        } else {
            char in[1] = {static_cast<char>(b)};
            char out[4];
            char* in_at = in;
            char* out_at = out;
            std::size_t in_left = 1;
            std::size_t out_left = sizeof out;
            ASSERT_NE(iconv(converter, &in_at, &in_left, &out_at, &out_left),
                      static_cast<std::size_t>(-1));
            EXPECT_EQ(latin1_bytes(b), std::string(out, static_cast<std::size_t>(out_at - out)));
        }
    }
    iconv_close(converter);
}

TEST(utf8_glyphs, of_code_page_437_is_the_table_of_the_screen) {
    for (int byte = 0; byte < 256; ++byte) {
        const auto b = static_cast<unsigned char>(byte);
        EXPECT_EQ(&utf8_glyphs(character_set::cp437)[b], &utf8_glyph_of(b));
    }
}

}  // namespace
}  // namespace txtcel::glyphs
