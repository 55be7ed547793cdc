// The readers of formats whose cells are bytes of the input: screen images
// and XBin files, streamed.
#include <algorithm>
#include <cstring>
#include <memory>
#include <optional>
#include <string>

#include "formats/xbin.h"
#include "platform/scrtool_file.h"
#include "scrtool/format_readers.h"
#include "scrtool/screen_source.h"
#include "scrtool/status.h"

namespace txtcel::scrtool {
namespace {

constexpr std::size_t DECODED_SIZE = screen_source::LOAD_SIZE;
constexpr std::size_t HOLD = screen_source::HOLD;

// Returns true when `size` bytes are whole cells; otherwise fails, having
// said so, and returns false.
bool whole_cells(screen_source& source, std::uint64_t size) {
    if (check_whole_cells(source.input->name, size) == STATUS_OK) return true;
    source.failed();
    return false;
}

// A pipe read as a screen image whose record, found at its end, says it is
// of a format read otherwise is said to be, with how to read it so.
void warn_of_another_format(const screen_source& source) {
    if (source.request.from) return;
    const format_row& said = recognise_format("", source.ending_record, nullptr, 0);
    if (said.reader == source.layout.row->reader) return;
    complain_about(source.input->name, std::string("warning: its record says it is ") +
                                           said.called +
                                           ", which a pipe is read as only with "
                                           "--from " +
                                           said.name);
}

class image_reader final : public format_reader {
  public:
    // A regular file is read from its start (a spooled pipe is at its end)
    // up to its record; a pipe from what was read to describe it.
    int start(screen_source& source) override {
        input_file& input = *source.input;
        if (!input.regular) return STATUS_OK;
        if (!platform::seek_to(input.file, 0)) {
            return source.fail("cannot seek: " + platform::error_text());
        }
        cells_left_ = *source.layout.data_size;
        return STATUS_OK;
    }

    bool next(screen_source& source, const unsigned char*& cells, std::size_t& count) override {
        if (source.input->regular) return next_of_file(source, cells, count);
        return next_of_pipe(source, cells, count);
    }

    bool again(screen_source& source) override { return start_again(source, *this); }

  private:
    bool next_of_file(screen_source& source, const unsigned char*& cells, std::size_t& count) {
        for (;;) {
            std::size_t want = static_cast<std::size_t>(
                std::min<std::uint64_t>(source.capacity - source.held, cells_left_));
            std::int64_t got = want == 0 ? 0 : source.read_more(want);
            if (got < 0) return false;
            cells_left_ -= static_cast<std::uint64_t>(got);
            if (got == 0) {
                // The file ended early: it changed while it was read.
                source.at_end = true;
                whole_cells(source, source.read_so_far);
                if (source.held < 2) return false;
                return source.deliver(source.held & ~std::size_t{1}, cells, count);
            }
            if (source.held >= 2) {
                return source.deliver(source.held & ~std::size_t{1}, cells, count);
            }
        }
    }

    // A pipe's last bytes may be a record: they are held back until its
    // end. What is held past them is delivered before anything more is
    // read, so a read always has room: one of 0 bytes would return 0,
    // which is the end.
    static bool next_of_pipe(screen_source& source, const unsigned char*& cells,
                             std::size_t& count) {
        for (;;) {
            if (source.held > HOLD + 1) {
                return source.deliver((source.held - HOLD) & ~std::size_t{1}, cells, count);
            }
            std::int64_t got = source.read_more(source.capacity - source.held);
            if (got < 0) return false;
            if (got != 0) continue;
            source.at_end = true;
            std::uint64_t before_held = source.read_so_far - source.held;
            formats::sauce_reading tail =
                formats::read_sauce(source.buffer.get(), source.held, source.read_so_far);
            if (tail.status == formats::sauce_status::corrupt) {
                source.fail(tail.error);
                return false;
            }
            source.ending_record = tail;
            warn_of_another_format(source);
            std::uint64_t data =
                tail.status == formats::sauce_status::found ? tail.data_size : source.read_so_far;
            if (!whole_cells(source, data)) return false;
            std::size_t rest = static_cast<std::size_t>(data - before_held);
            if (rest == 0) return false;
            return source.deliver(rest, cells, count);
        }
    }

    std::uint64_t cells_left_ = 0;  // a regular file's bytes of cells still to read
};

class xbin_reader final : public format_reader {
  public:
    // The palette and the font come before the cells, and are put in the
    // layout; the largest font is 32 x 512 bytes, which the buffer holds.
    int start(screen_source& source) override {
        input_file& input = *source.input;
        if (input.regular && !platform::seek_to(input.file, 0)) {
            return source.fail("cannot seek: " + platform::error_text());
        }
        const formats::xbin_header& header = *source.layout.xbin;
        if (!source.read_at_least(static_cast<std::size_t>(header.cells_offset))) {
            return STATUS_FAILED;
        }
        if (source.held < header.cells_offset) {
            // A pipe that ends in its palette or font is described again by
            // what it held, which says the part it ends in, as for a file.
            screen_layout ended;
            if (!input.regular && describe_pipe(input, source.buffer.get(), source.held, true,
                                                source.layout.width, ended) != STATUS_OK) {
                return source.failed();
            }
            return source.fail("the XBin file ends before its cells");
        }
        const unsigned char* bytes = source.buffer.get();
        if (header.has_palette()) {
            source.layout.palette = formats::xbin_palette_colours(bytes + header.palette_offset);
        }
        if (header.has_font()) {
            source.layout.font->bitmaps.assign(bytes + header.font_offset,
                                               bytes + header.font_offset + header.font_size);
        }
        source.delivered = static_cast<std::size_t>(header.cells_offset);
        source.held -= source.delivered;
        source.drop_delivered();
        decoder_.emplace(header);
        cells_ = make_byte_buffer(DECODED_SIZE);
        if (!cells_) return source.fail_for_memory("no memory for the cells");
        return STATUS_OK;
    }

    bool again(screen_source& source) override { return start_again(source, *this); }

    bool next(screen_source& source, const unsigned char*& cells, std::size_t& count) override {
        formats::xbin_decoder& decoder = *decoder_;
        while (!decoder.complete()) {
            if (source.held == 0) {
                std::int64_t got = source.read_more(source.capacity);
                if (got < 0) return false;
                if (got == 0) {
                    if (!decoder.finish()) source.fail(decoder.error());
                    source.at_end = true;
                    return false;
                }
            }
            formats::xbin_progress progress =
                decoder.decode(source.buffer.get(), source.held, cells_.get(), DECODED_SIZE);
            source.delivered = progress.consumed;
            source.held -= progress.consumed;
            source.drop_delivered();
            if (decoder.failed()) {
                source.fail(decoder.error());
                return false;
            }
            if (progress.produced > 0) {
                cells = cells_.get();
                count = progress.produced / 2;
                return true;
            }
        }
        // Whatever follows the last cell (a record) is not shown.
        source.at_end = true;
        return false;
    }

  private:
    std::optional<formats::xbin_decoder> decoder_;
    byte_buffer cells_;  // decoded
};

}  // namespace

bool start_again(screen_source& source, format_reader& reader) {
    if (!source.input->regular) return false;
    source.held = source.delivered = 0;
    source.read_so_far = 0;
    reader.start(source);
    return true;
}

std::unique_ptr<format_reader> make_image_reader() { return std::make_unique<image_reader>(); }

std::unique_ptr<format_reader> make_xbin_reader() { return std::make_unique<xbin_reader>(); }

}  // namespace txtcel::scrtool
