#include "platform/name_units.h"

namespace txtcel::platform {

// A DOS name is bytes of the code page, each one character.
std::size_t name_units(unsigned char) { return 1; }

}  // namespace txtcel::platform
