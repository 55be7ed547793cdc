// The screen image of a whole input, made the plain way, with the whole file
// in hand: no loads, no output buffer, nothing to get wrong at a boundary.
// The converter, which reads in loads and writes through a buffer, must
// agree with it byte for byte.
#pragma once

#include <string>

#include "screen_bytes.h"

namespace txtcel::testing {

// The characters of DOS text: everything before the first 0x1A, with the CR
// of every CR LF pair dropped.
inline std::string model_text(const std::string& bytes) {
    std::string text = bytes.substr(0, bytes.find('\x1a'));
    std::string characters;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
        characters += text[i];
    }
    return characters;
}

// Each line ended by a LF is a row of at least 80 cells; what follows the
// last LF is its cells alone.
inline std::string model_screen(const std::string& bytes, unsigned char attribute) {
    std::string characters = model_text(bytes);
    std::string screen;
    std::size_t start = 0;
    for (std::size_t end; (end = characters.find('\n', start)) != std::string::npos;
         start = end + 1) {
        screen += row(characters.substr(start, end - start), attribute);
    }
    return screen + cells(characters.substr(start), attribute);
}

// The screen made when the read after `read` bytes fails: a CR that ends
// them is not a character, as the failed read was to tell whether a LF
// follows it.
inline std::string model_screen_before_failed_read(std::string read, unsigned char attribute) {
    if (!read.empty() && read.back() == '\r') read.pop_back();
    return model_screen(read, attribute);
}

}  // namespace txtcel::testing
