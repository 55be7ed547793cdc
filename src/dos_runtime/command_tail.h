// The arguments of a DOS program, from the command tail that DOS keeps in
// the program segment prefix: a length byte, up to 127 bytes of text, a CR.
#pragma once

#include <cstddef>

namespace txtcel::dos_runtime {

// The text of a tail, with room for a NUL after each argument.
constexpr std::size_t TAIL_TEXT_SIZE = 128;
// The most arguments a tail holds (one byte and a blank each), the program
// name and the null pointer that ends the list.
constexpr std::size_t ARGUMENT_SLOTS = TAIL_TEXT_SIZE / 2 + 2;

// --- Interface ---

// Splits the tail at `tail` (its length byte first) into arguments at blanks
// and tabs, as DOS C programs split theirs; the text ends at the length or
// at the first CR, whichever comes first. The arguments are copied into
// `text` (TAIL_TEXT_SIZE bytes), each ending in a NUL, and listed in
// `arguments` (ARGUMENT_SLOTS entries) after `program_name`, then a null
// pointer. Returns the argument count, the program name included.
int split_command_tail(const unsigned char* tail, const char* program_name, char* text,
                       char** arguments);

}  // namespace txtcel::dos_runtime
