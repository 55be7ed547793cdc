#include "front_end/output_name.h"

#include "platform/name_units.h"

namespace txtcel {

void upper_case_ascii(char* text, std::size_t size) {
    for (char* c = text; c != text + size; ++c) {
        if (*c >= 'a' && *c <= 'z') *c = static_cast<char>(*c - 'a' + 'A');
    }
}

std::size_t output_stem_size(std::string_view input_name) {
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
    return copied;
}

bool derive_output_name(std::string_view input_name, name_buffer& name) {
    const std::string_view extension = SCREEN_EXTENSION;
    const std::size_t stem = output_stem_size(input_name);
    char* text = resize_name(name, stem + extension.size());
    if (text == nullptr) return false;
    input_name.copy(text, stem);
    extension.copy(text + stem, extension.size());
    upper_case_ascii(text, stem);
    return true;
}

int open_screen_output(screen_job& job, const char* input_name) {
    if (!derive_output_name(input_name, job.output_name)) {
        // With no memory for the name, the message shows the part of it
        // that the input argument holds.
        print_message(message::ERROR_OPENING_OUTPUT,
                      std::string_view(input_name).substr(0, output_stem_size(input_name)),
                      shown_name::upper_case);
        return STEP_FAILED;
    }
    if (!open_screen_stream(job.screen_output, job.output_name.c_str(), job.text_input.file)) {
        print_message(message::ERROR_OPENING_OUTPUT, job.output_name.view());
        return STEP_FAILED;
    }
    return STEP_OK;
}

}  // namespace txtcel
