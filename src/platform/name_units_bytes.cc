// Where names are bytes as typed (POSIX, DOS): every byte is one unit, and
// no name holds half of a pair.
#include "platform/name_units.h"

namespace txtcel::platform {

std::size_t name_units(unsigned char) { return 1; }

std::size_t unpaired_half_at(std::string_view, std::size_t) { return 0; }

}  // namespace txtcel::platform
