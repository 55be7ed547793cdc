// Reading a screen image for show and text: whole cells, streamed, with the
// width rows are shown at.
#pragma once

#include <cstddef>
#include <cstdint>

#include "conversion/byte_buffer.h"
#include "scrtool/streams.h"

namespace txtcel::scrtool {

constexpr std::uint64_t DEFAULT_WIDTH = 80;
constexpr std::uint64_t MAX_WIDTH = 65535;

struct screen_source {
    input_file* input = nullptr;
    std::uint64_t width = DEFAULT_WIDTH;
    byte_buffer buffer;
    // The first byte of a cell cut by the end of the last read; it starts
    // the next.
    bool has_odd_byte = false;
    unsigned char odd_byte = 0;
    std::uint64_t read_so_far = 0;  // bytes read
    bool at_end = false;
    int status = 0;  // STATUS_FAILED once something failed, having said what
};

// --- Interface ---

// Starts reading the screen image in `input`, at `width` cells a row (0:
// the default). A regular file whose size is not a whole number of cells is
// refused at once. Returns STATUS_OK, or STATUS_FAILED after saying why.
int start_screen_source(input_file& input, std::uint64_t width, screen_source& source);

// Sets `cells` and `count` to the next whole cells (count > 0). Returns
// false at the end, or after a failure, which source.status then tells.
bool next_cells(screen_source& source, const unsigned char*& cells, std::size_t& count);

}  // namespace txtcel::scrtool
