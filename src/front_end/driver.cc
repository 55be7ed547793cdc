#include "front_end/driver.h"

#include "conversion/convert.h"
#include "front_end/output_name.h"

namespace txtcel {
namespace {

// The message of a conversion step that failed, or nullptr for a result
// that is no failure.
const char* failure_message(step_result result) {
    switch (result) {
        case step_result::done:
        case step_result::length_unknown:
            return nullptr;
        case step_result::position_lost:
        case step_result::read_failed:
            return message::ERROR_READING;
        case step_result::write_failed:
            return message::ERROR_WRITING;
        case step_result::close_failed:
            return message::ERROR_CLOSING;
    }
    return nullptr;
}

}  // namespace

int run_txtcel(int argument_count, const char* const* arguments) {
    screen_job job;
    bool done = check_usage(argument_count) == STEP_OK &&
                take_attribute(job, argument_count, arguments) == STEP_OK &&
                open_screen_output(job, arguments[1]) == STEP_OK &&
                convert_and_report(job) == STEP_OK;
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

int convert_and_report(screen_job& job) {
    // A length that cannot be found is said at once, as the conversion may
    // then wait long on a FIFO; a lost position also ends the run.
    step_result length = check_text_length(job);
    if (length != step_result::done) print_message(message::LENGTH_UNKNOWN);
    step_result result = length == step_result::position_lost ? length : convert_text(job);
    const char* failure = failure_message(result);
    if (failure == nullptr) return STEP_OK;
    print_message(failure);
    return STEP_FAILED;
}

}  // namespace txtcel
