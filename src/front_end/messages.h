// What txtcel says: its messages, each printed as one line on standard
// output, and the printer that puts a file name into them. The conversion
// and the platform print nothing; the front end's steps choose the words.
#pragma once

#include <string_view>

namespace txtcel {

// Every step of the front end returns one of these; a failing step has
// printed its message.
constexpr int STEP_OK = 0;
constexpr int STEP_FAILED = -1;

// The messages. scripts/check-man reads them from here, every string
// constant of this namespace, and finds each in the manual and the README.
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

// --- Interface ---

// Prints `text` as one line, with `name` in place of its "%s" if it has one,
// upper-cased (letters a to z only) when `shown` says so. In the name each
// control byte (below 0x20, and 0x7F) is shown as "?". Allocates nothing;
// a failed write is ignored, as the exit status tells how the run ended.
void print_message(const char* text, std::string_view name = {},
                   shown_name shown = shown_name::as_given);

}  // namespace txtcel
