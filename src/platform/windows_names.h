// Names on Windows: the calls take UTF-16, the program holds names as
// UTF-8. Only the Windows build has these.
#pragma once

#include <string>
#include <string_view>

namespace txtcel::platform {

// --- Interface ---

// The UTF-8 form of a UTF-16 name. A unit that is half of no pair (Windows
// allows one in a name) is written as the three bytes its code would take,
// so that wide_name gives the name back exactly.
std::string narrow_name(std::wstring_view wide);

// The UTF-16 form of a name made by narrow_name, or of any UTF-8. A byte
// that begins no valid sequence becomes U+FFFD.
std::wstring wide_name(std::string_view narrow);

// What a name means to Windows when it names a device rather than a file:
// a last component of CON, PRN, AUX, NUL, COM1..COM9 or LPT1..LPT9 (the
// superscripts 1, 2 and 3 counting as digits), in any case, with any
// extension and with blanks before it, as in "sub\con .txt".
enum class reserved_device { none, nul, other };
reserved_device reserved_device_of(std::string_view name);

}  // namespace txtcel::platform
