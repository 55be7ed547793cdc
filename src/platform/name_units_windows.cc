#include "platform/name_units.h"

namespace txtcel::platform {

std::size_t name_units(unsigned char byte) {
    if (byte >= 0x80 && byte < 0xC0) return 0;  // inside a sequence
    return byte >= 0xF0 && byte < 0xF8 ? 2 : 1;
}

std::size_t unpaired_half_at(std::string_view text, std::size_t at) {
    // The codes D800 to DFFF take the lead byte ED and a second byte from A0
    // to BF; a whole pair is held as the four bytes of its character.
    auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[at + i]); };
    if (at + 3 > text.size() || byte(0) != 0xED) return 0;
    bool half = byte(1) >= 0xA0 && byte(1) <= 0xBF && (byte(2) & 0xC0) == 0x80;
    return half ? 3 : 0;
}

}  // namespace txtcel::platform
