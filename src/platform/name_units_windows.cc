#include "platform/name_units.h"

namespace txtcel::platform {

std::size_t name_units(unsigned char byte) {
    if (byte >= 0x80 && byte < 0xC0) return 0;  // inside a sequence
    return byte >= 0xF0 && byte < 0xF8 ? 2 : 1;
}

}  // namespace txtcel::platform
