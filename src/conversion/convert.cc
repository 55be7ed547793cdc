/*
 * Pumps text chunks from the input stream into the screen stream, with one line_state carrying the
 * column across chunks, so a line may span loads.
 */
#include "conversion/convert.h"

namespace txtcel {

step_result check_text_length(screen_job& job) {
    std::int64_t length = platform::query_length(job.text_input.file);
    if (length == platform::POSITION_LOST) return step_result::position_lost;
    return length < 0 ? step_result::length_unknown : step_result::done;
}

step_result convert_text_stream(text_stream& input, screen_stream& output, line_state& line) {
    for (text_chunk chunk; next_text_chunk(input, chunk);) {
        if (!put_text(output, chunk.text, chunk.size, line)) return step_result::write_failed;
    }
    return input.failed ? step_result::read_failed : step_result::done;
}

step_result convert_text(screen_job& job) {
    // Only the low byte is kept: 0x011F gives 0x1F.
    line_state line{static_cast<unsigned char>(job.cell_attribute & 0xFF), 0};
    step_result converted = convert_text_stream(job.text_input, job.screen_output, line);
    if (converted != step_result::done) return converted;
    // Both closes run before either result is tested; joining the calls with && could skip the
    // output's close, which writes out the cells still buffered.
    bool input_closed = close_text_stream(job.text_input);
    bool output_closed = close_screen_stream(job.screen_output);
    return input_closed && output_closed ? step_result::done : step_result::close_failed;
}

}  // namespace txtcel
