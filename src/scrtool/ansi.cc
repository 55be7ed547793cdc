// scrtool ansi: a screen image, an XBin file or ANSI art written as code
// page 437 ANSI with a SAUCE record, and with --extract ANSI art drawn into
// a screen image. Several files are each written beside their input.
#include <string>
#include <utility>
#include <vector>

#include "formats/ansi_writer.h"
#include "formats/sauce.h"
#include "platform/file.h"
#include "scrtool/ansi_canvas.h"
#include "scrtool/commands.h"
#include "scrtool/many_files.h"
#include "scrtool/sauce_fields.h"
#include "scrtool/screen_source.h"
#include "scrtool/status.h"
#include "scrtool/streams.h"

namespace txtcel::scrtool {
namespace {

using formats::sauce_status;

constexpr std::uint64_t SAUCE_MAX_ROWS = 65535;  // TInfo2 has 16 bits
// The written ANSI goes out in pieces of about this size.
constexpr std::size_t PIECE = std::size_t{64} * 1024;
constexpr std::size_t LISTED_CONTROLS = 10;

// The cells of the screen to write: a canvas in memory, or a screen image
// or XBin file read as it goes.
struct cell_supply {
    ansi_canvas* canvas = nullptr;
    screen_source* source = nullptr;
    bool canvas_given = false;

