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

// The coding is greedy. Where a run of repeated cells (2 or more), or of
// one character or one attribute (3 or more), starts, the one that saves
// the most over plain cells is taken; any of them saves at least a byte.
// Elsewhere plain cells are gathered up to the next such start. Each saved
// byte pays for the count byte of the plain run after it, so the row never
// outgrows plain runs of 64 cells with their count bytes: xbin_row_bound.
std::size_t compress_xbin_row(const unsigned char* cells, std::size_t width, unsigned char* out) {
    const auto character = [cells](std::size_t k) { return cells[2 * k]; };
    const auto attribute = [cells](std::size_t k) { return cells[2 * k + 1]; };
    const auto same_cell = [cells](std::size_t j, std::size_t k) {
        return cells[2 * j] == cells[2 * k] && cells[2 * j + 1] == cells[2 * k + 1];
    };
    const auto run_starts = [&](std::size_t k) {
        if (k + 1 < width && same_cell(k, k + 1)) return true;
        return k + 2 < width &&
               ((character(k) == character(k + 1) && character(k) == character(k + 2)) ||
                (attribute(k) == attribute(k + 1) && attribute(k) == attribute(k + 2)));
    };

    std::size_t written = 0;
    std::size_t i = 0;
    while (i < width) {
        const std::size_t limit = std::min(XBIN_MAX_RUN, width - i);
        if (!run_starts(i)) {
            std::size_t count = 1;
            while (count < limit && !run_starts(i + count)) ++count;
            out[written++] = static_cast<unsigned char>(PLAIN_RUN << 6 | (count - 1));
            std::memcpy(out + written, cells + 2 * i, 2 * count);
            written += 2 * count;
            i += count;
            continue;
        }
        std::size_t characters = 1;
        while (characters < limit && character(i + characters) == character(i)) ++characters;
        std::size_t attributes = 1;
        while (attributes < limit && attribute(i + attributes) == attribute(i)) ++attributes;
        std::size_t repeats = 1;
        const std::size_t most = std::min(characters, attributes);
        while (repeats < most && same_cell(i + repeats, i)) ++repeats;

        // The bytes each kind saves over 2 bytes a cell.
        const long repeat_saving = 2 * static_cast<long>(repeats) - 3;
        const long character_saving = static_cast<long>(characters) - 2;
        const long attribute_saving = static_cast<long>(attributes) - 2;
        if (repeat_saving >= character_saving && repeat_saving >= attribute_saving) {
            out[written++] = static_cast<unsigned char>(CELL_RUN << 6 | (repeats - 1));
            out[written++] = character(i);
            out[written++] = attribute(i);
            i += repeats;
        } else if (character_saving >= attribute_saving) {
            out[written++] = static_cast<unsigned char>(CHARACTER_RUN << 6 | (characters - 1));
            out[written++] = character(i);
            for (std::size_t k = 0; k < characters; ++k) out[written++] = attribute(i + k);
            i += characters;
        } else {
            out[written++] = static_cast<unsigned char>(ATTRIBUTE_RUN << 6 | (attributes - 1));
            out[written++] = attribute(i);
            for (std::size_t k = 0; k < attributes; ++k) out[written++] = character(i + k);
            i += attributes;
        }
    }
    return written;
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
