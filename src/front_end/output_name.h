// Naming the screen image file after the input, DOS style: the argument up
// to its first '.', at most 8 characters past the last '\' (else the last
// ':'), then ".SCR", upper-cased. '/' is an ordinary character here.
#pragma once

#include <cstddef>
#include <string_view>

#include "conversion/name_buffer.h"
#include "conversion/screen.h"

namespace txtcel {

constexpr std::size_t STEM_SPAN = 8;
constexpr const char* SCREEN_EXTENSION = ".SCR";

// --- Interface ---

// Makes the bytes 'a' to 'z' of the `size` bytes at `text` 'A' to 'Z' and
// leaves all others as they are, whatever the locale.
void upper_case_ascii(char* text, std::size_t size);

// The length of the stem of the output name for the input argument as
// typed: the bytes of the argument that the name keeps, before ".SCR".
std::size_t output_stem_size(std::string_view input_name);

// Sets `name` to the output name for the input argument as typed. Returns
// false, with `name` empty, when there is no memory for it.
bool derive_output_name(std::string_view input_name, name_buffer& name);

// Sets job.output_name and creates or truncates that file as
// job.screen_output. Returns STEP_OK, or STEP_FAILED after printing
// "Error opening output file %s." when it cannot be created or is the input
// file itself, or when there is no memory for the name or the buffer.
int open_screen_output(screen_job& job, const char* input_name);

}  // namespace txtcel
