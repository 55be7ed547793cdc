// Builds expected screen images: cells of text and rows of blank cells.
#pragma once

#include <string>

namespace txtcel::testing {

// Each character of `text` followed by the attribute byte.
inline std::string cells(const std::string& text, unsigned char attribute) {
    std::string out;
    for (char c : text) {
        out += c;
        out += static_cast<char>(attribute);
    }
    return out;
}

// `count` blank cells (a space and the attribute).
inline std::string blanks(std::size_t count, unsigned char attribute) {
    return cells(std::string(count, ' '), attribute);
}

// A line of `text` filled out with blank cells to 80, as a line end makes it.
inline std::string row(const std::string& text, unsigned char attribute) {
    return cells(text, attribute) + blanks(text.size() < 80 ? 80 - text.size() : 0, attribute);
}

}  // namespace txtcel::testing
