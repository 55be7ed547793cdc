#include "conversion/convert.h"

namespace txtcel {
namespace {

// Writes one cell. Returns false after a failed write, which has been reported.
bool put_cell(screen_stream& output, int character, int attribute) {
    return put_output_byte(output, character) >= 0 && put_output_byte(output, attribute) >= 0;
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

    const int attribute = job.cell_attribute & 0xFF;
    std::uint64_t column = 0;  // 64 bits: no line is too long to count
    for (int c; (c = next_text_char(job.text_input)) != END_OF_TEXT;) {
        if (c == LINE_FEED) {
            // Lines of 80 cells or more are not padded; they run on into the
            // next row.
            for (; column < ROW_CELLS; ++column) {
                if (!put_cell(job.screen_output, BLANK_CHAR, attribute)) return STEP_FAILED;
            }
            column = 0;
        } else {
            if (!put_cell(job.screen_output, c, attribute)) return STEP_FAILED;
            ++column;
        }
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
