// ArtWorx files: their palette and font, then their cells, 80 a row, read
// as they are. A pipe is spooled first, so the file's size says where its
// cells end.
#include <algorithm>
#include <memory>
#include <string>

#include "formats/artworx.h"
#include "platform/scrtool_file.h"
#include "scrtool/format_readers.h"
#include "scrtool/screen_layout.h"
#include "scrtool/screen_source.h"
#include "scrtool/status.h"

namespace txtcel::scrtool {
namespace {

class adf_reader final : public format_reader {
  public:
    bool again(screen_source& source) override { return start_again(source, *this); }

    int start(screen_source& source) override {
        input_file& input = *source.input;
        if (!platform::seek_to(input.file, 0)) {
            return source.fail("cannot seek: " + platform::error_text());
        }
        if (!source.read_at_least(formats::ADF_CELLS_AT)) return STATUS_FAILED;
        if (source.held < formats::ADF_CELLS_AT) {
            return source.fail("the ArtWorx file ends before its cells: it changed as it was read");
        }
        const unsigned char* bytes = source.buffer.get();
        source.layout.palette = formats::adf_palette_colours(bytes + formats::ADF_PALETTE_AT);
        source.layout.font->bitmaps.assign(bytes + formats::ADF_FONT_AT,
                                           bytes + formats::ADF_CELLS_AT);
        source.delivered = formats::ADF_CELLS_AT;
        source.held -= source.delivered;
        source.drop_delivered();
        // What was read past the cells (a record) is not theirs.
        const std::uint64_t cells_size = 2 * *source.layout.cells;
        source.held = static_cast<std::size_t>(std::min<std::uint64_t>(source.held, cells_size));
        left_ = cells_size - source.held;
        return STATUS_OK;
    }

    bool next(screen_source& source, const unsigned char*& cells, std::size_t& count) override {
        for (;;) {
            if (source.held >= 2)
                return source.deliver(source.held & ~std::size_t{1}, cells, count);
            if (left_ == 0) break;
            std::size_t want = static_cast<std::size_t>(
                std::min<std::uint64_t>(source.capacity - source.held, left_));
            std::int64_t got = source.read_more(want);
            if (got < 0) return false;
            if (got == 0) {
                source.fail("the ArtWorx file ends early: it changed as it was read");
                return false;
            }
            left_ -= static_cast<std::uint64_t>(got);
        }
        source.at_end = true;
        return false;
    }

  private:
    std::uint64_t left_ = 0;  // the bytes of cells still to read
};

}  // namespace

int lay_out_adf(const layout_start& start, screen_layout& layout) {
    layout.width = start.width != 0 ? start.width : formats::ADF_WIDTH;
    layout.ice = true;
    layout.letter_width = record_letter_width(layout.record);
    layout.font.emplace();
    layout.font->height = formats::ADF_FONT_HEIGHT;
    // A pipe is laid out again once it is spooled, with its size.
    if (!layout.data_size) return STATUS_OK;
    std::uint64_t size = *layout.data_size;
    // The version byte, palette and font take an odd number of bytes, but
    // a record's reader, which cannot know that, takes the 0x1A before a
    // record as the end-of-file byte only where it leaves an even number:
    // an odd byte before a record, not taken already, is that byte.
    if (layout.record.status == formats::sauce_status::found && !layout.record.has_eof_byte &&
        size > formats::ADF_CELLS_AT && (size - formats::ADF_CELLS_AT) % 2 != 0) {
        --size;
    }
    const std::string error = formats::check_adf_size(size);
    if (!error.empty()) {
        complain_about(start.name, error);
        return STATUS_FAILED;
    }
    layout.cells = (size - formats::ADF_CELLS_AT) / 2;
    return STATUS_OK;
}

std::unique_ptr<format_reader> make_adf_reader() { return std::make_unique<adf_reader>(); }

}  // namespace txtcel::scrtool
