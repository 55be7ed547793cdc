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
