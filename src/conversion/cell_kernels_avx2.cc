// The AVX2 kernel. This file alone is compiled for AVX2; it is called only
// after the processor has been found to have it.
#if defined(__x86_64__)
#include <immintrin.h>

#include "conversion/block_kernel.h"

namespace txtcel {
namespace {

// AVX2 unpacks within each 128-bit half, so the 64-bit quarters are put in
// the order 0, 2, 1, 3 first; the unpacked halves then come out in order.
struct avx2_block {
    static constexpr std::size_t WIDTH = 32;
    static __m256i load(const unsigned char* text) {
        return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(text));
    }
    static __m256i splat(unsigned char attribute) {
        return _mm256_set1_epi8(static_cast<char>(attribute));
    }
    static __m256i blank_pair(unsigned char attribute) {
        return _mm256_set1_epi16(static_cast<short>(BLANK_CHAR | attribute << 8));
    }
    static void store_blank_row(__m256i blanks, unsigned char* cells) {
        for (std::size_t at = 0; at < 2 * ROW_CELLS; at += 32) {
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(cells + at), blanks);
        }
    }
    static std::uint64_t line_feeds(__m256i block) {
        return static_cast<unsigned>(
            _mm256_movemask_epi8(_mm256_cmpeq_epi8(block, _mm256_set1_epi8(LINE_FEED))));
    }
    static void store_cells(__m256i block, __m256i attributes, unsigned char* cells) {
        __m256i ordered = _mm256_permute4x64_epi64(block, 0xD8);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(cells),
                            _mm256_unpacklo_epi8(ordered, attributes));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(cells + 32),
                            _mm256_unpackhi_epi8(ordered, attributes));
    }
};

}  // namespace

std::size_t convert_cells_avx2(const unsigned char* text, std::size_t count, line_state& line,
                               unsigned char* cells, std::size_t& used, std::size_t limit) {
    return convert_blocks<avx2_block>(text, count, line, cells, used, limit);
}

}  // namespace txtcel
#endif
