#include "conversion/convert.h"

namespace txtcel {
int convert_text(screen_job& job) {
    // The length plays no part in the conversion; only a failure to find it
    // is worth a word.
    std::int64_t length = platform::query_length(job.text_input.file);
    if (length < 0) print_message(message::LENGTH_UNKNOWN);
    if (length == platform::POSITION_LOST) {
        print_message(message::ERROR_READING);
        return STEP_FAILED;
    }

    line_state line{static_cast<unsigned char>(job.cell_attribute & 0xFF), 0};
    for (text_chunk chunk; next_text_chunk(job.text_input, chunk);) {
        if (!put_text(job.screen_output, chunk.text, chunk.size, line)) {
            print_message(message::ERROR_WRITING);
            return STEP_FAILED;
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
