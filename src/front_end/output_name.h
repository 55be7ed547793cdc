// Naming the screen image file after the input, DOS style: the argument up
// to its first '.', at most 8 characters past the last '\' (else the last
// ':'), then ".SCR", upper-cased. '/' is an ordinary character here.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "conversion/screen.h"
#include "front_end/messages.h"

namespace txtcel {

constexpr std::size_t STEM_SPAN = 8;
constexpr const char* SCREEN_EXTENSION = ".SCR";

// --- Interface ---

// Returns `text` with the bytes 'a' to 'z' made 'A' to 'Z' and all others as
// they are, whatever the locale.
std::string upper_case_ascii(std::string_view text);

// Returns the output name for the input argument as typed.
std::string derive_output_name(std::string_view input_name);

// Sets job.output_name and creates or truncates that file as
// job.screen_output. Returns STEP_OK, or STEP_FAILED after printing
// "Error opening output file %s." when it cannot be created or is the input
// file itself.
int open_screen_output(screen_job& job, const char* input_name);

}  // namespace txtcel
