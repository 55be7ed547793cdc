// The run from the command line to the exit status: check the arguments,
// open the input, settle the attribute, create the output, convert.
#pragma once

#include <cstdint>

#include "conversion/screen.h"
#include "front_end/messages.h"

namespace txtcel {

constexpr int SUCCESS_STATUS = 0;
constexpr int FAILURE_STATUS = 255;

// --- Interface ---

// Runs the program on its arguments and returns the exit status.
int run_txtcel(int argument_count, const char* const* arguments);

// Returns STEP_OK when an input file is named (count 2 or more, the program
// name included), else STEP_FAILED after printing the usage line.
int check_usage(int argument_count);

// Opens the input as job.text_input. Returns STEP_FAILED after printing
// "Cannot find file %s." with the upper-cased name when it cannot be opened.
int open_text_input(screen_job& job, const char* name);

// Opens the input, then sets job.cell_attribute from the second argument, or
// to DEFAULT_ATTRIBUTE without one. Returns STEP_FAILED after the input's
// message when it cannot be opened, or after printing "Bad attribute." when
// the attribute is outside 1..255.
int take_attribute(screen_job& job, int argument_count, const char* const* arguments);

// Reads an attribute argument: blanks and tabs skipped, one optional sign,
// decimal digits up to the first other character (none read as 0). Returns
// the low 16 bits of that number as a signed 16-bit value.
std::int16_t read_attribute(const char* text);

// Finds the input's length, then converts. Prints "Error determining file
// length: using default 2,000 bytes." before the conversion starts when the
// length cannot be found, and one message for a step that fails. Returns
// STEP_OK, or STEP_FAILED after that message; see convert_text for what it
// leaves open.
int convert_and_report(screen_job& job);

}  // namespace txtcel
