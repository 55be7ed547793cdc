// The vector kernels' loop, written once over a block of characters. Each
// kernel's file instantiates it with a block type of its own, inside an
// unnamed namespace, so that every instance stays in the file compiled for
// its instruction set. It calls no out-of-line function for that reason.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "conversion/cell_kernels.h"
#include "conversion/constants.h"

namespace txtcel {

// Block must give WIDTH, and for a block of WIDTH characters: load(text),
// splat(attribute), line_feeds(block) as a bit mask, and
// store_cells(block, attributes, cells), which writes 2 * WIDTH bytes.
template <class Block>
std::size_t convert_blocks(const unsigned char* text, std::size_t count, line_state& line,
                           unsigned char* cells, std::size_t& used, std::size_t limit) {
    const auto attributes = Block::splat(line.attribute);
    std::uint64_t column = line.column;
    std::size_t u = used;
    std::size_t i = 0;
    while (i < count && u <= limit) {
        const auto block = Block::load(text + i);
        Block::store_cells(block, attributes, cells + u);
        std::size_t valid = count - i < Block::WIDTH ? count - i : Block::WIDTH;
        std::uint64_t line_feeds = Block::line_feeds(block) & ((std::uint64_t{1} << valid) - 1);
        if (line_feeds == 0) {
            // A CR that ends the block is left to the next one, so that a LF
            // after it is seen together with it.
            if (text[i + valid - 1] == CARRIAGE_RETURN && i + valid < count) --valid;
            u += 2 * valid;
            column += valid;
            i += valid;
            continue;
        }
        std::size_t at = static_cast<std::size_t>(__builtin_ctzll(line_feeds));
        std::size_t kept = at > 0 && text[i + at - 1] == CARRIAGE_RETURN ? at - 1 : at;
        u += 2 * kept;
        column += kept;
        // Lines of 80 cells or more are not padded; they run on into the
        // next row. A whole row is copied; only the missing cells count.
        if (column < ROW_CELLS) {
            std::memcpy(cells + u, line.blank_cells, 2 * ROW_CELLS);
            u += static_cast<std::size_t>(2 * (ROW_CELLS - column));
        }
        column = 0;
        i += at + 1;
    }
    used = u;
    line.column = column;
    return i;
}

}  // namespace txtcel
