#include "front_end/output_name.h"

#include "platform/name_units.h"

namespace txtcel {

std::string upper_case_ascii(std::string_view text) {
    std::string upper(text);
    for (char& c : upper) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return upper;
}

std::string derive_output_name(std::string_view input_name) {
    // The bound counts from the separator itself, so a name with a separator
    // keeps 8 characters after it and a name without one keeps 9. They are
    // characters as the system counts them in its names (see name_units): a
    // character that would cross the bound is left out whole.
    std::size_t separator = input_name.rfind('\\');
    if (separator == std::string_view::npos) separator = input_name.rfind(':');
    if (separator == std::string_view::npos) separator = 0;

    std::size_t copied = 0;
    std::size_t counted = 0;  // from the separator on
    while (copied < input_name.size() && input_name[copied] != '.') {
        if (copied >= separator) {
            counted += platform::name_units(static_cast<unsigned char>(input_name[copied]));
            if (counted > STEM_SPAN + 1) break;
        }
        ++copied;
    }
    return upper_case_ascii(input_name.substr(0, copied)) + SCREEN_EXTENSION;
}

int open_screen_output(screen_job& job, const char* input_name) {
    job.output_name = derive_output_name(input_name);
    if (!open_screen_stream(job.screen_output, job.output_name.c_str(), job.text_input.file)) {
        print_message(message::ERROR_OPENING_OUTPUT, job.output_name);
        return STEP_FAILED;
    }
    return STEP_OK;
}

}  // namespace txtcel
