#include "scrtool/screen_layout.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "platform/scrtool_file.h"
#include "scrtool/scrtool.h"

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

// The format of an input, from its first `size` bytes. An XBin file is
// known by its ID, even when the rest of its header is corrupt; anything
// else is a screen image. The rule that finds ANSI art (a record of
// DataType 1, a name ending in .ans, a --from choice) belongs here, with
// the record and the name passed in, once its reader is there.
screen_format find_format(const unsigned char* head, std::size_t size) {
    return formats::is_xbin(head, size) ? screen_format::xbin : screen_format::image;
}

// A screen image: only a BinaryText record says how wide its rows are and
// how they are shown; a record of another kind is still kept out of the
// cells.
int lay_out_image(const std::string& name, std::uint64_t width, screen_layout& layout) {
    const formats::sauce_record& record = layout.record.record;
    if (layout.record.status == formats::sauce_status::found &&
        record.data_type == formats::SAUCE_DATA_BINARY_TEXT) {
        if (std::uint64_t said = record_width(record)) layout.width = said;
        layout.ice = formats::sauce_ice_colours(record.tflags);
        if (formats::sauce_letter_spacing_bits(record.tflags) ==
            static_cast<unsigned>(formats::sauce_letter_spacing::nine_pixels)) {
            layout.letter_width = WIDE_LETTER;
        }
        layout.font_name = record.font_name;
    }
    if (width != 0) layout.width = width;
    if (layout.data_size) return check_whole_cells(name, *layout.data_size);
    return STATUS_OK;
}

// An XBin file: its header says its width and its iCE colours, and holds
// its palette when `head` reaches that far. `size` is its XBin part, or
// unknown (UINT64_MAX) for a pipe whose size is still to come.
int lay_out_xbin(const std::string& name, const unsigned char* head, std::size_t head_size,
                 std::uint64_t size, std::uint64_t width, screen_layout& layout) {
    formats::xbin_header header;
    std::string error;
    if (!formats::parse_xbin_header(head, head_size, size, header, error)) {
        complain_about(name, error);
        return STATUS_FAILED;
    }
    layout.xbin = header;
    layout.width = width != 0 ? width : header.width;
    layout.ice = header.non_blink();
    if (header.has_palette() && head_size >= header.palette_offset + header.palette_size) {
        layout.palette = formats::xbin_palette_colours(head + header.palette_offset);
    }
    return STATUS_OK;
}

// Describes the screen whose first `head_size` bytes are `head`, with
// layout.record and layout.data_size set already; `size` is what the
// XBin header is checked against. Every format is laid out here.
int describe(const std::string& name, const unsigned char* head, std::size_t head_size,
             std::uint64_t size, std::uint64_t width, screen_layout& layout) {
    layout.format = find_format(head, head_size);
    switch (layout.format) {
        case screen_format::image:
            return lay_out_image(name, width, layout);
        case screen_format::xbin:
            return lay_out_xbin(name, head, head_size, size, width, layout);
        case screen_format::ansi:
            // The ANSI reader lays out its canvas here: the width from -w, else
            // a record's TInfo1, else DEFAULT_WIDTH, and the record's iCE flag
            // and letter spacing.
            complain_about(name, "is ANSI art, which is not read here yet");
            return STATUS_FAILED;
    }
    return STATUS_FAILED;
}

}  // namespace

std::uint64_t record_width(const formats::sauce_record& record) {
    if (record.data_type == formats::SAUCE_DATA_BINARY_TEXT) {
        return 2 * std::uint64_t{record.file_type};
    }
    if (record.data_type == formats::SAUCE_DATA_XBIN) return record.tinfo1;
    return 0;
}

int read_record(input_file& input, formats::sauce_reading& reading) {
    std::size_t tail =
        static_cast<std::size_t>(std::min<std::uint64_t>(input.size, formats::SAUCE_MAX_TAIL));
    std::vector<unsigned char> bytes(tail);
    std::int64_t got = platform::read_at(input.file, input.size - tail, bytes.data(), tail);
    if (got < 0) {
        complain_about(input.name, "read failed: " + platform::error_text());
        return STATUS_FAILED;
    }
    reading = formats::read_sauce(bytes.data(), static_cast<std::size_t>(got), input.size);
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
                  screen_layout& layout) {
    layout = screen_layout{};
    layout.record = record;
    const std::uint64_t size = data_size_of(record, input.size);
    layout.data_size = size;
    unsigned char head[HEAD_SIZE];
    std::int64_t got = platform::read_at(input.file, 0, head, sizeof head);
    if (got < 0) {
        complain_about(input.name, "read failed: " + platform::error_text());
        return STATUS_FAILED;
    }
    return describe(input.name, head, static_cast<std::size_t>(got), size, width, layout);
}

int describe_pipe(const input_file& input, const unsigned char* head, std::size_t size, bool ended,
                  std::uint64_t width, screen_layout& layout) {
    layout = screen_layout{};
    // Once the pipe has ended its first bytes are all of it, and an XBin
    // header is checked against them as against a file's size.
    std::uint64_t known = ended ? size : UINT64_MAX;
    return describe(input.name, head, size, known, width, layout);
}

int describe_held(const input_file& input, const unsigned char* bytes, std::size_t size,
                  std::uint64_t width, screen_layout& layout) {
    layout = screen_layout{};
    std::size_t tail_size = std::min(size, formats::SAUCE_MAX_TAIL);
    layout.record = formats::read_sauce(bytes + size - tail_size, tail_size, size);
    if (layout.record.status == formats::sauce_status::corrupt) {
        complain_about(input.name, layout.record.error);
        return STATUS_FAILED;
    }
    const std::uint64_t data = data_size_of(layout.record, size);
    layout.data_size = data;
    return describe(input.name, bytes, size, data, width, layout);
}

}  // namespace txtcel::scrtool
