// Prints the BIOS clock's count of ticks since midnight (18.2 a second),
// so that a batch file can time the commands between two of its lines:
// DOSBox's shell has no TIME command.
#include <cstdint>
#include <string_view>

#include "platform/file.h"

int main(int, char**) {
    std::uint16_t high;
    std::uint16_t low;
    // INT 1Ah function 0: the count in CX:DX.
    asm volatile("int $0x1a" : "=c"(high), "=d"(low) : "a"(0) : "cc");
    std::uint32_t ticks = static_cast<std::uint32_t>(high) << 16 | low;
    char text[16];
    char* at = text + sizeof text;
    do {
        *--at = static_cast<char>('0' + ticks % 10);
        ticks /= 10;
    } while (ticks != 0);
    txtcel::platform::write_standard_output(
        {at, static_cast<std::size_t>(text + sizeof text - at)});
    txtcel::platform::write_standard_output(txtcel::platform::message_line_end());
    return 0;
}
