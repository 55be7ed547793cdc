#include "conversion/convert.h"

#include <array>

namespace txtcel {
namespace {

// A row of blank cells with the attribute.
std::array<unsigned char, 2 * ROW_CELLS> blank_cells(unsigned char attribute) {
    std::array<unsigned char, 2 * ROW_CELLS> cells{};
    for (std::size_t i = 0; i < cells.size(); i += 2) {
        cells[i] = BLANK_CHAR;
        cells[i + 1] = attribute;
    }
    return cells;
}

}  // namespace

int convert_text(screen_job& job) {
    // The length plays no part in the conversion; only a failure to find it
    // is worth a word.
    std::int64_t length = platform::query_length(job.text_input.file);
    if (length < 0) print_message(message::LENGTH_UNKNOWN);
    if (length == platform::POSITION_LOST) {
        print_message(message::ERROR_READING);
        return STEP_FAILED;
    }

    const auto attribute = static_cast<unsigned char>(job.cell_attribute & 0xFF);
    const auto blank_row = blank_cells(attribute);
    line_state line{attribute, blank_row.data(), 0};
    for (text_chunk chunk; next_text_chunk(job.text_input, chunk);) {
        if (!put_text(job.screen_output, chunk.text, chunk.size, line)) return STEP_FAILED;
    }

    if (job.text_input.failed) {
        print_message(message::ERROR_READING);
        return STEP_FAILED;
    }
    bool input_closed = close_text_stream(job.text_input);
    bool output_closed = close_screen_stream(job.screen_output);
    if (!input_closed || !output_closed) {
        print_message(message::ERROR_CLOSING);
        return STEP_FAILED;
    }
    return STEP_OK;
}

}  // namespace txtcel
