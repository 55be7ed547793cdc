/*
 * Closes both streams of a run, dropping the results.
 */
#include "conversion/screen.h"

namespace txtcel {

void finish_run(screen_job& job) {
    close_text_stream(job.text_input);
    close_screen_stream(job.screen_output);
}

}  // namespace txtcel
