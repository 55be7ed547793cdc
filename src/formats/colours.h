// The colours of a PC text screen: the sixteen of VGA in DOS order, and how
// they map onto the eight colours numbered by terminals and ANSI art. What
// shows a screen (a terminal, ANSI text, a picture) and what reads one that
// names colours by other means share them.
#pragma once

#include <array>

namespace txtcel::formats {

struct rgb {
    int red, green, blue;
};

// The VGA colours in DOS order: 0 or 170 a channel, brown's green halved,
// and each bright colour 85 more in every channel.
constexpr std::array<rgb, 16> VGA_COLOURS = {{{0, 0, 0},
                                              {0, 0, 170},
                                              {0, 170, 0},
                                              {0, 170, 170},
                                              {170, 0, 0},
                                              {170, 0, 170},
                                              {170, 85, 0},
                                              {170, 170, 170},
                                              {85, 85, 85},
                                              {85, 85, 255},
                                              {85, 255, 85},
                                              {85, 255, 255},
                                              {255, 85, 85},
                                              {255, 85, 255},
                                              {255, 255, 85},
                                              {255, 255, 255}}};

// The terminal's colour number (SGR 30 + n, 40 + n) for each DOS colour of
// the low eight: DOS counts blue, green, cyan, red, the terminal red, green,
// yellow, blue. The table is its own inverse.
constexpr int TERMINAL_COLOUR[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// What a cell's attribute shows: bits 0 to 3 are the foreground and bits
// 4 to 6 the background; bit 7 blinks, or with iCE colours it is the
// fourth bit of the background, which is then one of sixteen.
struct shown_colours {
    unsigned foreground;
    unsigned background;
    bool blink;
};

constexpr shown_colours colours_shown(unsigned char attribute, bool ice) {
    const bool high_bit = (attribute & 0x80) != 0;
    return {attribute & 0x0Fu, (attribute >> 4 & 0x07u) + (ice && high_bit ? 8u : 0u),
            !ice && high_bit};
}

// The attribute of a cell as a still picture shows it, lit: without iCE
// colours a blinking cell loses its bit 7.
constexpr unsigned char still_attribute(unsigned char attribute, bool ice) {
    const shown_colours shown = colours_shown(attribute, ice);
    return static_cast<unsigned char>(shown.foreground | shown.background << 4);
}

// The VGA colour nearest to `colour` among the first `count` (8 for a
// background that cannot be bright, 16 otherwise), by squared distance in
// RGB; of two as near, the lower number.
constexpr unsigned nearest_vga_colour(const rgb& colour, unsigned count) {
    unsigned best = 0;
    long best_distance = -1;
    for (unsigned i = 0; i < count && i < VGA_COLOURS.size(); ++i) {
        long red = colour.red - VGA_COLOURS[i].red;
        long green = colour.green - VGA_COLOURS[i].green;
        long blue = colour.blue - VGA_COLOURS[i].blue;
        long distance = red * red + green * green + blue * blue;
        if (best_distance < 0 || distance < best_distance) {
            best = i;
            best_distance = distance;
        }
    }
    return best;
}

}  // namespace txtcel::formats
