// scrtool xbin: a screen image into an XBin file, which every reader draws
// at its own width, and back with --extract.
#include "formats/xbin.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "conversion/byte_buffer.h"
#include "conversion/constants.h"
#include "formats/sauce.h"
#include "scrtool/ansi_canvas.h"
#include "scrtool/commands.h"
#include "scrtool/sauce_fields.h"
#include "scrtool/screen_layout.h"
#include "scrtool/screen_source.h"
#include "scrtool/status.h"
#include "scrtool/streams.h"

namespace txtcel::scrtool {
namespace {

using formats::sauce_status;

// Rows are read and written a block at a time, for speed with narrow rows.
constexpr std::size_t BLOCK = std::size_t{1024} * 1024;

// A record carried over to the new file, or none when it cannot be; says
// why not.
std::vector<unsigned char> carried_record(const formats::sauce_reading& reading,
                                          formats::sauce_record record, std::uint64_t data_size,
                                          const std::string& name) {
    std::vector<unsigned char> tail;
    if (reading.status != sauce_status::found) return tail;
    record.file_size = formats::sauce_file_size(data_size);
    std::string error;
    if (!formats::write_sauce(record, tail, error)) {
        complain_about(name, "warning: its SAUCE record is not carried over: " + error);
        tail.clear();
    }
    return tail;
}

// The input's own palette and font, which follow the header, marked in
// its flags.
std::vector<unsigned char> palette_and_font(
    const screen_layout& layout, std::array<unsigned char, formats::XBIN_HEADER_SIZE>& header) {
    std::vector<unsigned char> own;
    unsigned flags = header[formats::XBIN_FLAGS_AT];
    if (layout.palette) {
        flags |= formats::XBIN_FLAG_PALETTE;
        for (const formats::rgb& colour : *layout.palette) {
            for (int channel : {colour.red, colour.green, colour.blue}) {
                own.push_back(static_cast<unsigned char>((channel * 63 + 254) / 255));
            }
        }
    }
    if (layout.font) {
        flags |= formats::XBIN_FLAG_FONT;
        if (layout.font->characters == 512) flags |= formats::XBIN_FLAG_512_CHARACTERS;
        header[formats::XBIN_FONT_HEIGHT_AT] = static_cast<unsigned char>(layout.font->height);
        own.insert(own.end(), layout.font->bitmaps.begin(), layout.font->bitmaps.end());
    }
    header[formats::XBIN_FLAGS_AT] = static_cast<unsigned char>(flags);
    return own;
}

// What a screen image needs said of it that a reader would not assume:
// its width when it is not 80, and its bright backgrounds.
std::string unsaid(const screen_layout& layout) {
    std::string what;
    if (layout.width != DEFAULT_WIDTH)
        what = "its width of " + std::to_string(layout.width) + " cells";
    if (layout.ice) what += (what.empty() ? "" : " and ") + std::string("its iCE colours");
    if (!what.empty()) what += layout.ice ? " are" : " is";
    return what;
}

// The record after the cells that --extract writes: the file's own, which
// says the width again, now as a screen image's; else, when the width is
// not 80 or the file is non-blink, a BinaryText record made for it; else
// none. Says what is added and what is lost.
std::vector<unsigned char> extracted_record(const xbin_options& options,
                                            const screen_source& source, std::uint64_t bytes) {
    const std::string& name = source.input->name;
    const screen_layout& layout = source.layout;
    const std::string lost = unsaid(layout);
    if (options.no_sauce) {
        if (!lost.empty()) complain_about(name, "warning: " + lost + " lost, with --no-sauce");
        return {};
    }
    formats::sauce_reading reading = layout.record;
    formats::sauce_record record = reading.record;
    if (reading.status != sauce_status::found) {
        if (lost.empty()) return {};
        reading.status = sauce_status::found;
        record = fresh_sauce_record();
    }
    std::string error;
    if (!formats::set_binary_text_width(record, layout.width, error)) {
        // The width failed, so it is not 80 and `lost` names it.
        complain_about(name, layout.record.status == sauce_status::found
                                 ? "warning: its SAUCE record is not carried over, so " + lost +
                                       " lost: " + error
                                 : "warning: " + lost + " lost: " + error);
        return {};
    }
    record.tinfo1 = record.tinfo2 = 0;
    if (layout.ice) record.tflags = formats::with_sauce_ice_colours(record.tflags, true);
    if (layout.record.status != sauce_status::found) {
        complain_about(name, "a SAUCE record is added, as otherwise " + lost + " lost");
    }
    return carried_record(reading, record, bytes, name);
}

int extract(const xbin_options& options, input_file& input) {
    screen_source source;
    source_request request;
    request.from = options.from;
    if (int status = describe_screen_source(input, request, source)) return status;
    if (source.layout.format() != screen_format::xbin) {
        complain_about(input.name, "is not an XBin file");
        return STATUS_FAILED;
    }
    if (int status = start_cells(source)) return status;
    output_file output;
    if (int status = open_output(options.output, input, output)) return status;
    byte_writer out;
    if (!out.start(output)) return finish_output(output, STATUS_FAILED);
    const std::uint64_t bytes = write_cells(source, out);
    // A screen image has no palette and no font, and only a record can say
    // its width and its iCE colours.
    if (source.layout.palette) {
        complain_about(input.name, "warning: its palette is not kept: a screen image has none");
    }
    if (source.layout.font) {
        complain_about(input.name, "warning: its font is not kept: a screen image has none");
    }
    std::vector<unsigned char> tail = extracted_record(options, source, bytes);
    out.put(tail.data(), tail.size());
    out.flush();
    int status = source.status != STATUS_OK || out.failed() ? STATUS_FAILED : STATUS_OK;
    return finish_output(output, status);
}

}  // namespace

int run_xbin(const xbin_options& options) {
    if (int status = check_output_kind(options.output, output_kind::bytes)) return status;
    input_file input;
    if (int status = open_input(options.input, input)) return status;
    // The header needs the height first, so a pipe is spooled.
    if (int status = spool_input(input)) return status;
    if (options.extract) return extract(options, input);

    source_request request;
    request.width = options.width;
    request.from = options.from;
    request.ice = options.ice;
    screen_source source;
    if (int status = describe_screen_source(input, request, source)) return status;
    if (source.layout.format() == screen_format::xbin) {
        complain_about(input.name, "is an XBin file already; --extract turns it back");
        return STATUS_FAILED;
    }
    if (int status = start_cells(source)) return status;
    const screen_layout& layout = source.layout;
    const std::uint64_t width = layout.width;
    // The header needs the height first: a spooled input's cells are
    // counted before they are read, in every format that can be converted.
    if (!layout.cells) {
        complain_about(input.name, std::string("is ") + layout.row->called +
                                       ", whose cells are not counted before they are read");
        return STATUS_FAILED;
    }
    const std::uint64_t cells = *layout.cells;
    std::uint64_t rows = (cells + width - 1) / width;
    if (cells == 0) {
        complain_about(input.name, "is empty: an XBin file holds at least one cell");
        return STATUS_FAILED;
    }
    if (rows > formats::XBIN_MAX_ROWS) {
        complain_about(input.name, "has " + std::to_string(rows) + " rows of " +
                                       std::to_string(width) + " cells; XBin holds at most " +
                                       std::to_string(formats::XBIN_MAX_ROWS));
        return STATUS_FAILED;
    }
    bool ice = options.ice || layout.ice;

    output_file output;
    if (int status = open_output(options.output, input, output)) return status;
    byte_writer out;
    const std::size_t row_size = static_cast<std::size_t>(2 * width);
    const std::size_t rows_a_block = std::max<std::size_t>(1, BLOCK / row_size);
    byte_buffer block = make_byte_buffer(rows_a_block * row_size);
    byte_buffer coded = make_byte_buffer(formats::xbin_row_bound(width));
    // One message: the writer's buffer, when it fails, has said so.
    bool started = out.start(output);
    if (!started || !block || !coded) {
        if (started) complain("no memory for the rows");
        return finish_output(output, STATUS_FAILED);
    }
    auto header = formats::xbin_header_bytes(
        static_cast<std::uint16_t>(width), static_cast<std::uint16_t>(rows), ice, options.compress);
    const std::vector<unsigned char> own = palette_and_font(layout, header);
    out.put(header.data(), header.size());
    out.put(own.data(), own.size());
    std::uint64_t written = header.size() + own.size();

    // The cells are gathered into blocks of whole rows, the last row
    // filled out with blanks.
    const std::size_t block_size = rows_a_block * row_size;
    std::size_t used = 0;
    auto put_rows = [&](std::size_t size) {
        for (std::size_t at = 0; at < size; at += row_size) {
            const unsigned char* cells_of_row = block.get() + at;
            if (options.compress) {
                std::size_t length = formats::compress_xbin_row(cells_of_row, width, coded.get());
                out.put(coded.get(), length);
                written += length;
            } else {
                out.put(cells_of_row, row_size);
                written += row_size;
            }
        }
    };
    const unsigned char* next;
    std::size_t count;
    std::uint64_t delivered = 0;
    while (!out.failed() && next_cells(source, next, count)) {
        delivered += count;
        for (std::size_t bytes = 2 * count; bytes > 0;) {
            const std::size_t take = std::min(bytes, block_size - used);
            std::memcpy(block.get() + used, next, take);
            next += take;
            bytes -= take;
            used += take;
            if (used == block_size) {
                put_rows(used);
                used = 0;
            }
        }
    }
    int status = source.status;
    if (status == STATUS_OK && delivered != cells) {
        // The header counted them before: the file changed while it was read.
        complain_about(input.name, "the file became shorter while it was read");
        status = STATUS_FAILED;
    }
    if (status == STATUS_OK && used > 0) {
        const std::size_t whole = (used + row_size - 1) / row_size * row_size;
        fill_out_row(block.get(), used / 2, whole / 2);
        put_rows(whole);
    }
    if (status == STATUS_OK) {
        formats::sauce_record carried = layout.record.record;
        formats::set_xbin_size(carried, static_cast<std::uint16_t>(width),
                               static_cast<std::uint16_t>(rows));
        carried.tflags = formats::with_sauce_ice_colours(carried.tflags, ice);
        if (!options.no_sauce) {
            std::vector<unsigned char> tail =
                carried_record(layout.record, carried, written, input.name);
            out.put(tail.data(), tail.size());
        }
    }
    out.flush();
    if (out.failed()) status = STATUS_FAILED;
    return finish_output(output, status);
}

}  // namespace txtcel::scrtool
