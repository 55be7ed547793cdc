#include "front_end/driver.h"

#include "conversion/convert.h"
#include "front_end/output_name.h"

namespace txtcel {

int run_txtcel(int argument_count, const char* const* arguments) {
    screen_job job;
    bool done = check_usage(argument_count) == STEP_OK &&
                take_attribute(job, argument_count, arguments) == STEP_OK &&
                open_screen_output(job, arguments[1]) == STEP_OK && convert_text(job) == STEP_OK;
    finish_run(job);  // the failing step, if any, has said why
    return done ? SUCCESS_STATUS : FAILURE_STATUS;
}

int check_usage(int argument_count) {
    if (argument_count >= 2) return STEP_OK;
    print_message(message::USAGE);
    return STEP_FAILED;
}

int open_text_input(screen_job& job, const char* name) {
    if (open_text_stream(job.text_input, name)) return STEP_OK;
    print_message(message::CANNOT_FIND_FILE, name, shown_name::upper_case);
    return STEP_FAILED;
}

int take_attribute(screen_job& job, int argument_count, const char* const* arguments) {
    // The input is opened first: a missing file is reported even when the
    // attribute is bad too.
    if (open_text_input(job, arguments[1]) != STEP_OK) return STEP_FAILED;
    if (argument_count < 3) {
        job.cell_attribute = DEFAULT_ATTRIBUTE;
        return STEP_OK;
    }
    std::int16_t attribute = read_attribute(arguments[2]);
    if (attribute < 1 || attribute > 255) {
        print_message(message::BAD_ATTRIBUTE);
        return STEP_FAILED;
    }
    job.cell_attribute = attribute;
    return STEP_OK;
}

std::int16_t read_attribute(const char* text) {
    while (*text == ' ' || *text == '\t') ++text;
    bool negative = *text == '-';
    if (*text == '-' || *text == '+') ++text;
    // Arithmetic modulo 2^16 keeps exactly the low 16 bits of any number.
    std::uint16_t value = 0;
    for (; *text >= '0' && *text <= '9'; ++text) {
        value = static_cast<std::uint16_t>(value * 10u + static_cast<unsigned>(*text - '0'));
    }
    if (negative) value = static_cast<std::uint16_t>(0u - value);
    return static_cast<std::int16_t>(value >= 0x8000 ? value - 0x10000 : value);
}

}  // namespace txtcel
