/*
 * Defines the host's sizes: 256 KiB loads and 1 MiB of output.
 */
#include "conversion/buffer_sizes.h"

namespace txtcel {

const std::size_t DEFAULT_LOAD_SIZE = std::size_t{256} * 1024;
const std::size_t DEFAULT_OUTPUT_BUFFER_SIZE = std::size_t{1024} * 1024;

}  // namespace txtcel
