// Builds SAUCE records, XBin files and TundraDraw files byte by byte, from the layouts of the
// formats alone, for the tests of the readers and of what the programs
// write. The programs' own writers are never called here: a test of a
// reader that took its input from the code beside it would test nothing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace txtcel::testing {
namespace detail {

// `value` in `size` bytes, lowest first.
inline std::string little_endian(std::uint64_t value, std::size_t size) {
    std::string out;
    for (std::size_t i = 0; i < size; ++i) out += static_cast<char>(value >> (8 * i) & 0xFF);
    return out;
}

// `value` in 4 bytes, highest first.
inline std::string big_endian_32(std::uint32_t value) {
    std::string out;
    for (int shift = 24; shift >= 0; shift -= 8) out += static_cast<char>(value >> shift & 0xFF);
    return out;
}

// `text` filled out to a field of `size` bytes with `pad`. A text too long
// for its field is a slip in the test, never cut to fit.
inline std::string field(const std::string& text, std::size_t size, char pad) {
    if (text.size() > size) {
        throw std::invalid_argument("a text of " + std::to_string(text.size()) +
                                    " bytes for a field of " + std::to_string(size));
    }
    return text + std::string(size - text.size(), pad);
}

}  // namespace detail

// The fields of a SAUCE 00 record, set by name. Left as they are, they make
// the record of a screen image 80 cells wide, with no credits, no comments
// and no font name. Texts are written as given, zero bytes and all.
struct sauce_fields {
    std::string title;   // 35 bytes, padded with spaces
    std::string author;  // 20 bytes, padded with spaces
    std::string group;   // 20 bytes, padded with spaces
    std::string date = "20260101";
    std::uint32_t file_size = 0;
    std::uint8_t data_type = 5;   // BinaryText
    std::uint8_t file_type = 40;  // for BinaryText, half the width in cells
    std::uint16_t tinfo1 = 0;
    std::uint16_t tinfo2 = 0;
    std::uint16_t tinfo3 = 0;
    std::uint16_t tinfo4 = 0;
    // Lines of 64 bytes, padded with spaces; the record's Comments counts
    // them, whether or not their block goes before it.
    std::vector<std::string> comments;
    std::uint8_t tflags = 0;
    std::string font_name;  // 22 bytes, padded with zero bytes
};

// The 128 bytes of the record.
inline std::string sauce_record_bytes(const sauce_fields& f) {
    if (f.comments.size() > 255) throw std::invalid_argument("more comment lines than fit");
    std::string record = "SAUCE00";
    record += detail::field(f.title, 35, ' ');
    record += detail::field(f.author, 20, ' ');
    record += detail::field(f.group, 20, ' ');
    record += detail::field(f.date, 8, ' ');
    record += detail::little_endian(f.file_size, 4);
    record += static_cast<char>(f.data_type);
    record += static_cast<char>(f.file_type);
    for (std::uint16_t tinfo : {f.tinfo1, f.tinfo2, f.tinfo3, f.tinfo4})
        record += detail::little_endian(tinfo, 2);
    record += static_cast<char>(f.comments.size());
    record += static_cast<char>(f.tflags);
    record += detail::field(f.font_name, 22, '\0');
    return record;
}

// "COMNT" and the comment lines, or nothing when there are none.
inline std::string sauce_comment_block(const sauce_fields& f) {
    if (f.comments.empty()) return "";
    std::string block = "COMNT";
    for (const std::string& line : f.comments) block += detail::field(line, 64, ' ');
    return block;
}

// What a file carries after its data: the end-of-file byte 0x1A, the
// comment block when there are comments, and the record.
inline std::string sauce_tail(const sauce_fields& f) {
    return "\x1a" + sauce_comment_block(f) + sauce_record_bytes(f);
}

// The bits of an XBin header's flags.
constexpr std::uint8_t XBIN_PALETTE = 0x01;
constexpr std::uint8_t XBIN_FONT = 0x02;
constexpr std::uint8_t XBIN_COMPRESSED = 0x04;
constexpr std::uint8_t XBIN_NON_BLINK = 0x08;

// The 11 bytes of an XBin header: the ID, the size, the font height and the
// flags.
inline std::string xbin_file_header(std::uint16_t width, std::uint16_t height, std::uint8_t flags,
                                    std::uint8_t font_height = 16) {
    return std::string("XBIN\x1a", 5) + detail::little_endian(width, 2) +
           detail::little_endian(height, 2) + static_cast<char>(font_height) +
           static_cast<char>(flags);
}

// The parts of an XBin file, set by name. The flags are written as given,
// and each part as given in its place after the header, so that a test can
// make a file whose flags and parts disagree.
struct xbin_parts {
    std::uint16_t width = 80;
    std::uint16_t height = 1;
    std::uint8_t flags = 0;
    std::uint8_t font_height = 16;
    std::string palette;  // 48 bytes, 16 colours of 3 bytes of 6 bits
    std::string font;     // font_height bytes a character, 256 (or 512) of them
    // Character and attribute pairs, or the runs of a compressed file.
    std::string cells;
};

// The header, then the palette, the font and the cells.
inline std::string xbin_file(const xbin_parts& parts) {
    return xbin_file_header(parts.width, parts.height, parts.flags, parts.font_height) +
           parts.palette + parts.font + parts.cells;
}

// A file of the header and the cells, with no palette and no font.
inline std::string xbin_file(std::uint16_t width, std::uint16_t height, std::uint8_t flags,
                             const std::string& cells) {
    return xbin_file_header(width, height, flags) + cells;
}

// TundraDraw: a header of 9 bytes, then characters and commands. A
// command is a byte: 1 a position, 2 a character in a foreground colour,
// 4 in a background colour, 6 in both; any other byte is a character.

// The header: a byte of 24, then the name and version.
inline const std::string TUNDRA_HEADER("\x18TUNDRA24", 9);

// A position command: the row, then the column, counted from 0, each 32
// bits big-endian.
inline std::string tundra_position(std::uint32_t row, std::uint32_t column) {
    return "\x01" + detail::big_endian_32(row) + detail::big_endian_32(column);
}

// A colour's 4 bytes: `unused`, which a reader skips, then red, green and
// blue.
inline std::string tundra_colour(unsigned red, unsigned green, unsigned blue, char unused = '\0') {
    return std::string{unused, static_cast<char>(red), static_cast<char>(green),
                       static_cast<char>(blue)};
}

// `character` in the foreground colour `colour` (of tundra_colour).
inline std::string tundra_foreground(char character, const std::string& colour) {
    return std::string{'\x02', character} + colour;
}

// `character` on the background colour `colour`.
inline std::string tundra_background(char character, const std::string& colour) {
    return std::string{'\x04', character} + colour;
}

// `character` in the foreground `fore` on the background `back`.
inline std::string tundra_both(char character, const std::string& fore, const std::string& back) {
    return std::string{'\x06', character} + fore + back;
}

}  // namespace txtcel::testing
