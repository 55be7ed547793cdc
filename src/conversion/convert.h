// Turning DOS text into a screen image: every character becomes a cell of
// the character and the attribute, and every line is filled out with blank
// cells to a full display row.
#pragma once

#include "conversion/screen.h"

namespace txtcel {

// Converts the whole of job.text_input into job.screen_output and closes
// both. Returns STEP_OK, or STEP_FAILED after printing one message; after a
// failed read or write both streams are left open for finish_run.
int convert_text(screen_job& job);

}  // namespace txtcel
