// The sizes of the load and output buffers, which the build chooses for its
// system: a host with memory to spare takes large ones, which need few
// calls of the system; DOS fits them into the program's 64 KiB segment.
#pragma once

#include <cstddef>

namespace txtcel {

// The bytes of one load of the input.
extern const std::size_t DEFAULT_LOAD_SIZE;

// The bytes the output gathers before each write. Large enough to write in
// few calls, small enough that a failing disk shows up inside the
// conversion for all but small outputs.
extern const std::size_t DEFAULT_OUTPUT_BUFFER_SIZE;

}  // namespace txtcel
