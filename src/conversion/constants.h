// The bytes DOS text is made of, beside the screen image's own values.
#pragma once

#include "formats/screen_image.h"

namespace txtcel {

constexpr unsigned char LINE_FEED = 0x0A;
constexpr unsigned char CARRIAGE_RETURN = 0x0D;
constexpr unsigned char END_MARKER = 0x1A;

}  // namespace txtcel
