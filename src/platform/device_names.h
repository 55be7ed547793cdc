// Names that a system takes for devices rather than files, wherever they
// stand. Windows and DOS share the rule and differ in their sets of names.
#pragma once

#include <cstddef>
#include <string_view>

namespace txtcel::platform {

// What a name means when it names a device rather than a file.
enum class reserved_device { none, nul, other };

// A system's device names other than NUL, in upper case.
struct device_names {
    const std::string_view* names;
    std::size_t count;
};

// --- Interface ---

// The devices of Windows: CON, PRN, AUX, COM1..COM9 and LPT1..LPT9, the
// superscripts 1, 2 and 3 (in UTF-8) counting as digits.
extern const device_names WINDOWS_DEVICES;

// The devices of DOS: CON, PRN, AUX, CLOCK$, COM1..COM4 and LPT1..LPT3.
extern const device_names DOS_DEVICES;

// What `name` means to a system with the devices `devices`: its last
// component (after any '\', '/' or drive), in any case, with any extension
// or stream name and with blanks before them, as in "sub\con .txt". NUL is
// a device on every system. Returns none for a name of a file.
reserved_device reserved_device_in(std::string_view name, device_names devices);

}  // namespace txtcel::platform
