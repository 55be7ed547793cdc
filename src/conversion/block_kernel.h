// The vector kernels' loop, written once over a block of characters. Each
// kernel's file instantiates it with a block type of its own, inside an
// unnamed namespace, so that every instance stays in the file compiled for
// its instruction set. It calls no out-of-line function for that reason.
#pragma once

#include <cstddef>
#include <cstdint>

#include "conversion/cell_kernels.h"
#include "conversion/constants.h"

namespace txtcel {

// Block gives WIDTH and, for a block of WIDTH characters: load(text),
// splat(attribute), blank_pair(attribute), line_feeds(block) as a bit mask,
// store_cells(block, attributes, cells), which writes 2 * WIDTH bytes, and
// store_blank_row(blanks, cells), which writes a row of blank cells.
template <class Block>
std::size_t convert_blocks(const unsigned char* text, std::size_t count, line_state& line,
                           unsigned char* cells, std::size_t& used, std::size_t limit) {
    // A short line is converted whole from a window of this many bytes,
    // with no branch that depends on its length.
    constexpr std::size_t WINDOW = 96;
    constexpr std::size_t WINDOW_BLOCKS = WINDOW / Block::WIDTH;
    static_assert(WINDOW % Block::WIDTH == 0 && ROW_CELLS < WINDOW);
    static_assert(2 * WINDOW + 2 * ROW_CELLS <= KERNEL_WRITE_SLACK);

    const auto attributes = Block::splat(line.attribute);
    const auto blanks = Block::blank_pair(line.attribute);
    std::uint64_t column = line.column;
    std::size_t u = used;
    std::size_t i = 0;
    while (i < count && u <= limit) {
        if (column == 0 && count - i >= WINDOW) {
            // The window's cells are all stored; the first LF in it decides
            // how many of them count, and a row of blanks is stored after
            // those whether it is needed or not.
            std::uint64_t low = 0, high = 0;
            for (std::size_t b = 0; b < WINDOW_BLOCKS; ++b) {
                const auto block = Block::load(text + i + b * Block::WIDTH);
                Block::store_cells(block, attributes, cells + u + 2 * b * Block::WIDTH);
                std::uint64_t feeds = Block::line_feeds(block);
                std::size_t shift = b * Block::WIDTH;
                if (shift < 64) {
                    low |= feeds << shift;
                } else {
                    high |= feeds << (shift - 64);
                }
            }
            if (low != 0 || high != 0) {
                std::size_t at = low != 0 ? static_cast<std::size_t>(__builtin_ctzll(low))
                                          : 64 + static_cast<std::size_t>(__builtin_ctzll(high));
                // Reads the LF itself when the line is empty: never a CR.
                bool pair = text[i + at - (at > 0)] == CARRIAGE_RETURN;
                std::size_t kept = at - pair;
                Block::store_blank_row(blanks, cells + u + 2 * kept);
                u += 2 * (kept > ROW_CELLS ? kept : ROW_CELLS);
                i += at + 1;
                continue;
            }
        }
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
        // next row.
        if (column < ROW_CELLS) {
            Block::store_blank_row(blanks, cells + u);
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
