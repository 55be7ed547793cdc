/*
 * Splits names at the last '/', by their text alone.
 */
#include "platform/name_parts.h"

namespace txtcel::platform {

std::size_t last_part_start(std::string_view name) {
    std::size_t slash = name.rfind('/');
    return slash == std::string_view::npos ? 0 : slash + 1;
}

std::string folder_of(std::string_view name) {
    std::size_t start = last_part_start(name);
    // The slash is kept, so "/a" gives "/", not an empty name.
    return start == 0 ? std::string(".") : std::string(name.substr(0, start));
}

}  // namespace txtcel::platform
