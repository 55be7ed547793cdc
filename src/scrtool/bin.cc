// scrtool bin: the cells of any format as a screen image (binary text),
// with a BinaryText record where the width or the iCE colours would be
// lost otherwise. Several files are each written beside their input.
#include <string>
#include <vector>

#include "formats/sauce.h"
#include "scrtool/commands.h"
#include "scrtool/many_files.h"
#include "scrtool/sauce_fields.h"
#include "scrtool/screen_image_writer.h"
#include "scrtool/screen_source.h"
#include "scrtool/status.h"
#include "scrtool/streams.h"

namespace txtcel::scrtool {
namespace {

using formats::sauce_status;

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

// The record after the cells: the file's own, which says the width again,
// now as a screen image's; else, when the width is not 80 or the file is
// non-blink, a BinaryText record made for it; else none. Says what is
// added and what is lost.
std::vector<unsigned char> image_record(const screen_layout& layout, const std::string& name,
                                        bool no_sauce, std::uint64_t bytes) {
    const std::string lost = unsaid(layout);
    if (no_sauce) {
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

int run_one(const bin_options& options, const std::string& input_name,
            const std::string& output_name) {
    input_file input;
    if (int status = open_input(input_name, input)) return status;
    source_request request;
    request.width = options.width;
    request.from = options.from;
    screen_source source;
    if (int status = start_screen_source(input, request, source)) return status;
    return write_screen_image(source, options.no_sauce, output_name);
}

}  // namespace

int write_screen_image(screen_source& source, bool no_sauce, const std::string& output_name) {
    const std::string& name = source.input->name;
    output_file output;
    if (int status = open_output(output_name, *source.input, output)) return status;
    byte_writer out;
    if (!out.start(output)) return finish_output(output, STATUS_FAILED);
    const std::uint64_t bytes = write_cells(source, out);
    if (source.status != STATUS_OK) return finish_output(output, STATUS_FAILED);
    // A screen image has no palette and no font, and only a record can say
    // its width and its iCE colours.
    if (source.layout.palette) {
        complain_about(name, "warning: its palette is not kept: a screen image has none");
    }
    if (source.layout.font) {
        complain_about(name, "warning: its font is not kept: a screen image has none");
    }
    // A pipe's record, at its end, is carried over as a file's is.
    screen_layout whole;
    if (int status = whole_layout(source, whole)) return finish_output(output, status);
    std::vector<unsigned char> tail = image_record(whole, name, no_sauce, bytes);
    out.put(tail.data(), tail.size());
    out.flush();
    return finish_output(output, out.failed() ? STATUS_FAILED : STATUS_OK);
}

int run_bin(const bin_options& options) {
    return run_writing_bytes(
        options.inputs, options.output,
        [](const std::string& input) { return name_beside(input, "bin", "BIN"); },
        [&options](const std::string& input, const std::string& output) {
            return run_one(options, input, output);
        });
}

}  // namespace txtcel::scrtool
