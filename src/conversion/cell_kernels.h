// The inner loop of the conversion: text into cells, each character followed
// by the attribute byte, and every line end into the blank cells that fill
// its row. Two portable kernels, one a byte at a time and one four bytes
// at a time in a 32-bit word for processors with no vector unit, and vector
// kernels where the processor has them; all give the same bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace txtcel {

enum class cell_kernel { scalar, word, sse2, avx2 };

// Kernels work in whole blocks: they may read up to KERNEL_READ_SLACK bytes
// past the text and write up to KERNEL_WRITE_SLACK bytes past the cells they
// store, so the buffers they touch are allocated with that much to spare.
constexpr std::size_t KERNEL_READ_SLACK = 32;
constexpr std::size_t KERNEL_WRITE_SLACK = 512;

// The line being converted.
struct line_state {
    unsigned char attribute = 0;
    std::uint64_t column = 0;  // characters so far; 64 bits, so no line is too long
};

// Converts text into cells appended at cells + used, until all `count`
// bytes are taken or more than `limit` bytes are stored. In the text a LF
// ends a line and a CR just before it is part of that line end; a CR at the
// end of the text is a character. Returns the bytes taken.
using convert_function = std::size_t (*)(const unsigned char* text, std::size_t count,
                                         line_state& line, unsigned char* cells, std::size_t& used,
                                         std::size_t limit);

// --- Interface ---

// The kernels this build and this processor can run, the portable ones first.
std::vector<cell_kernel> available_cell_kernels();

// The kernel in use; starts as the fastest available one.
convert_function active_cell_kernel();

// Puts `kernel` in use, for tests and benchmarks. Returns false, changing
// nothing, when it is not available.
bool use_cell_kernel(cell_kernel kernel);

// Puts the fastest available kernel back in use, as at the start.
void use_fastest_cell_kernel();

const char* cell_kernel_name(cell_kernel kernel);

}  // namespace txtcel
