/*
 * Works out what a screen is before its cells are read: its row in the table of formats, then
 * whatever that row's lay_out function finds of its width, colours, letters, cell count and
 * palette. A regular file goes through read_record and then describe_file, because the record
 * bounds the data; a pipe goes through describe_pipe, with its record and data size left unset.
 * Both lead to describe, which sets the row before laying out. A width from -w beats one the input
 * says, and that beats the default.
 */
#include "scrtool/screen_layout.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "platform/scrtool_file.h"
#include "scrtool/screen_formats.h"
#include "scrtool/status.h"

namespace txtcel::scrtool {
namespace {

// The first bytes of a regular file that say what it is: an XBin header
// and its palette.
constexpr std::size_t HEAD_SIZE = formats::XBIN_HEADER_SIZE + formats::XBIN_PALETTE_SIZE;

// The bytes of the format's data in an input of `size` bytes: all of them
// but a record found at their end.
std::uint64_t data_size_of(const formats::sauce_reading& record, std::uint64_t size) {
    return record.status == formats::sauce_status::found ? record.data_size : size;
}

// The width of letters TFlags' letter spacing says.
unsigned letter_width_of(std::uint8_t tflags) {
    return formats::sauce_letter_spacing_bits(tflags) ==
                   static_cast<unsigned>(formats::sauce_letter_spacing::nine_pixels)
               ? WIDE_LETTER
               : NARROW_LETTER;
}

// The letters and the font a record says, for a format whose record is
// its own (BinaryText, or Character for ANSI art).
void take_letters(const formats::sauce_record& record, screen_layout& layout) {
    layout.ice = formats::sauce_ice_colours(record.tflags);
    layout.letter_width = letter_width_of(record.tflags);
    layout.font_name = record.font_name;
    layout.characters = character_set_of_font(record.font_name);
}

// Describes the screen whose first `head_size` bytes are `head`, with
// layout.record and layout.data_size set already; `size` is what an XBin
// header is checked against. Every format is laid out by its row.
int describe(const std::string& name, const unsigned char* head, std::size_t head_size,
             std::uint64_t size, std::uint64_t width, screen_layout& layout, format_choice from) {
    // A format chosen by --from skips recognition altogether, whatever the first bytes say.
    layout.row =
        from ? &format_row_of(*from) : &recognise_format(name, layout.record, head, head_size);
    return layout.row->lay_out(layout_start{name, head, head_size, size, width}, layout);
}

}  // namespace

// The bytes are the palette first and then the font, as an XBin file holds them. Call this after
// the reader has started: laying out an XBin file sets only its font's height and character count,
// so before then the font flag would come without bitmaps.
xbin_extras xbin_extras_of(const screen_layout& layout) {
    xbin_extras extras;
    if (layout.palette) {
        extras.flags |= formats::XBIN_FLAG_PALETTE;
        // The 6 bits each channel of 0 to 255 came from.
        auto six_bits = [](int channel) {
            // Rounds up, to undo a widening that rounded down: 4 gives (252 + 254) / 255 = 1,
            // where rounding down would give 0, while 0 stays 0 and 255 gives 63.
            return static_cast<unsigned char>((channel * 63 + 254) / 255);
        };
        for (const formats::rgb& colour : *layout.palette) {
            extras.bytes.insert(extras.bytes.end(), {six_bits(colour.red), six_bits(colour.green),
                                                     six_bits(colour.blue)});
        }
    }
    if (layout.font) {
        extras.flags |= formats::XBIN_FLAG_FONT;
        if (layout.font->characters == 512) extras.flags |= formats::XBIN_FLAG_512_CHARACTERS;
        extras.font_height = layout.font->height;
        extras.bytes.insert(extras.bytes.end(), layout.font->bitmaps.begin(),
                            layout.font->bitmaps.end());
    }
    return extras;
}

glyphs::character_set character_set_of_font(std::string_view font_name) {
    constexpr std::string_view AMIGA = "Amiga ";
    // substr stops at the end of a short name, so an empty one simply compares unequal. Case and
    // the trailing space count: "Amiga" alone is code page 437.
    return font_name.substr(0, AMIGA.size()) == AMIGA ? glyphs::character_set::latin1
                                                      : glyphs::character_set::cp437;
}

int lay_out_image(const layout_start& start, screen_layout& layout) {
    const formats::sauce_record& record = layout.record.record;
    if (layout.record.status == formats::sauce_status::found &&
        record.data_type == formats::SAUCE_DATA_BINARY_TEXT) {
        // A FileType of 0 says no width and leaves the one set before, which for lay_out_bin is
        // 160; a FileType of 40 gives 80.
        if (std::uint64_t said = record_width(record)) layout.width = said;
        take_letters(record, layout);
    }
    if (start.width != 0) layout.width = start.width;
    // Without a known size, as for a pipe, the whole-cell check and the cell count are left out.
    if (!layout.data_size) return STATUS_OK;
    if (int status = check_whole_cells(start.name, *layout.data_size)) return status;
    layout.cells = *layout.data_size / 2;
    return STATUS_OK;
}

int lay_out_bin(const layout_start& start, screen_layout& layout) {
    constexpr std::uint64_t BIN_WIDTH = 2 * DEFAULT_WIDTH;
    // Set before lay_out_image runs, so that a record's width or -w can still replace it.
    layout.width = BIN_WIDTH;
    if (int status = lay_out_image(start, layout)) return status;
    const bool said =
        start.width != 0 || (layout.record.status == formats::sauce_status::found &&
                             layout.record.record.data_type == formats::SAUCE_DATA_BINARY_TEXT &&
                             record_width(layout.record.record) != 0);
    // With no width said, 480 bytes are one and a half rows of 160 but three of 80, so they are
    // read 80 wide. 640 bytes, two rows of 160, stay at 160, and so do 500, which fit neither, and
    // an empty input.
    if (said || !layout.data_size || *layout.data_size % (2 * BIN_WIDTH) == 0 ||
        *layout.data_size % (2 * DEFAULT_WIDTH) != 0) {
        return STATUS_OK;
    }
    layout.width = DEFAULT_WIDTH;
    complain_about(start.name, "note: " + std::to_string(*layout.data_size) +
                                   " bytes are whole rows of 80 cells but not of 160: read 80 "
                                   "cells a row");
    return STATUS_OK;
}

int lay_out_xbin(const layout_start& start, screen_layout& layout) {
    formats::xbin_header header;
    std::string error;
    if (!formats::parse_xbin_header(start.head, start.head_size, start.size, header, error)) {
        complain_about(start.name, error);
        return STATUS_FAILED;
    }
    layout.xbin = header;
    layout.cells = header.cell_count();
    // -w changes only how the cells are cut into rows; their number stays the header's.
    layout.width = start.width != 0 ? start.width : header.width;
    layout.ice = header.non_blink();
    // describe_file reads far enough for the palette, but whole_layout passes the header alone:
    // the palette is skipped then, and whole_layout copies it from the earlier layout.
    if (header.has_palette() && start.head_size >= header.palette_offset + header.palette_size) {
        layout.palette = formats::xbin_palette_colours(start.head + header.palette_offset);
    }
    if (header.has_font()) {
        layout.font.emplace();
        layout.font->height = header.font_height;
        layout.font->characters = header.has_512_characters() ? 512 : 256;
    }
    return STATUS_OK;
}

int lay_out_ansi(const layout_start& start, screen_layout& layout) {
    const formats::sauce_record& record = layout.record.record;
    if (layout.record.status == formats::sauce_status::found &&
        record.data_type == formats::SAUCE_DATA_CHARACTER) {
        if (record.tinfo1 != 0) layout.width = record.tinfo1;
        take_letters(record, layout);
    }
    if (start.width != 0) layout.width = start.width;
    return STATUS_OK;
}

unsigned record_letter_width(const formats::sauce_reading& reading) {
    return reading.status == formats::sauce_status::found ? letter_width_of(reading.record.tflags)
                                                          : NARROW_LETTER;
}

std::uint64_t record_width(const formats::sauce_record& record) {
    if (record.data_type == formats::SAUCE_DATA_BINARY_TEXT) {
        // FileType holds half the width, so only even widths can be said: 80 gives 160, and 0
        // gives 0, no width.
        return 2 * std::uint64_t{record.file_type};
    }
    if (record.data_type == formats::SAUCE_DATA_XBIN ||
        record.data_type == formats::SAUCE_DATA_CHARACTER) {
        return record.tinfo1;
    }
    return 0;
}

int read_record(input_file& input, formats::sauce_reading& reading) {
    std::size_t tail =
        static_cast<std::size_t>(std::min<std::uint64_t>(input.size, formats::SAUCE_MAX_TAIL));
    std::vector<unsigned char> bytes(tail);
    // The tail is never longer than the input, so the offset cannot wrap below zero: a short input
    // is read whole from 0.
    std::int64_t got = platform::read_at(input.file, input.size - tail, bytes.data(), tail);
    if (got < 0) {
        complain_about(input.name, "read failed: " + platform::error_text());
        return STATUS_FAILED;
    }
    reading = formats::read_sauce(bytes.data(), static_cast<std::size_t>(got), input.size);
    // Stops here because data_size_of would otherwise count the whole input, record and all, as
    // data.
    if (reading.status == formats::sauce_status::corrupt) {
        complain_about(input.name, reading.error);
        return STATUS_FAILED;
    }
    return STATUS_OK;
}

int check_whole_cells(const std::string& name, std::uint64_t size) {
    if (size % 2 == 0) return STATUS_OK;
    complain_about(name, std::to_string(size) + " bytes is not a whole number of 2-byte cells");
    return STATUS_FAILED;
}

int describe_file(input_file& input, const formats::sauce_reading& record, std::uint64_t width,
                  screen_layout& layout, format_choice from) {
    layout = screen_layout{};
    layout.record = record;
    // An XBin header is checked against this size, not the input's, so a record after the cells
    // does not count as data.
    const std::uint64_t size = data_size_of(record, input.size);
    layout.data_size = size;
    unsigned char head[HEAD_SIZE];
    std::int64_t got = platform::read_at(input.file, 0, head, sizeof head);
    if (got < 0) {
        complain_about(input.name, "read failed: " + platform::error_text());
        return STATUS_FAILED;
    }
    return describe(input.name, head, static_cast<std::size_t>(got), size, width, layout, from);
}

int describe_pipe(const input_file& input, const unsigned char* head, std::size_t size, bool ended,
                  std::uint64_t width, screen_layout& layout, format_choice from) {
    // The record and data_size stay unset even when the pipe has ended.
    layout = screen_layout{};
    // Once the pipe has ended its first bytes are all of it, and an XBin
    // header is checked against them as against a file's size.
    std::uint64_t known = ended ? size : UINT64_MAX;
    return describe(input.name, head, size, known, width, layout, from);
}

}  // namespace txtcel::scrtool
