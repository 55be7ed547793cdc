/*
 * Checks and reads an iCE Draw header and unpacks the run-length coded cells after it.
 * parse_idf_header() works out how many bytes of cells lie between the header and the font, the
 * stretch that idf_decoder::decode() is written to take. The decoder keeps a half-read cell or run
 * in pending_ and an unfinished run in run_left_ and run_cell_, so input and output may stop
 * anywhere between calls. finish() comes last and tells whether the input ended within a cell or a
 * run.
 */
#include "formats/ice_draw.h"

#include <algorithm>
#include <cstring>

namespace txtcel::formats {
namespace {

constexpr unsigned char RUN_CHARACTER = 1;
constexpr unsigned char RUN_ATTRIBUTE = 0;
constexpr std::size_t CELL_SIZE = 2;
constexpr std::size_t RUN_SIZE = 6;  // the marker, the count and the cell

std::string number(std::uint64_t value) { return std::to_string(value); }

std::uint16_t read_u16(const unsigned char* bytes) {
    return static_cast<std::uint16_t>(bytes[0] | bytes[1] << 8);
}

bool is_run(const unsigned char* cell) {
    return cell[0] == RUN_CHARACTER && cell[1] == RUN_ATTRIBUTE;
}

}  // namespace

bool is_idf(const unsigned char* data, std::size_t size) {
    return size >= IDF_ID_SIZE && data[0] == 0x04 && data[1] == '1' && data[2] == '.' &&
           (data[3] == '4' || data[3] == '3');
}

bool parse_idf_header(const unsigned char* data, std::size_t size, std::uint64_t file_size,
                      idf_header& header, std::string& error) {
    // Bytes past file_size, such as a SAUCE record, must not pass for header bytes.
    const std::size_t given = static_cast<std::size_t>(std::min<std::uint64_t>(size, file_size));
    // A file too short to hold the ID skips this and is reported as cut short below.
    if (!is_idf(data, given) && file_size >= IDF_ID_SIZE) {
        error = "iCE Draw ID is missing: the file does not start with 0x04 and \"1.4\" or \"1.3\"";
        return false;
    }
    if (file_size < IDF_HEADER_SIZE) {
        error = "iCE Draw header is cut short: the file has " + number(file_size) + " of its " +
                number(IDF_HEADER_SIZE) + " bytes";
        return false;
    }
    if (given < IDF_HEADER_SIZE) {
        error = "iCE Draw reader was given only " + number(given) + " of the header's " +
                number(IDF_HEADER_SIZE) + " bytes";
        return false;
    }
    idf_header parsed;
    parsed.x1 = read_u16(data + 4);
    parsed.y1 = read_u16(data + 6);
    parsed.x2 = read_u16(data + 8);
    parsed.y2 = read_u16(data + 10);
    // x2 = 79 gives a width of 80; only x2 = 65535 is refused.
    if (parsed.width() > IDF_MAX_WIDTH) {
        error = "iCE Draw width " + number(parsed.width()) + " (x2 + 1) is more than " +
                number(IDF_MAX_WIDTH);
        return false;
    }
    if (file_size < IDF_HEADER_SIZE + IDF_TRAILER_SIZE) {
        error = "iCE Draw font and palette are cut short: the file has " +
                number(file_size - IDF_HEADER_SIZE) + " bytes after its header, and they take " +
                number(IDF_TRAILER_SIZE);
        return false;
    }
    // The check above keeps this from wrapping: the smallest file let through, 12 + 4144 = 4156
    // bytes, has 0 bytes of cells. `header` is set only after it, so a failure leaves it as it
    // was.
    parsed.cells_size = file_size - IDF_HEADER_SIZE - IDF_TRAILER_SIZE;
    header = parsed;
    return true;
}

idf_progress idf_decoder::decode(const unsigned char* in, std::size_t in_size, unsigned char* out,
                                 std::size_t out_cells) {
    idf_progress progress;
    const bool counting = out == nullptr;
    for (;;) {
        // A run comes before new input, so a call with no input can still write the rest of a run
        // that an earlier call had no room for.
        if (run_left_ != 0) {
            if (counting) {
                // Counting takes the whole run in one step and ignores out_cells.
                progress.produced += static_cast<std::size_t>(run_left_);
                run_left_ = 0;
                continue;
            }
            std::size_t room = out_cells - progress.produced;
            if (room == 0) break;
            std::size_t cells = static_cast<std::size_t>(std::min<std::uint64_t>(room, run_left_));
            unsigned char* at = out + 2 * progress.produced;
            for (std::size_t i = 0; i < cells; ++i) {
                at[2 * i] = run_cell_[0];
                at[2 * i + 1] = run_cell_[1];
            }
            progress.produced += cells;
            run_left_ -= cells;
            continue;
        }
        const unsigned char* rest = in + progress.consumed;
        std::size_t left = in_size - progress.consumed;
        if (left == 0) break;
        // Tested before a byte is taken, so a cell completed below has its place in `out`.
        if (!counting && progress.produced == out_cells) break;
        // Plain cells, whole in the input, straight through.
        if (pending_size_ == 0 && left >= CELL_SIZE && !is_run(rest)) {
            if (!counting) {
                out[2 * progress.produced] = rest[0];
                out[2 * progress.produced + 1] = rest[1];
            }
            ++progress.produced;
            progress.consumed += CELL_SIZE;
            continue;
        }
        // A cell or a run gathered a byte at a time.
        pending_[pending_size_++] = rest[0];
        ++progress.consumed;
        if (pending_size_ < CELL_SIZE) continue;
        if (!is_run(pending_)) {
            if (!counting) {
                out[2 * progress.produced] = pending_[0];
                out[2 * progress.produced + 1] = pending_[1];
            }
            ++progress.produced;
            pending_size_ = 0;
            continue;
        }
        if (pending_size_ < RUN_SIZE) continue;
        // 01 00 05 00 41 07 gives five cells of 0x41 with attribute 7. The repeated cell is not
        // tested with is_run(), so a run can write character 1 with attribute 0; a count of 0
        // writes nothing.
        run_left_ = read_u16(pending_ + 2);
        run_cell_[0] = pending_[4];
        run_cell_[1] = pending_[5];
        pending_size_ = 0;
    }
    return progress;
}

bool idf_decoder::finish() {
    if (pending_size_ == 0) return true;
    if (pending_size_ == 1) {
        error_ = "iCE Draw cells are cut short: they end in the middle of a cell";
    } else {
        // With 4 bytes held, the marker and the count, the message says 2 bytes into them.
        error_ =
            "iCE Draw run is cut short: its count and cell take 4 bytes after the marker, "
            "and the cells end " +
            number(pending_size_ - CELL_SIZE) + " bytes into them";
    }
    return false;
}

}  // namespace txtcel::formats
