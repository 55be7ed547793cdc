/*
 * Turns the text of an attribute into its byte. The text is tried as a number first, and only if
 * that fails as one colour name or two split by a slash. Either way, anything not fully understood
 * gives nothing.
 */
#include "scrtool/attribute.h"

#include <string>

namespace txtcel::scrtool {

// The index is the colour number, which parse_colour returns.
const char* const COLOUR_NAMES[16] = {"black",     "blue",          "green",       "cyan",
                                      "red",       "magenta",       "brown",       "light-grey",
                                      "dark-grey", "light-blue",    "light-green", "light-cyan",
                                      "light-red", "light-magenta", "yellow",      "white"};

namespace {

std::optional<unsigned> parse_number(std::string_view text) {
    unsigned base = 10;
    // A bare "0x" is too short to count as hex, and then fails as decimal at the x.
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        base = 16;
        text.remove_prefix(2);
    }
    // Three digits at most keep the value small (999, or 4095 in hex), so it cannot overflow
    // before the range check; "0007" is refused.
    if (text.empty() || text.size() > 3) return std::nullopt;
    unsigned value = 0;
    for (char c : text) {
        unsigned digit;
        if (c >= '0' && c <= '9') {
            digit = static_cast<unsigned>(c - '0');
        } else if (base == 16 && c >= 'a' && c <= 'f') {
            digit = static_cast<unsigned>(c - 'a' + 10);
        } else if (base == 16 && c >= 'A' && c <= 'F') {
            digit = static_cast<unsigned>(c - 'A' + 10);
        } else {
            return std::nullopt;
        }
        value = value * base + digit;
    }
    if (value > 255) return std::nullopt;
    return value;
}

std::optional<unsigned> parse_colour(std::string_view text) {
    std::string name;
    for (char c : text) name += c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    // Makes "light-gray" match "light-grey".
    if (std::size_t at = name.find("gray"); at != std::string::npos) name.replace(at, 4, "grey");
    for (unsigned colour = 0; colour < 16; ++colour) {
        if (name == COLOUR_NAMES[colour]) return colour;
    }
    return std::nullopt;
}

}  // namespace

// "white/light-red" is 15 and 12: 12 & 7 gives 0x40, 12 & 8 gives 0x80, and the byte is 0xCF.
std::optional<unsigned char> parse_attribute(std::string_view text) {
    if (auto number = parse_number(text)) return static_cast<unsigned char>(*number);
    // Without a slash, substr takes the whole text as the foreground.
    std::size_t slash = text.find('/');
    auto foreground = parse_colour(text.substr(0, slash));
    if (!foreground) return std::nullopt;
    unsigned background = 0;
    if (slash != std::string_view::npos) {
        auto named = parse_colour(text.substr(slash + 1));
        if (!named) return std::nullopt;
        background = *named;
    }
    // The attribute holds three bits of background; the fourth is bit 7.
    return static_cast<unsigned char>(*foreground | (background & 7) << 4 | (background & 8) << 4);
}

}  // namespace txtcel::scrtool
