// scrtool ansi: a screen image, an XBin file or ANSI art written as code
// page 437 ANSI with a SAUCE record, and with --extract ANSI art drawn into
// a screen image. Several files are each written beside their input.
#include <string>
#include <utility>
#include <vector>

#include "formats/ansi_writer.h"
#include "formats/sauce.h"
#include "platform/file.h"
#include "scrtool/commands.h"
#include "scrtool/many_files.h"
#include "scrtool/sauce_fields.h"
#include "scrtool/screen_source.h"
#include "scrtool/status.h"
#include "scrtool/streams.h"

namespace txtcel::scrtool {
namespace {

using formats::sauce_status;

// The written ANSI goes out in pieces of about this size.
constexpr std::size_t PIECE = std::size_t{64} * 1024;
constexpr std::size_t LISTED_CONTROLS = 10;

// The places, row:column from 1, of the cells that ANSI text cannot carry.
struct control_places {
    std::vector<std::pair<std::uint64_t, std::uint64_t>> first;
    std::uint64_t count = 0;
    std::uint64_t cells_seen = 0;
};

void find_controls(const unsigned char* cells, std::size_t count, std::uint64_t width,
                   control_places& places) {
    for (std::size_t i = 0; i < count; ++i, ++places.cells_seen) {
        if (!formats::ansi_control_cell(cells[2 * i])) continue;
        if (places.first.size() < LISTED_CONTROLS) {
            places.first.emplace_back(places.cells_seen / width + 1, places.cells_seen % width + 1);
        }
        ++places.count;
    }
}

int refuse_controls(const std::string& name, const control_places& places) {
    std::string listed;
    for (const auto& [row, column] : places.first) {
        listed += (listed.empty() ? "" : ", ") + std::to_string(row) + ":" + std::to_string(column);
    }
    if (places.count > places.first.size()) {
        listed += " and " + std::to_string(places.count - places.first.size()) + " more";
    }
    complain_about(name, "has " + std::to_string(places.count) + " cell" +
                             (places.count == 1 ? "" : "s") +
                             " of a control that ANSI text cannot carry as a glyph (BEL, BS, "
                             "TAB, LF, VT, FF, CR, SO, SI, 0x1A, ESC, DEL), at " +
                             listed +
                             "; --blank-controls writes them as blanks (a tab in the text "
                             "made into the screen is such a cell: expand it to spaces first)");
    return STATUS_FAILED;
}

// The record's bytes, or none after saying why it is left out.
std::vector<unsigned char> record_bytes(const formats::sauce_record& record,
                                        const std::string& name) {
    std::vector<unsigned char> tail;
    std::string error;
    if (!formats::write_sauce(record, tail, error)) {
        complain_about(name, "warning: its SAUCE record is not carried over: " + error);
        tail.clear();
    }
    return tail;
}

// Writes the cells of the source, read from their first, as ANSI, with a
// record unless --no-sauce.
int write_as_ansi(const ansi_options& options, screen_source& source,
                  const std::string& output_name) {
    input_file& input = *source.input;
    const screen_layout& layout = source.layout;
    const bool ice = options.ice || layout.ice;
    output_file output;
    if (int status = open_output(output_name, input, output)) return status;
    byte_writer out;
    if (!out.start(output)) return finish_output(output, STATUS_FAILED);
    formats::ansi_writer writer(static_cast<std::uint32_t>(layout.width), ice,
                                options.blank_controls);
    std::string piece;
    std::uint64_t bytes = 0;
    writer.start(piece);
    const unsigned char* cells;
    std::size_t count;
    while (!out.failed() && next_cells(source, cells, count)) {
        writer.put(cells, count, piece);
        if (piece.size() >= PIECE) {
            out.put(piece);
            bytes += piece.size();
            piece.clear();
        }
    }
    writer.finish(piece);
    out.put(piece);
    bytes += piece.size();
    // ANSI art is drawn in the VGA colours and font.
    if (layout.palette && source.status == STATUS_OK) {
        complain_about(input.name, "warning: its palette is not kept: ANSI art has none");
    }
    if (layout.font && source.status == STATUS_OK) {
        complain_about(input.name, "warning: its font is not kept: ANSI art has none");
    }
    if (!options.no_sauce && source.status == STATUS_OK) {
        formats::sauce_record record = layout.record.status == sauce_status::found
                                           ? layout.record.record
                                           : fresh_sauce_record();
        // The fields were checked at the start: they fit.
        take_sauce_fields(options.fields, record);
        formats::set_ansi_size(record, layout.width, writer.rows());
        record.tflags = formats::with_sauce_ice_colours(record.tflags, ice);
        record.file_size = formats::sauce_file_size(bytes);
        std::vector<unsigned char> tail = record_bytes(record, input.name);
        out.put(tail.data(), tail.size());
    }
    out.flush();
    int status = source.status != STATUS_OK || out.failed() ? STATUS_FAILED : STATUS_OK;
    return finish_output(output, status);
}

// The source request of the options: ANSI read in their encoding.
source_request request_of(const ansi_options& options) {
    source_request request;
    request.width = options.width;
    request.from = options.from;
    request.ice = options.ice;
    request.text_encoding = options.text_encoding;
    return request;
}

int write_ansi(const ansi_options& options, input_file& input, const std::string& output_name) {
    screen_source source;
    if (int status = start_screen_source(input, request_of(options), source)) return status;
    // The controls are looked for first, so that nothing is written for a
    // screen that has one; then the cells are read again from the first.
    if (!options.blank_controls) {
        control_places places;
        const unsigned char* cells;
        std::size_t count;
        while (next_cells(source, cells, count)) {
            find_controls(cells, count, source.layout.width, places);
        }
        if (source.status != STATUS_OK) return source.status;
        if (places.count > 0) return refuse_controls(input.name, places);
        if (int status = read_again(source)) return status;
    }
    return write_as_ansi(options, source, output_name);
}

int extract(const ansi_options& options, input_file& input, const std::string& output_name) {
    source_request request = request_of(options);
    request.from = screen_format::ansi;
    screen_source source;
    if (int status = start_screen_source(input, request, source)) return status;
    const screen_layout& layout = source.layout;
    output_file output;
    if (int status = open_output(output_name, input, output)) return status;
    byte_writer out;
    if (!out.start(output)) return finish_output(output, STATUS_FAILED);
    const std::uint64_t size = write_cells(source, out);
    // A file with a record keeps it, now a screen image's; a file without
    // one gets one only where bare cells would lose the width or iCE.
    const bool found = layout.record.status == sauce_status::found;
    if (!options.no_sauce && (found || layout.width != DEFAULT_WIDTH || layout.ice)) {
        formats::sauce_record record = found ? layout.record.record : fresh_sauce_record();
        take_sauce_fields(options.fields, record);
        std::string error;
        if (formats::set_binary_text_width(record, layout.width, error)) {
            record.tinfo1 = record.tinfo2 = record.tinfo3 = record.tinfo4 = 0;
            record.tflags = formats::with_sauce_ice_colours(record.tflags, layout.ice);
            record.file_size = formats::sauce_file_size(size);
            std::vector<unsigned char> tail = record_bytes(record, input.name);
            out.put(tail.data(), tail.size());
        } else {
            complain_about(input.name, "warning: its width of " + std::to_string(layout.width) +
                                           " cells is lost, and no SAUCE record is written: "
                                           "a screen image's record holds only even widths up "
                                           "to 510; an XBin file (scrtool xbin) keeps it");
        }
    }
    out.flush();
    return finish_output(output, out.failed() ? STATUS_FAILED : STATUS_OK);
}

int run_one(const ansi_options& options, const std::string& input_name,
            const std::string& output_name) {
    input_file input;
    if (int status = open_input(input_name, input)) return status;
    // The record is read from the end and the canvas from the start, so a
    // pipe is spooled.
    int status = spool_input(input);
    if (status == STATUS_OK) {
        status = options.extract ? extract(options, input, output_name)
                                 : write_ansi(options, input, output_name);
    }
    return status;
}

}  // namespace

int run_ansi(const ansi_options& options) {
    if (options.extract && options.from && *options.from != screen_format::ansi) {
        complain("--from: --extract reads ANSI art only");
        return STATUS_USAGE;
    }
    // The fields given are checked before anything is read.
    formats::sauce_record checked = fresh_sauce_record();
    if (int status = take_sauce_fields(options.fields, checked)) return status;
    return run_writing_bytes(
        options.inputs, options.output,
        [&options](const std::string& input) {
            return options.extract ? name_beside(input, "scr", "SCR")
                                   : name_beside(input, "ans", "ANS");
        },
        [&options](const std::string& input, const std::string& output) {
            return run_one(options, input, output);
        });
}

}  // namespace txtcel::scrtool
