#include "platform/name_parts.h"

namespace txtcel::platform {
namespace {

// Whether the name starts with a drive, as "C:" does.
bool has_drive(std::string_view name) {
    return name.size() >= 2 && name[1] == ':' &&
           ((name[0] >= 'A' && name[0] <= 'Z') || (name[0] >= 'a' && name[0] <= 'z'));
}

}  // namespace

std::size_t last_part_start(std::string_view name) {
    std::size_t separator = name.find_last_of("\\/");
    if (separator != std::string_view::npos) return separator + 1;
    return has_drive(name) ? 2 : 0;
}

std::string folder_of(std::string_view name) {
    std::size_t start = last_part_start(name);
    if (start == 0) return ".";
    // "C:" alone is the drive's current folder, which "C:." names.
    std::string folder(name.substr(0, start));
    if (start == 2 && has_drive(name) && folder.back() == ':') folder += '.';
    return folder;
}

}  // namespace txtcel::platform
