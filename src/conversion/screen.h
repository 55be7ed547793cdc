// The values the front end settles and the conversion reads: the two
// streams, the attribute and the output's name; and what a step of the
// conversion met.
#pragma once

#include <cstdint>

#include "conversion/constants.h"
#include "conversion/dos_text.h"
#include "conversion/name_buffer.h"
#include "conversion/screen_output.h"

namespace txtcel {

// What a step of the conversion met. The conversion prints nothing: the
// front end chooses the words for each.
enum class [[nodiscard]] step_result{
    done,
    length_unknown,  // the input's length cannot be found (a pipe, a FIFO); it reads on
    position_lost,   // finding the length moved the input, which cannot be moved back
    read_failed,     // of the input; both streams are left open
    write_failed,    // of the output; both streams are left open
    close_failed,    // of either stream; both are closed
};

// The state of one run. The front end opens the streams and settles the
// attribute; the conversion reads them and closes the streams when it
// succeeds. Whatever is still open at the end of the run is flushed and
// closed by finish_run.
struct screen_job {
    text_stream text_input;
    screen_stream screen_output;
    std::int16_t cell_attribute = DEFAULT_ATTRIBUTE;
    name_buffer output_name;
};

// Flushes and closes whatever stream is still open, quietly: the run has
// already said how it ended.
void finish_run(screen_job& job);

}  // namespace txtcel
