// How a name splits into the folder that holds it and its last part, by
// the system's separators: '/' on POSIX; '\', '/' and a drive's ':' (as
// in "C:MENU.SCR") on Windows.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace txtcel::platform {

// --- Interface ---

// Where the last part of `name` begins: just after its last separator, or
// 0 when it has none.
std::size_t last_part_start(std::string_view name);

// The folder that holds the last part of `name`, as a name that opens it:
// "." for a name without a separator.
std::string folder_of(std::string_view name);

}  // namespace txtcel::platform
