// DOS gives a .COM program one 64 KiB segment for its code, data, buffers
// and stack. The output buffer is the larger, since every byte of text
// becomes two or more; both are whole sectors, which DOS moves straight
// between the disk and the buffer.
#include <cstddef>

#include "conversion/buffer_sizes.h"
#include "conversion/byte_buffer.h"
#include "conversion/cell_kernels.h"

namespace txtcel {
namespace {

constexpr std::size_t LOAD_BYTES = std::size_t{16} * 1024;
constexpr std::size_t OUTPUT_BYTES = std::size_t{24} * 1024;
// A command line holds at most 127 bytes, so no name is longer; the output
// name adds ".SCR" and a NUL.
constexpr std::size_t LONGEST_NAME = 127 + 4 + 1;

constexpr std::size_t aligned(std::size_t size) {
    return (size + BUFFER_ALIGNMENT - 1) / BUFFER_ALIGNMENT * BUFFER_ALIGNMENT;
}

// A run allocates the load buffer, the output name and the output buffer,
// once each. This array holds their place at the start of the memory they
// are allocated from, so that the link fails when they do not fit below
// the stack; nothing reads it by its name.
[[gnu::used, gnu::section(".dos_heap")]] unsigned char
    heap_reserve[aligned(LOAD_BYTES + KERNEL_READ_SLACK) + aligned(LONGEST_NAME) +
                 aligned(OUTPUT_BYTES + KERNEL_WRITE_SLACK)];

}  // namespace

const std::size_t DEFAULT_LOAD_SIZE = LOAD_BYTES;
const std::size_t DEFAULT_OUTPUT_BUFFER_SIZE = OUTPUT_BYTES;

}  // namespace txtcel
