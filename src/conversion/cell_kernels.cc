#include "conversion/cell_kernels.h"

#include "conversion/constants.h"

#if defined(__x86_64__)
#include <emmintrin.h>

#include "conversion/block_kernel.h"
#endif

namespace txtcel {

#if defined(__x86_64__)
// In cell_kernels_avx2.cc, which is compiled for AVX2.
std::size_t convert_cells_avx2(const unsigned char* text, std::size_t count, line_state& line,
                               unsigned char* cells, std::size_t& used, std::size_t limit);
#endif

namespace {

std::size_t convert_cells_scalar(const unsigned char* text, std::size_t count, line_state& line,
                                 unsigned char* cells, std::size_t& used, std::size_t limit) {
    // Locals, not the references: the cells may alias anything.
    const unsigned char attribute = line.attribute;
    std::uint64_t column = line.column;
    std::size_t u = used;
    std::size_t i = 0;
    for (; i < count && u <= limit; ++i) {
        unsigned char c = text[i];
        if (c == CARRIAGE_RETURN && i + 1 < count && text[i + 1] == LINE_FEED) continue;
        if (c != LINE_FEED) {
            cells[u] = c;
            cells[u + 1] = attribute;
            u += 2;
            ++column;
            continue;
        }
        for (; column < ROW_CELLS; ++column, u += 2) {
            cells[u] = BLANK_CHAR;
            cells[u + 1] = attribute;
        }
        column = 0;
    }
    used = u;
    line.column = column;
    return i;
}

// The word kernel's loads and stores: one instruction each where the
// processor has unaligned 32-bit accesses. The builtin, since a
// freestanding build would call the library's memcpy for std::memcpy.
std::uint32_t load_word(const unsigned char* text) {
    std::uint32_t word;
    __builtin_memcpy(&word, text, sizeof word);
    return word;
}

void store_word(unsigned char* cells, std::uint32_t word) {
    __builtin_memcpy(cells, &word, sizeof word);
}

// The word kernel puts bytes where a little-endian processor keeps them.
constexpr bool LITTLE_ENDIAN_WORDS = __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__;

// The top bit of each of the word's bytes that is 0x08 to 0x0D, LF and CR
// among them, and perhaps of bytes after the first such one; zero when
// there is none. Such a byte, XORed with 0x08, is below 6, and taking 6
// from it sets its top bit, which was clear; a borrow into the next byte
// follows only such a byte, so the lowest bit set is always right.
std::uint32_t line_end_bytes(std::uint32_t word) {
    const std::uint32_t x = word ^ 0x08080808u;
    return (x - 0x06060606u) & ~x & 0x80808080u;
}

// Four characters a step up to a byte near LF and CR, for a processor with
// no vector unit, where the scalar kernel's 64-bit column costs two of its
// few registers. The column is kept as the place in `cells` where the
// line's row began, so the loop counts in size_t alone; unsigned arithmetic
// keeps u - row right when that place lies before the buffer.
std::size_t convert_cells_word(const unsigned char* text, std::size_t count, line_state& line,
                               unsigned char* cells, std::size_t& used, std::size_t limit) {
    constexpr std::size_t ROW_BYTES = 2 * ROW_CELLS;
    const unsigned char attribute = line.attribute;
    const std::uint32_t attributes = std::uint32_t{attribute} << 8 | std::uint32_t{attribute} << 24;
    const std::uint32_t blanks = attributes | BLANK_CHAR | std::uint32_t{BLANK_CHAR} << 16;
    const std::size_t first = used;
    std::size_t u = first;
    // A line already a row long counts as a full row: it gets no blanks.
    std::size_t row =
        u - 2 * static_cast<std::size_t>(line.column < ROW_CELLS ? line.column : ROW_CELLS);
    bool line_ended = false;
    std::size_t i = 0;
    while (i < count && u <= limit) {
        // The words that the text holds and the buffer takes, counted
        // first so that the loop keeps one count. Each word's cells are
        // stored before its bytes are looked at; only those before a byte
        // near LF and CR count.
        std::size_t words = (count - i) / 4;
        if (words > (limit - u) / 8 + 1) words = (limit - u) / 8 + 1;
        const unsigned char* from = text + i;
        unsigned char* to = cells + u;
        for (; words > 0; --words, from += 4, to += 8) {
            const std::uint32_t w = load_word(from);
            store_word(to, (w & 0xFFu) | (w & 0xFF00u) << 8 | attributes);
            store_word(to + 4, (w >> 16 & 0xFFu) | (w >> 8 & 0xFF0000u) | attributes);
            if (const std::uint32_t near = line_end_bytes(w)) {
                const auto kept = static_cast<std::size_t>(__builtin_ctz(near)) / 8;
                from += kept;
                to += 2 * kept;
                break;
            }
        }
        i = static_cast<std::size_t>(from - text);
        u = static_cast<std::size_t>(to - cells);
        if (i == count || u > limit) break;
        const unsigned char c = text[i];
        if (c == CARRIAGE_RETURN && i + 1 < count && text[i + 1] == LINE_FEED) {
            i += 2;
        } else if (c == LINE_FEED) {
            i += 1;
        } else {
            cells[u] = c;
            cells[u + 1] = attribute;
            u += 2;
            i += 1;
            continue;
        }
        // Lines of 80 cells or more are not padded; they run on into the
        // next row. The blanks are stored a word at a time, the last word
        // perhaps half past the row.
        const std::size_t filled = u - row;
        if (filled < ROW_BYTES) {
            const std::size_t end = u + (ROW_BYTES - filled);
            for (; u < end; u += 4) store_word(cells + u, blanks);
            u = end;
        }
        row = u;
        line_ended = true;
    }
    used = u;
    line.column = line_ended ? (u - row) / 2 : line.column + (u - first) / 2;
    return i;
}

#if defined(__x86_64__)

// Unpacking 16 characters with 16 copies of the attribute interleaves them:
// the low half gives the first 8 cells, the high half the next 8.
struct sse2_block {
    static constexpr std::size_t WIDTH = 16;
    static __m128i load(const unsigned char* text) {
        return _mm_loadu_si128(reinterpret_cast<const __m128i*>(text));
    }
    static __m128i splat(unsigned char attribute) {
        return _mm_set1_epi8(static_cast<char>(attribute));
    }
    static __m128i blank_pair(unsigned char attribute) {
        return _mm_set1_epi16(static_cast<short>(BLANK_CHAR | attribute << 8));
    }
    static void store_blank_row(__m128i blanks, unsigned char* cells) {
        for (std::size_t at = 0; at < 2 * ROW_CELLS; at += 16) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(cells + at), blanks);
        }
    }
    static std::uint64_t line_feeds(__m128i block) {
        return static_cast<unsigned>(
            _mm_movemask_epi8(_mm_cmpeq_epi8(block, _mm_set1_epi8(LINE_FEED))));
    }
    static void store_cells(__m128i block, __m128i attributes, unsigned char* cells) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(cells), _mm_unpacklo_epi8(block, attributes));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(cells + 16),
                         _mm_unpackhi_epi8(block, attributes));
    }
};

