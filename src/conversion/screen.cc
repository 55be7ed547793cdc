#include "conversion/screen.h"

#include <cstring>

namespace txtcel {

void finish_run(screen_job& job) {
    close_text_stream(job.text_input);
    close_screen_stream(job.screen_output);
}

void print_message(const char* text, const std::string& name) {
    std::string line = text;
    if (std::size_t at = line.find("%s"); at != std::string::npos) line.replace(at, 2, name);
    line += '\n';
    platform::write_standard_output(line);
}

}  // namespace txtcel
