// The values the front end settles and the conversion reads: the two
// streams, the attribute, the output's name, and the messages.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "conversion/constants.h"
#include "conversion/dos_text.h"
#include "conversion/name_buffer.h"
#include "conversion/screen_output.h"

namespace txtcel {

// Every step returns one of these; a failing step has printed its message.
constexpr int STEP_OK = 0;
constexpr int STEP_FAILED = -1;

// The state of one run. The front end opens the streams and settles the
// attribute; the conversion reads them and closes the streams when it
// succeeds. Whatever is still open at the end of the run is flushed and
// closed by finish_run.
struct screen_job {
    text_stream text_input;
    screen_stream screen_output;
    std::int16_t cell_attribute = DEFAULT_ATTRIBUTE;
    name_buffer output_name;
};

// Flushes and closes whatever stream is still open, quietly: the run has
// already said how it ended.
void finish_run(screen_job& job);

// The program's messages, each printed as one line on standard output.
namespace message {
constexpr const char* USAGE = "usage: txtcel infile attribute";
constexpr const char* CANNOT_FIND_FILE = "Cannot find file %s.";
constexpr const char* BAD_ATTRIBUTE = "Bad attribute.";
constexpr const char* ERROR_OPENING_OUTPUT = "Error opening output file %s.";
constexpr const char* LENGTH_UNKNOWN = "Error determining file length: using default 2,000 bytes.";
constexpr const char* ERROR_WRITING = "Error writing output file.";
constexpr const char* ERROR_READING = "Error reading input file.";
constexpr const char* ERROR_CLOSING = "Error closing files.";
}  // namespace message

enum class shown_name { as_given, upper_case };

// Prints `text` as one line, with `name` in place of its "%s" if it has one,
// upper-cased (letters a to z only) when `shown` says so. In the name each
// control byte (below 0x20, and 0x7F) is shown as "?". Allocates nothing.
void print_message(const char* text, std::string_view name = {},
                   shown_name shown = shown_name::as_given);

}  // namespace txtcel