bool has_avx2() {
    // This may run before other static constructors, so the processor data
    // is set up here.
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2");
}

#endif

convert_function kernel_function(cell_kernel kernel) {
    switch (kernel) {
        case cell_kernel::scalar:
            return convert_cells_scalar;
        case cell_kernel::word:
            return LITTLE_ENDIAN_WORDS ? convert_cells_word : nullptr;
#if defined(__x86_64__)
        case cell_kernel::sse2:
            return convert_blocks<sse2_block>;
        case cell_kernel::avx2:
            return has_avx2() ? convert_cells_avx2 : nullptr;
#endif
        default:
            return nullptr;
    }
}

// Runs before main, so it allocates nothing: a program short of memory
// must still reach its own code and say what failed.
convert_function fastest_kernel() {
    for (cell_kernel k : {cell_kernel::avx2, cell_kernel::sse2, cell_kernel::word}) {
        if (convert_function function = kernel_function(k)) return function;
    }
    return kernel_function(cell_kernel::scalar);
}

convert_function active = fastest_kernel();

}  // namespace

std::vector<cell_kernel> available_cell_kernels() {
    std::vector<cell_kernel> kernels;
    for (cell_kernel k :
         {cell_kernel::scalar, cell_kernel::word, cell_kernel::sse2, cell_kernel::avx2}) {
        if (kernel_function(k) != nullptr) kernels.push_back(k);
    }
    return kernels;
}

convert_function active_cell_kernel() { return active; }

bool use_cell_kernel(cell_kernel kernel) {
    convert_function function = kernel_function(kernel);
    if (function == nullptr) return false;
    active = function;
    return true;
}

void use_fastest_cell_kernel() { active = fastest_kernel(); }

const char* cell_kernel_name(cell_kernel kernel) {
    switch (kernel) {
        case cell_kernel::scalar:
            return "scalar";
        case cell_kernel::word:
            return "word";
        case cell_kernel::sse2:
            return "sse2";
        case cell_kernel::avx2:
            return "avx2";
    }
    return "unknown";
}

}  // namespace txtcel
