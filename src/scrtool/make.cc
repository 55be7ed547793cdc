// scrtool make: text into a screen image, by the rules and the code txtcel
// uses, from code page 437 bytes or from UTF-8.
#include <string>

#include "conversion/constants.h"
#include "conversion/convert.h"
#include "conversion/dos_text.h"
#include "conversion/screen_output.h"
#include "conversion/utf8_text.h"
#include "scrtool/attribute.h"
#include "scrtool/commands.h"
#include "scrtool/status.h"
#include "scrtool/streams.h"

namespace txtcel::scrtool {
namespace {

// The names joined by spaces, for the message about a bad attribute.
std::string colour_list() {
    std::string names;
    for (const char* name : COLOUR_NAMES) {
        if (!names.empty()) names += ' ';
        names += name;
    }
    return names;
}

// Converts code page 437 text, as txtcel does. Returns false when a read or
// a write fails, having said which.
bool convert_cp437(input_file& input, screen_stream& output, const output_file& out,
                   line_state& line) {
    text_stream text;
    if (!start_text_stream(text, input.file)) {
        complain_about(input.name, "no memory for the input buffer");
        return false;
    }
    input.file.let_go();  // the stream closes it
    step_result converted = convert_text_stream(text, output, line);
    if (converted == step_result::read_failed)
        complain_about(input.name, "read failed: " + platform::error_text());
    if (converted == step_result::write_failed) complain_of_failed_write(out.name);
    close_text_stream(text);
    return converted == step_result::done;
}

// Converts UTF-8 text. Returns false when a read or a write fails or the
// text has problems, having listed them.
bool convert_utf8(input_file& input, screen_stream& output, const output_file& out,
                  line_state& line) {
    utf8_text_stream text;
    if (!start_utf8_text_stream(text, input.file)) {
        complain_about(input.name, "no memory for the input buffer");
        return false;
    }
    input.file.let_go();  // the stream closes it
    bool written = true;
    for (text_piece piece; written && next_utf8_piece(text, piece);) {
        written = piece.cell < 0 ? put_text(output, piece.text, piece.size, line)
                                 : put_cell(output, static_cast<unsigned char>(piece.cell), line);
    }
    bool read = !text.failed;
    if (!read) complain_about(input.name, "read failed: " + platform::error_text());
    if (!written) complain_of_failed_write(out.name);
    complain_of_utf8_problems(input.name, text.problems.data(), kept_utf8_problems(text),
                              text.problem_count);
    bool clean = text.problem_count == 0;
    close_utf8_text_stream(text);
    return read && written && clean;
}

}  // namespace

int run_make(const make_options& options) {
    auto attribute = parse_attribute(options.attribute);
    if (!attribute) {
        complain("bad attribute '" + printable_name(options.attribute) +
                 "': give 0..255, 0x00..0xFF, or FG/BG or FG from the colours " + colour_list());
        return STATUS_USAGE;
    }
    if (int status = check_output_kind(options.output, output_kind::bytes)) return status;

    input_file input;
    if (int status = open_input(options.input, input)) return status;
    screen_stream stream;
    if (!allocate_screen_stream(stream)) {
        complain("no memory for the output buffer");
        platform::close_file(input.file);
        return STATUS_FAILED;
    }
    output_file output;
    if (int status = open_output(options.output, input, output)) {
        platform::close_file(input.file);
        return status;
    }
    stream.file = output.file();
    output.file() = {};  // the stream closes it

    line_state line{*attribute, 0};
    bool converted = options.text_encoding == encoding::cp437
                         ? convert_cp437(input, stream, output, line)
                         : convert_utf8(input, stream, output, line);
    platform::close_file(input.file);
    int status = converted ? STATUS_OK : STATUS_FAILED;

    if (status == STATUS_OK && options.rows > 0) {
        // Cells over the count, rounded up to whole rows, need more rows.
        std::uint64_t wanted = options.rows * ROW_CELLS;
        std::uint64_t cells = cells_put(stream);
        if (cells > wanted) {
            complain_about(input.name,
                           "the text needs " + std::to_string((cells + ROW_CELLS - 1) / ROW_CELLS) +
                               " rows, more than --rows " + std::to_string(options.rows));
            status = STATUS_FAILED;
        } else if (!put_blank_cells(stream, wanted - cells, *attribute)) {
            complain_of_failed_write(output.name);
            status = STATUS_FAILED;
        }
    }
    bool had_failed = stream.failed;
    if (!close_screen_stream(stream) && status == STATUS_OK) {
        if (!had_failed) complain_of_failed_write(output.name);
        status = STATUS_FAILED;
    }
    return finish_output(output, status);
}

}  // namespace txtcel::scrtool
