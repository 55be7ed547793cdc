#include "formats/xbin.h"

#include <algorithm>
#include <cstring>

namespace txtcel::formats {
namespace {

constexpr unsigned char XBIN_ID[XBIN_ID_SIZE] = {'X', 'B', 'I', 'N', 0x1A};

// The kinds of run, from the top two bits of the count byte: plain cells,
// one character with an attribute a cell, one attribute with a character a
// cell, and one cell repeated.
constexpr unsigned PLAIN_RUN = 0;
constexpr unsigned CHARACTER_RUN = 1;
constexpr unsigned ATTRIBUTE_RUN = 2;
constexpr unsigned CELL_RUN = 3;

// The bytes a run of each kind has once, after its count byte.
constexpr unsigned FIXED_BYTES[4] = {0, 1, 1, 2};

std::string number(std::uint64_t value) { return std::to_string(value); }

std::uint16_t read_u16(const unsigned char* bytes) {
    return static_cast<std::uint16_t>(bytes[0] | bytes[1] << 8);
}

// Says how far into a part the file ends, or returns the empty string when
// the part fits.
std::string check_part(const char* part, std::uint64_t offset, std::uint64_t size,
                       std::uint64_t file_size) {
    if (file_size >= offset + size) return {};
    const std::uint64_t present = file_size > offset ? file_size - offset : 0;
    return "XBin " + std::string(part) + " is cut short: the file ends " + number(present) +
           " bytes into its " + number(size);
}

}  // namespace

bool is_xbin(const unsigned char* data, std::size_t size) {
    return size >= XBIN_ID_SIZE && std::memcmp(data, XBIN_ID, XBIN_ID_SIZE) == 0;
}

bool parse_xbin_header(const unsigned char* data, std::size_t size, std::uint64_t file_size,
                       xbin_header& header, std::string& error) {
    // Only bytes of the file count, whatever the buffer holds past it.
    const std::size_t given = static_cast<std::size_t>(std::min<std::uint64_t>(size, file_size));
    if (!std::equal(data, data + std::min(given, XBIN_ID_SIZE), XBIN_ID)) {
        error = "XBin ID is missing: the file does not start with \"XBIN\" and 0x1A";
        return false;
    }
    if (file_size < XBIN_HEADER_SIZE) {
        error = "XBin header is cut short: the file has " + number(file_size) + " of its " +
                number(XBIN_HEADER_SIZE) + " bytes";
        return false;
    }
    if (given < XBIN_HEADER_SIZE) {
        error = "XBin reader was given only " + number(given) + " of the header's " +
                number(XBIN_HEADER_SIZE) + " bytes";
        return false;
    }
    xbin_header parsed;
    parsed.width = read_u16(data + XBIN_WIDTH_AT);
    parsed.height = read_u16(data + XBIN_HEIGHT_AT);
    parsed.font_height = data[XBIN_FONT_HEIGHT_AT];
    parsed.flags = data[XBIN_FLAGS_AT];
    if (parsed.width == 0) {
        error = "XBin width is 0";
        return false;
    }
    if (parsed.height == 0) {
        error = "XBin height is 0";
        return false;
    }
    // Without a font the font height is only a hint, and is not checked.
    if (parsed.has_font() &&
        (parsed.font_height == 0 || parsed.font_height > XBIN_MAX_FONT_HEIGHT)) {
        error = "XBin font height " + number(parsed.font_height) + " is outside 1 to " +
                number(XBIN_MAX_FONT_HEIGHT);
        return false;
    }
    std::uint64_t at = XBIN_HEADER_SIZE;
    if (parsed.has_palette()) {
        parsed.palette_offset = at;
        parsed.palette_size = XBIN_PALETTE_SIZE;
        error = check_part("palette", at, parsed.palette_size, file_size);
        if (!error.empty()) return false;
        at += parsed.palette_size;
    }
    if (parsed.has_font()) {
        parsed.font_offset = at;
        parsed.font_size =
            std::uint64_t{parsed.font_height} * (parsed.has_512_characters() ? 512 : 256);
        error = check_part("font", at, parsed.font_size, file_size);
        if (!error.empty()) return false;
        at += parsed.font_size;
    }
    parsed.cells_offset = at;
    header = parsed;
    return true;
}

std::array<rgb, 16> xbin_palette_colours(const unsigned char* palette) {
    std::array<rgb, 16> colours;
    const unsigned char* p = palette;
    for (rgb& colour : colours) {
        colour = {(p[0] & 63) * 255 / 63, (p[1] & 63) * 255 / 63, (p[2] & 63) * 255 / 63};
        p += 3;
    }
    return colours;
}

std::array<unsigned char, XBIN_HEADER_SIZE> xbin_header_bytes(std::uint16_t width,
                                                              std::uint16_t height, bool non_blink,
                                                              bool compressed) {
    const auto flags = static_cast<unsigned char>((non_blink ? XBIN_FLAG_NON_BLINK : 0) |
                                                  (compressed ? XBIN_FLAG_COMPRESSED : 0));
    return {XBIN_ID[0],
            XBIN_ID[1],
            XBIN_ID[2],
            XBIN_ID[3],
            XBIN_ID[4],
            static_cast<unsigned char>(width & 0xFF),
            static_cast<unsigned char>(width >> 8),
            static_cast<unsigned char>(height & 0xFF),
            static_cast<unsigned char>(height >> 8),
            static_cast<unsigned char>(XBIN_WRITTEN_FONT_HEIGHT),
            flags};
}

namespace {

// The bytes of a run of `length` cells of each kind, its count byte among
// them.
constexpr std::size_t run_bytes(unsigned kind, std::size_t length) {
    return kind == PLAIN_RUN ? 1 + 2 * length : kind == CELL_RUN ? 3 : 2 + length;
}

// The least of a value over positions that enter at the back and leave at
// the front: each value is looked at a few times, whatever the window.
class window_minimum {
  public:
    // Makes `position` the only one.
    void restart(std::uint32_t position, std::int32_t value) {
        front_ = back_ = 0;
        push(position, value);
    }
    void push(std::uint32_t position, std::int32_t value) {
        while (back_ != front_ && at(back_ - 1).value >= value) --back_;
        at(back_++) = {position, value};
    }
    // Drops the positions before `first`; there must be one from it on.
    void drop_before(std::uint32_t first) {
        while (at(front_).position < first) ++front_;
    }
    std::uint32_t position() const { return at(front_).position; }

