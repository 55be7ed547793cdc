// Turning DOS text into a screen image: every character becomes a cell of
// the character and the attribute, and every line is filled out with blank
// cells to a full display row.
#pragma once

#include "conversion/screen.h"

namespace txtcel {

// Finds the length of job.text_input. The length plays no part in the
// conversion; a failure to find it is worth a word before the conversion
// starts, which on a FIFO may then wait long for its writer. Returns done,
// length_unknown (the input reads on from where it was) or position_lost
// (it can no longer be read in order).
step_result check_text_length(screen_job& job);

// Converts the rest of `input` into `output` with the line's attribute,
// stopping at the first failure. Returns done at the end of the text, else
// read_failed or write_failed. Closes neither stream.
step_result convert_text_stream(text_stream& input, screen_stream& output, line_state& line);

// Converts the whole of job.text_input into job.screen_output and closes
// both. Returns done; read_failed or write_failed with both streams left
// open for finish_run; or close_failed, both closed.
step_result convert_text(screen_job& job);

}  // namespace txtcel
