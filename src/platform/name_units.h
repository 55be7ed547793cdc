// How the output naming rule counts the characters of a name, and how
// messages show a name: as the system's own names are made.
#pragma once

#include <cstddef>
#include <string_view>

namespace txtcel::platform {

// The characters that the byte `byte` of a name adds to the count. A name
// is bytes on POSIX, each one character. On Windows a name is UTF-16,
// held by the program as UTF-8: a sequence of one to three bytes is one
// UTF-16 unit, counted at its first byte, and a four-byte sequence is a
// surrogate pair, two units; the bytes after the first count nothing.
std::size_t name_units(unsigned char byte);

// U+FFFD in UTF-8, which messages show in place of a unit of a name that
// is not a character.
constexpr std::string_view REPLACEMENT_CHARACTER = "\xEF\xBF\xBD";

// The bytes at `at` in `text` that hold half of a UTF-16 surrogate pair
// without its other half, which Windows allows in a name and the program
// holds as the three bytes its code would take: not UTF-8, so a message
// shows REPLACEMENT_CHARACTER for them. Returns 3 there, and 0 anywhere
// else, always 0 on POSIX, where a name's bytes are shown as they are.
std::size_t unpaired_half_at(std::string_view text, std::size_t at);

// Hands `put` (a function of one char) the bytes a message shows for
// `name`: each control byte (below 0x20, and 0x7F) as '?', as it would
// break the line or reach a terminal as a command, and half of a UTF-16
// pair as REPLACEMENT_CHARACTER. Bytes from 0x80 up stay: code page 437
// letters and UTF-8 live there. Allocates nothing.
template <class Put>
void put_shown_name(std::string_view name, Put&& put) {
    for (std::size_t i = 0; i < name.size(); ++i) {
        if (std::size_t half = unpaired_half_at(name, i)) {
            for (char r : REPLACEMENT_CHARACTER) put(r);
            i += half - 1;
            continue;
        }
        char c = name[i];
        put(static_cast<unsigned char>(c) < 0x20 || c == 0x7F ? '?' : c);
    }
}

}  // namespace txtcel::platform