  private:
    struct entry {
        std::uint32_t position;
        std::int32_t value;
    };
    // A window never holds more than XBIN_MAX_RUN positions.
    static constexpr unsigned SIZE = 2 * XBIN_MAX_RUN;
    entry& at(unsigned k) { return entries_[k % SIZE]; }
    const entry& at(unsigned k) const { return entries_[k % SIZE]; }
    // Left unset: a position is read only once pushed.
    entry entries_[SIZE];
    unsigned front_ = 0;
    unsigned back_ = 0;
};

}  // namespace

// The shortest coding of the row, as the shortest path over its cells:
// first[j], the fewest bytes that code the first j cells, is the least over
// the runs that end at cell j of first[k] and the run's bytes, the run
// covering cells k to j - 1. For plain cells that is 2j + 1 plus the least
// first[k] - 2k over the last 64 k; for one character or one attribute,
// j + 2 plus the least first[k] - k over the k from which the character (or
// attribute) stays the same; one repeated cell costs 3 bytes whatever its
// length, and first[] never falls, so its run is the longest. A run of one
// cell of any kind costs what one plain cell does. Each j keeps its last
// run (kind and length) in a byte of `out`, out[j - 1]; the runs are then
// written back to front from the end of `out`, never reaching a byte still
// to be read, as the cells after any k cost at most plain runs of 64 (2
// bytes a cell and a count byte), and then moved to its start.
std::size_t compress_xbin_row(const unsigned char* cells, std::size_t width, unsigned char* out) {
    if (width == 0) return 0;
    const auto character = [cells](std::size_t k) { return cells[2 * k]; };
    const auto attribute = [cells](std::size_t k) { return cells[2 * k + 1]; };

    // first[] over the last positions, enough for the longest run; a row
    // has at most 65,535 cells, so every cost fits in 32 bits.
    std::int32_t first[2 * XBIN_MAX_RUN];
    first[0] = 0;
    const auto first_at = [&first](std::uint32_t j) -> std::int32_t& {
        return first[j % (2 * XBIN_MAX_RUN)];
    };
    window_minimum plain;
    window_minimum same_character;
    window_minimum same_attribute;
    // Where the character, the attribute and the cell of cell j - 1 start
    // to repeat.
    std::uint32_t character_from = 0;
    std::uint32_t attribute_from = 0;
    std::uint32_t cell_from = 0;
    const auto cells_in_row = static_cast<std::uint32_t>(width);
    for (std::uint32_t j = 1; j <= cells_in_row; ++j) {
        const std::uint32_t k = j - 1;  // the cell that ends the runs looked at
        const std::int32_t cost = first_at(k);
        const auto at_k = static_cast<std::int32_t>(k);
        const bool new_character = k == 0 || character(k) != character(k - 1);
        const bool new_attribute = k == 0 || attribute(k) != attribute(k - 1);
        const std::uint32_t earliest = j > XBIN_MAX_RUN ? j - XBIN_MAX_RUN : 0;
        plain.push(k, cost - 2 * at_k);
        plain.drop_before(earliest);
        std::uint32_t start = plain.position();
        unsigned kind = PLAIN_RUN;
        std::int32_t best = first_at(start) + 1 + 2 * static_cast<std::int32_t>(j - start);
        // A run of one character (or one attribute) ending at cell k, in
        // `run_kind`: its window starts again where the value changes.
        const auto repeated = [&](bool changed, std::uint32_t& value_from, window_minimum& same,
                                  unsigned run_kind) {
            if (changed) {
                value_from = k;
                same.restart(k, cost - at_k);
                return;
            }
            same.push(k, cost - at_k);
            same.drop_before(std::max(earliest, value_from));
            const std::uint32_t from = same.position();
            const std::int32_t total = first_at(from) + 2 + static_cast<std::int32_t>(j - from);
            if (total < best) best = total, start = from, kind = run_kind;
        };
        repeated(new_character, character_from, same_character, CHARACTER_RUN);
        repeated(new_attribute, attribute_from, same_attribute, ATTRIBUTE_RUN);
        if (new_character || new_attribute) {
            cell_from = k;
        } else {
            const std::uint32_t from = std::max(earliest, cell_from);
            const std::int32_t total = first_at(from) + 3;
            if (total < best) best = total, start = from, kind = CELL_RUN;
        }
        first_at(j) = best;
        out[k] = static_cast<unsigned char>(kind << 6 | (j - start - 1));
    }

    const std::size_t bound = xbin_row_bound(width);
    std::size_t at = bound;
    for (std::size_t j = width; j > 0;) {
        const unsigned kind = out[j - 1] >> 6;
        const std::size_t length = (out[j - 1] & 0x3FU) + 1;
        const std::size_t start = j - length;
        at -= run_bytes(kind, length);
        unsigned char* run = out + at;
        *run++ = static_cast<unsigned char>(kind << 6 | (length - 1));
        if (kind == PLAIN_RUN) {
            std::memcpy(run, cells + 2 * start, 2 * length);
        } else if (kind == CELL_RUN) {
            run[0] = character(start);
            run[1] = attribute(start);
        } else {
            // The fixed byte, then each cell's other one.
            const std::size_t fixed_at = kind == CHARACTER_RUN ? 0 : 1;
            *run++ = cells[2 * start + fixed_at];
            for (std::size_t c = start; c < j; ++c) *run++ = cells[2 * c + (1 - fixed_at)];
        }
        j = start;
    }
    std::memmove(out, out + at, bound - at);
    return bound - at;
}

xbin_decoder::xbin_decoder(std::uint16_t width, std::uint16_t height, bool compressed)
    : width_(width),
      height_(height),
      compressed_(compressed),
      cell_count_(std::uint64_t{width} * height),
      // Plain data is read as one run of plain cells with no count byte.
      run_left_(compressed ? 0 : cell_count_) {}

xbin_progress xbin_decoder::decode(const unsigned char* in, std::size_t in_size, unsigned char* out,
                                   std::size_t out_size) {
    std::size_t read = 0;
    std::size_t written = 0;
    while (!failed() && cells_done_ < cell_count_) {
        const std::size_t read_before = read;
        const std::size_t written_before = written;
        const std::size_t room = (out_size - written) / 2;
        if (run_left_ == 0) {
            if (read == in_size) break;
            const unsigned char count = in[read++];
            run_kind_ = count >> 6;
            run_left_ = (count & 0x3FU) + 1;
            fixed_have_ = 0;
            if (run_left_ > cell_count_ - cells_done_) {
                const std::uint64_t remain = cell_count_ - cells_done_;
                error_ = "XBin run of " + number(run_left_) +
                         " cells reaches past the last row: " + number(remain) +
                         (remain == 1 ? " cell remains" : " cells remain");
            }
        } else if (fixed_have_ < FIXED_BYTES[run_kind_]) {
            if (read == in_size) break;
            fixed_[fixed_have_++] = in[read++];
        } else if (room > 0) {
            std::uint64_t cells = std::min<std::uint64_t>(run_left_, room);
            unsigned char* to = out + written;
            if (run_kind_ == CELL_RUN) {
                for (std::uint64_t k = 0; k < cells; ++k) {
                    to[2 * k] = fixed_[0];
                    to[2 * k + 1] = fixed_[1];
                }
            } else if (run_kind_ == CHARACTER_RUN || run_kind_ == ATTRIBUTE_RUN) {
                // The fixed byte is the character of a character run and the
                // attribute of an attribute run; each cell brings the other.
                const std::size_t fixed_at = run_kind_ == CHARACTER_RUN ? 0 : 1;
                cells = std::min<std::uint64_t>(cells, in_size - read);
                for (std::uint64_t k = 0; k < cells; ++k) {
                    to[2 * k + fixed_at] = fixed_[0];
                    to[2 * k + (1 - fixed_at)] = in[read++];
                }
            } else if (half_cell_held_) {
                cells = read < in_size ? 1 : 0;
                if (cells == 1) {
                    to[0] = half_cell_;
                    to[1] = in[read++];
                    half_cell_held_ = false;
                }
            } else {
                cells = std::min<std::uint64_t>(cells, (in_size - read) / 2);
                if (cells > 0) std::memcpy(to, in + read, 2 * cells);
                read += 2 * cells;
                if (cells == 0 && read < in_size) {
                    half_cell_ = in[read++];
                    half_cell_held_ = true;
                }
            }
            written += 2 * cells;
            run_left_ -= cells;
            cells_done_ += cells;
        }
        if (read == read_before && written == written_before) break;
    }
    return {read, written};
}

bool xbin_decoder::finish() {
    if (failed()) return false;
    if (complete()) return true;
    const std::uint64_t rows = cells_done_ / width_;
    if (compressed_ && run_left_ > 0) {
        error_ = "XBin run-length data ends inside a run, after " + number(rows) + " of " +
                 number(height_) + " rows";
    } else {
        const bool partial_row = cells_done_ % width_ != 0 || half_cell_held_;
        error_ = "XBin height " + number(height_) + " disagrees with the data: " + number(rows) +
                 (rows == 1 ? " row" : " rows") + (partial_row ? " and part of another" : "");
    }
    return false;
}

}  // namespace txtcel::formats
