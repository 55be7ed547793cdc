/*
 * Tells whether a file name means a reserved device, by reducing it to its bare last component and
 * comparing that with NUL and the caller's table.
 */
#include "platform/device_names.h"

namespace txtcel::platform {
namespace {

// The last six end in superscript 1, 2 and 3, spelled as UTF-8 bytes.
constexpr std::string_view WINDOWS_NAMES[] = {
    "CON",         "PRN",         "AUX",         "COM1",        "COM2",        "COM3",       "COM4",
    "COM5",        "COM6",        "COM7",        "COM8",        "COM9",        "LPT1",       "LPT2",
    "LPT3",        "LPT4",        "LPT5",        "LPT6",        "LPT7",        "LPT8",       "LPT9",
    "COM\xC2\xB9", "COM\xC2\xB2", "COM\xC2\xB3", "LPT\xC2\xB9", "LPT\xC2\xB2", "LPT\xC2\xB3"};

constexpr std::string_view DOS_NAMES[] = {"CON",  "PRN",  "AUX",  "CLOCK$", "COM1", "COM2",
                                          "COM3", "COM4", "LPT1", "LPT2",   "LPT3"};

// `upper` must hold no a to z, since only `text` is folded; bytes beyond ASCII must match exactly.
bool equal_ignoring_case(std::string_view text, std::string_view upper) {
    if (text.size() != upper.size()) return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        if (c != upper[i]) return false;
    }
    return true;
}

}  // namespace

const device_names WINDOWS_DEVICES = {WINDOWS_NAMES, sizeof WINDOWS_NAMES / sizeof *WINDOWS_NAMES};

const device_names DOS_DEVICES = {DOS_NAMES, sizeof DOS_NAMES / sizeof *DOS_NAMES};

// For example, "C:\tmp\con .txt" becomes "con .txt", then "con ", then "con", which gives other
// with either table.
reserved_device reserved_device_in(std::string_view name, device_names devices) {
    // The last component, after any folder and any drive.
    std::size_t separator = name.find_last_of("\\/");
    if (separator != std::string_view::npos) name.remove_prefix(separator + 1);
    // This must precede the cut at ':', which would otherwise leave "C" of "C:CON".
    if (name.size() >= 2 && name[1] == ':') name.remove_prefix(2);
    // An extension, a stream name and blanks before them do not count.
    name = name.substr(0, name.find_first_of(".:"));
    while (!name.empty() && name.back() == ' ') name.remove_suffix(1);

    // Neither table lists NUL, so it is matched here whichever one is passed.
    if (equal_ignoring_case(name, "NUL")) return reserved_device::nul;
    for (std::size_t i = 0; i < devices.count; ++i) {
        if (equal_ignoring_case(name, devices.names[i])) return reserved_device::other;
    }
    return reserved_device::none;
}

}  // namespace txtcel::platform
