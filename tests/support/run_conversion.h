// A conversion run as the program runs it, over the fake POSIX calls: both
// streams opened, then the conversion with its messages, then finish_run for
// whatever the conversion left open.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "conversion/convert.h"
#include "fake_posix.h"
#include "front_end/driver.h"

namespace txtcel::testing {

struct conversion_outcome {
    bool opened = false;  // both streams; nothing is converted otherwise
    int result = STEP_FAILED;
    std::vector<int> closed_by_conversion;  // before finish_run
};

inline conversion_outcome run_conversion(fake_posix& fake, std::int16_t attribute,
                                         std::size_t load_size, std::size_t capacity) {
    screen_job job;
    job.cell_attribute = attribute;
    conversion_outcome outcome;
    outcome.opened = open_text_stream(job.text_input, fake.files.input_name.c_str(), load_size) &&
                     open_screen_stream(job.screen_output, fake.files.output_name.c_str(),
                                        job.text_input.file, capacity);
    if (outcome.opened) {
        outcome.result = convert_and_report(job);
        outcome.closed_by_conversion = fake.files.closed;
    }
    finish_run(job);
    return outcome;
}

}  // namespace txtcel::testing
