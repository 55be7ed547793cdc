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

}  // namespace txtcel::formats
