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
#include "scrtool/commands.h"
#include "scrtool/sauce_fields.h"
#include "scrtool/screen_image_writer.h"
#include "scrtool/screen_layout.h"
#include "scrtool/screen_source.h"
#include "scrtool/status.h"
#include "scrtool/streams.h"

namespace txtcel::scrtool {
namespace {

// Rows are read and written a block at a time, for speed with narrow rows.
constexpr std::size_t BLOCK = std::size_t{1024} * 1024;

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
    return write_screen_image(source, options.no_sauce, options.output);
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
    if (int status = start_screen_source(input, request, source)) return status;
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
    // A palette and a font are kept, from an XBin file or any format that
    // has them.
    auto header = formats::xbin_header_bytes(
        static_cast<std::uint16_t>(width), static_cast<std::uint16_t>(rows), ice, options.compress);
    const xbin_extras kept = xbin_extras_of(layout);
    header[formats::XBIN_FONT_HEIGHT_AT] = static_cast<unsigned char>(kept.font_height);
    header[formats::XBIN_FLAGS_AT] =
        static_cast<unsigned char>(header[formats::XBIN_FLAGS_AT] | kept.flags);
    out.put(header.data(), header.size());
    out.put(kept.bytes.data(), kept.bytes.size());
    std::uint64_t written = header.size() + kept.bytes.size();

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
