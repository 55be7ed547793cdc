/*
 * Each byte counts as one character of a name, whatever its value.
 */
#include "platform/name_units.h"

namespace txtcel::platform {

std::size_t name_units(unsigned char) { return 1; }

}  // namespace txtcel::platform