    bool next(const unsigned char*& cells, std::size_t& count) {
        if (canvas != nullptr) {
            if (canvas_given || canvas->cells.empty()) return false;
            canvas_given = true;
            cells = canvas->cells.data();
            count = canvas->cells.size() / 2;
            return true;
        }
        return next_cells(*source, cells, count);
    }
};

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

// Writes the cells as ANSI, with a record unless --no-sauce.
int write_cells(const ansi_options& options, input_file& input, cell_supply& supply,
                std::uint64_t width, bool ice, const formats::sauce_reading& reading,
                const std::string& output_name) {
    output_file output;
    if (int status = open_output(output_name, input, output)) return status;
    byte_writer out;
    if (!out.start(output)) return finish_output(output, STATUS_FAILED);
    formats::ansi_writer writer(static_cast<std::uint32_t>(width), ice, options.blank_controls);
    std::string piece;
    std::uint64_t bytes = 0;
    writer.start(piece);
    const unsigned char* cells;
    std::size_t count;
    while (!out.failed() && supply.next(cells, count)) {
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
    const int read_status = supply.source != nullptr ? supply.source->status : STATUS_OK;
    if (!options.no_sauce && read_status == STATUS_OK) {
        formats::sauce_record record =
            reading.status == sauce_status::found ? reading.record : fresh_sauce_record();
        // The fields were checked at the start: they fit.
        take_sauce_fields(options.fields, record);
        record.data_type = formats::SAUCE_DATA_CHARACTER;
        record.file_type = formats::SAUCE_FILE_ANSI;
        record.tinfo1 = static_cast<std::uint16_t>(width);
        // A height that 16 bits cannot say is left unsaid.
        record.tinfo2 =
            writer.rows() <= SAUCE_MAX_ROWS ? static_cast<std::uint16_t>(writer.rows()) : 0;
        record.tinfo3 = record.tinfo4 = 0;
        record.tflags = formats::with_sauce_ice_colours(record.tflags, ice);
        record.file_size = bytes <= 0xFFFFFFFFu ? static_cast<std::uint32_t>(bytes) : 0;
        std::vector<unsigned char> tail = record_bytes(record, input.name);
        out.put(tail.data(), tail.size());
    }
    out.flush();
    int status = read_status != STATUS_OK || out.failed() ? STATUS_FAILED : STATUS_OK;
    return finish_output(output, status);
}

int write_ansi(const ansi_options& options, input_file& input, const std::string& output_name) {
    formats::sauce_reading reading;
    if (int status = read_record(input, reading)) return status;
    screen_layout layout;
    if (int status = describe_file(input, reading, options.width, layout, options.from)) {
        return status;
    }
    cell_supply supply;
    control_places places;
    if (layout.format == screen_format::ansi) {
        ansi_canvas canvas;
        if (int status = read_ansi_canvas(input, options.width, options.ice, options.text_encoding,
                                          canvas)) {
            return status;
        }
        if (!options.blank_controls) {
            find_controls(canvas.cells.data(), canvas.cells.size() / 2, canvas.width, places);
            if (places.count > 0) return refuse_controls(input.name, places);
        }
        supply.canvas = &canvas;
        return write_cells(options, input, supply, canvas.width, canvas.ice, canvas.record,
                           output_name);
    }
    screen_source source;
    // The controls are looked for first, so that nothing is written for a
    // screen that has one; then the file is read again from its start.
    if (!options.blank_controls) {
        if (int status = start_screen_source(input, options.width, source, options.from)) {
            return status;
        }
        const unsigned char* cells;
        std::size_t count;
        while (next_cells(source, cells, count))
            find_controls(cells, count, source.layout.width, places);
        if (source.status != STATUS_OK) return source.status;
        if (places.count > 0) return refuse_controls(input.name, places);
        if (!platform::seek_to(input.file, 0)) {
            complain_about(input.name, "cannot seek: " + platform::error_text());
            return STATUS_FAILED;
        }
    }
    if (int status = start_screen_source(input, options.width, source, options.from)) {
        return status;
    }
    supply.source = &source;
    return write_cells(options, input, supply, source.layout.width,
                       options.ice || source.layout.ice, source.layout.record, output_name);
}

int extract(const ansi_options& options, input_file& input, const std::string& output_name) {
    ansi_canvas canvas;
    if (int status =
            read_ansi_canvas(input, options.width, options.ice, options.text_encoding, canvas)) {
        return status;
    }
    output_file output;
    if (int status = open_output(output_name, input, output)) return status;
    byte_writer out;
    if (!out.start(output)) return finish_output(output, STATUS_FAILED);
    out.put(canvas.cells.data(), canvas.cells.size());
    // A file with a record keeps it, now a screen image's; a file without
    // one gets one only where bare cells would lose the width or iCE.
    const bool found = canvas.record.status == sauce_status::found;
    if (!options.no_sauce && (found || canvas.width != DEFAULT_WIDTH || canvas.ice)) {
        formats::sauce_record record = found ? canvas.record.record : fresh_sauce_record();
        take_sauce_fields(options.fields, record);
        std::string error;
        if (formats::set_binary_text_width(record, canvas.width, error)) {
            record.tinfo1 = record.tinfo2 = record.tinfo3 = record.tinfo4 = 0;
            record.tflags = formats::with_sauce_ice_colours(record.tflags, canvas.ice);
            std::uint64_t size = canvas.cells.size();
            record.file_size = size <= 0xFFFFFFFFu ? static_cast<std::uint32_t>(size) : 0;
            std::vector<unsigned char> tail = record_bytes(record, input.name);
            out.put(tail.data(), tail.size());
        } else {
            complain_about(input.name, "warning: its width of " + std::to_string(canvas.width) +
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
    platform::close_file(input.file);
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
    if (options.inputs.size() <= 1) {
        if (int status = check_output_kind(options.output, output_kind::bytes)) return status;
        return run_one(options, options.inputs.empty() ? "" : options.inputs.front(),
                       options.output);
    }
    return run_each_beside(
        options.inputs, options.output,
        [&options](const std::string& input) {
            return options.extract ? name_beside(input, "scr", "SCR")
                                   : name_beside(input, "ans", "ANS");
        },
        [&options](const std::string& input, const std::string& output) {
            // An output beside its input may still be a link to a terminal.
            if (int status = check_output_kind(output, output_kind::bytes)) return status;
            return run_one(options, input, output);
        });
}

}  // namespace txtcel::scrtool
