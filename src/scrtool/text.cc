// scrtool text: the text back out of a screen image, one line a row, the
// blank cells at the end of each row left out and the attributes dropped.
#include <string>

#include "conversion/byte_buffer.h"
#include "conversion/constants.h"
#include "glyphs/glyphs.h"
#include "scrtool/commands.h"
#include "scrtool/screen_source.h"
#include "scrtool/status.h"
#include "scrtool/streams.h"

namespace txtcel::scrtool {
namespace {

// Both are drawn blank, so neither is kept at the end of a line.
bool is_blank(unsigned char character) { return character == BLANK_CHAR || character == 0x00; }

// DOS text has no way to carry these as characters of a line.
bool breaks_dos_text(unsigned char character) {
    return character == LINE_FEED || character == CARRIAGE_RETURN || character == END_MARKER;
}

}  // namespace

int run_text(const text_options& options) {
    const bool bytes = options.text_encoding == encoding::cp437;
    if (int status =
            check_output_kind(options.output, bytes ? output_kind::bytes : output_kind::text)) {
        return status;
    }
    input_file input;
    screen_source source;
    output_file output;
    source_request request;
    request.width = options.width;
    request.from = options.from;
    int status = open_screen_run(options.input, request, options.output, input, source, output);
    if (status != STATUS_OK) return status;
    byte_writer out;
    // A row in the output's form: at most three bytes a cell.
    byte_buffer row = make_byte_buffer(source.layout.width * 3);
    // One message: the writer's buffer, when it fails, has said so.
    bool started = out.start(output);
    if (!started || !row) {
        if (started) complain("no memory for a row");
        return finish_output(output, STATUS_FAILED);
    }
    const std::string line_end = options.crlf ? "\r\n" : "\n";
    // Each byte's character, as the layout says they are: an Amiga font's
    // ISO-8859-1, else code page 437. Written as bytes, they are as they
    // are.
    const glyphs::utf8_glyph* glyph_of = glyphs::utf8_glyphs(source.layout.characters);

    std::size_t row_used = 0;
    std::size_t row_kept = 0;  // the row's bytes up to its last non-blank cell
    std::uint64_t column = 0;
    std::uint64_t row_number = 1;
    auto end_row = [&] {
        out.put(row.get(), row_kept);
        out.put(line_end);
        row_used = row_kept = 0;
        column = 0;
        ++row_number;
    };
    const unsigned char* cells;
    std::size_t count;
    while (status == STATUS_OK && !out.failed() && next_cells(source, cells, count)) {
        for (std::size_t i = 0; i < count; ++i) {
            unsigned char character = cells[2 * i];
            if (bytes) {
                if (breaks_dos_text(character)) {
                    complain(printable_name(input.name) + ":" + std::to_string(row_number) + ":" +
                             std::to_string(column + 1) + ": the cell 0x" +
                             "0123456789ABCDEF"[character >> 4] +
                             "0123456789ABCDEF"[character & 15] +
                             " cannot be written as code page 437 text");
                    status = STATUS_FAILED;
                    break;
                }
                row[row_used++] = character;
            } else {
                const glyphs::utf8_glyph& glyph = glyph_of[character];
                for (unsigned char b = 0; b < glyph.size; ++b) {
                    row[row_used++] = static_cast<unsigned char>(glyph.bytes[b]);
                }
            }
            if (!is_blank(character)) row_kept = row_used;
            if (++column == source.layout.width) end_row();
        }
    }
    if (status == STATUS_OK && column != 0) end_row();
    out.flush();
    if (source.status != STATUS_OK || out.failed()) status = STATUS_FAILED;
    return finish_output(output, status);
}

}  // namespace txtcel::scrtool
