// How the output naming rule counts the characters of a name: as the
// system's own names count them.
#pragma once

#include <cstddef>

namespace txtcel::platform {

// The characters that the byte `byte` of a name adds to the count. A name
// is bytes on POSIX, each one character. On Windows a name is UTF-16,
// held by the program as UTF-8: a sequence of one to three bytes is one
// UTF-16 unit, counted at its first byte, and a four-byte sequence is a
// surrogate pair, two units; the bytes after the first count nothing.
std::size_t name_units(unsigned char byte);

}  // namespace txtcel::platform
