// iCE Draw files: the font and the palette at their end are read first;
// the coded cells are then counted, so that a corrupt file is refused
// before any cell is shown, and read again, decoded as they are read. A
// pipe is spooled first.
#include <algorithm>
#include <memory>
#include <optional>
#include <string>

#include "formats/ice_draw.h"
#include "formats/xbin.h"
#include "platform/scrtool_file.h"
#include "scrtool/format_readers.h"
#include "scrtool/screen_layout.h"
#include "scrtool/screen_source.h"
#include "scrtool/status.h"

namespace txtcel::scrtool {
namespace {

constexpr std::size_t DECODED_CELLS = screen_source::LOAD_SIZE / 2;

class idf_reader final : public format_reader {
  public:
    bool again(screen_source& source) override { return start_again(source, *this); }

    int start(screen_source& source) override {
        input_file& input = *source.input;
        formats::idf_header header;
        if (int status = read_header(source, header)) return status;
        const std::uint64_t trailer_at = formats::IDF_HEADER_SIZE + header.cells_size;
        unsigned char trailer[formats::IDF_TRAILER_SIZE];
        std::int64_t got = platform::read_at(input.file, trailer_at, trailer, sizeof trailer);
        if (got < 0) return source.fail("read failed: " + platform::error_text());
        if (static_cast<std::size_t>(got) < sizeof trailer) {
            return source.fail("the iCE Draw file ends early: it changed as it was read");
        }
        source.layout.font->bitmaps.assign(trailer, trailer + formats::IDF_FONT_SIZE);
        source.layout.palette = formats::xbin_palette_colours(trailer + formats::IDF_FONT_SIZE);
        // Counted first, for the cells the layout says.
        if (int status = begin(source, header)) return status;
        std::uint64_t cells = 0;
        for (;;) {
            if (!fill(source)) return STATUS_FAILED;
            if (source.held == 0) break;
            formats::idf_progress progress =
                decoder_.decode(source.buffer.get(), source.held, nullptr, 0);
            cells += progress.produced;
            source.held = 0;
        }
        if (!decoder_.finish()) return source.fail(decoder_.error());
        source.layout.cells = cells;
        if (int status = begin(source, header)) return status;
        cells_ = make_byte_buffer(2 * DECODED_CELLS);
        if (!cells_) return source.fail_for_memory("no memory for the cells");
        return STATUS_OK;
    }

    bool next(screen_source& source, const unsigned char*& cells, std::size_t& count) override {
        for (;;) {
            if (source.held == 0 && !decoder_.running()) {
                if (!fill(source)) return false;
                if (source.held == 0) break;
            }
            formats::idf_progress progress =
                decoder_.decode(source.buffer.get(), source.held, cells_.get(), DECODED_CELLS);
            source.delivered = progress.consumed;
            source.held -= progress.consumed;
            source.drop_delivered();
            if (progress.produced > 0) {
                cells = cells_.get();
                count = progress.produced;
                return true;
            }
        }
        source.at_end = true;
        return false;
    }

  private:
    // The header again, as the layout found it.
    static int read_header(screen_source& source, formats::idf_header& header) {
        unsigned char bytes[formats::IDF_HEADER_SIZE];
        std::int64_t got = platform::read_at(source.input->file, 0, bytes, sizeof bytes);
        if (got < 0) return source.fail("read failed: " + platform::error_text());
        std::string error;
        if (!formats::parse_idf_header(bytes, static_cast<std::size_t>(got),
                                       *source.layout.data_size, header, error)) {
            return source.fail(error);
        }
        return STATUS_OK;
    }

    // Goes to the first coded cell, with a new decoder.
    int begin(screen_source& source, const formats::idf_header& header) {
        if (!platform::seek_to(source.input->file, formats::IDF_HEADER_SIZE)) {
            return source.fail("cannot seek: " + platform::error_text());
        }
        source.held = 0;
        source.delivered = 0;
        left_ = header.cells_size;
        decoder_ = formats::idf_decoder{};
        return STATUS_OK;
    }

    // Reads more of the coded cells, when any are left, after those held.
    // Returns false after a failed read or a file cut short.
    bool fill(screen_source& source) {
        if (left_ == 0) return true;
        std::size_t want =
            static_cast<std::size_t>(std::min<std::uint64_t>(source.capacity - source.held, left_));
        std::int64_t got = source.read_more(want);
        if (got < 0) return false;
        if (got == 0) {
            source.fail("the iCE Draw file ends early: it changed as it was read");
            return false;
        }
        left_ -= static_cast<std::uint64_t>(got);
        return true;
    }

    formats::idf_decoder decoder_;
    std::uint64_t left_ = 0;  // the bytes of coded cells still to read
    byte_buffer cells_;       // decoded
};

}  // namespace

int lay_out_idf(const layout_start& start, screen_layout& layout) {
    layout.ice = true;
    layout.letter_width = record_letter_width(layout.record);
    layout.font.emplace();
    layout.font->height = formats::IDF_FONT_HEIGHT;
    if (start.width != 0) layout.width = start.width;
    // A pipe still to be read is laid out again once it is spooled.
    if (start.size == UINT64_MAX) return STATUS_OK;
    formats::idf_header header;
    std::string error;
    if (!formats::parse_idf_header(start.head, start.head_size, start.size, header, error)) {
        complain_about(start.name, error);
        return STATUS_FAILED;
    }
    if (start.width == 0) layout.width = header.width();
    return STATUS_OK;
}

std::unique_ptr<format_reader> make_idf_reader() { return std::make_unique<idf_reader>(); }

}  // namespace txtcel::scrtool
