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
    for (cell_kernel k : {cell_kernel::avx2, cell_kernel::sse2}) {
        if (convert_function function = kernel_function(k)) return function;
    }
    return kernel_function(cell_kernel::scalar);
}

convert_function active = fastest_kernel();

}  // namespace

std::vector<cell_kernel> available_cell_kernels() {
    std::vector<cell_kernel> kernels;
    for (cell_kernel k : {cell_kernel::scalar, cell_kernel::sse2, cell_kernel::avx2}) {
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
        case cell_kernel::sse2:
            return "sse2";
        case cell_kernel::avx2:
            return "avx2";
    }
    return "unknown";
}

}  // namespace txtcel
