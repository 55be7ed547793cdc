// TundraDraw files, read whole onto a canvas at the start (a pipe is
// spooled first), their cells then delivered at once, their colours kept
// as a palette where they can be.
#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "formats/tundra.h"
#include "platform/file.h"
#include "platform/scrtool_file.h"
#include "scrtool/format_readers.h"
#include "scrtool/screen_layout.h"
#include "scrtool/screen_source.h"
#include "scrtool/status.h"

namespace txtcel::scrtool {
namespace {

// The most bytes taken from the file in one read; the file is decoded load by load, so only the
// canvas has to be in memory whole.
constexpr std::size_t LOAD_SIZE = std::size_t{64} * 1024;
// Ends in a space, since what is wrong is appended straight after it.
constexpr const char* CALLED = "the TundraDraw file ";

// Says why the reading was refused.
int say_refusal(screen_source& source, const formats::tundra_reader& reader) {
    const canvas_limits& limits = source.request.limits;
    // Rows are counted from 0 by the reader and from 1 in messages: a refused_row() of 24 is told
    // as row 25.
    const std::string row = std::to_string(reader.refused_row() + 1);
    const std::string holds = std::string("; ") + limits.holder + " holds at most ";
    switch (reader.status()) {
        case formats::tundra_status::too_many_rows:
            return source.fail("draws at row " + row + holds + std::to_string(limits.most.rows) +
                               " rows");
        case formats::tundra_status::too_many_cells:
            return source.fail("draws at row " + row + " of " + std::to_string(reader.width()) +
                               " cells" + holds + std::to_string(limits.most.cells) + " cells");
        case formats::tundra_status::corrupt:
            return source.fail(CALLED + reader.error());
        // Every status without a case of its own is told as a lack of memory, so a new kind of
        // refusal needs its case above.
        default:
            return source.fail_for_memory("no memory for the canvas, at row " + row);
    }
}

// A 0x1A just before a record is its end-of-file byte, not a character,
// even where the record's reading kept it as data (as for cells, whose
// count it would make odd).
int drop_end_of_file_byte(screen_source& source, std::uint64_t& size) {
    const formats::sauce_reading& record = source.layout.record;
    // The size must exceed the header's, so the byte looked at, and perhaps dropped, is never one
    // of the header's own.
    if (record.status != formats::sauce_status::found || record.has_eof_byte ||
        size <= formats::TUNDRA_HEADER_SIZE) {
        return STATUS_OK;
    }
    unsigned char last = 0;
    std::int64_t got = platform::read_at(source.input->file, size - 1, &last, 1);
    if (got < 0) return source.fail("read failed: " + platform::error_text());
    if (got == 1 && last == formats::SAUCE_EOF_BYTE) --size;
    return STATUS_OK;
}

// Does all its decoding in start(), which leaves the finished canvas in cells_; next() then hands
// that out as a single run, without touching the file.
class tundra_canvas_reader final : public format_reader {
  public:
    int start(screen_source& source) override {
        input_file& input = *source.input;
        screen_layout& layout = source.layout;
        formats::tundra_reader reader(static_cast<std::uint32_t>(layout.width),
                                      source.request.limits.most);
        if (!platform::seek_to(input.file, 0)) {
            return source.fail("cannot seek: " + platform::error_text());
        }
        // The size must be known by now, as the optional is dereferenced unchecked.
        std::uint64_t left = *layout.data_size;
        if (int status = drop_end_of_file_byte(source, left)) return status;
        std::vector<unsigned char> load(LOAD_SIZE);
        // The decoder is fed only what follows the header. A read may return less than was asked,
        // so the skipping can span loads: if the first stops 4 bytes short of the header's end,
        // the second skips 4.
        std::uint64_t header_left = formats::TUNDRA_HEADER_SIZE;
        while (left > 0) {
            std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(left, LOAD_SIZE));
            std::int64_t got = platform::read_load(input.file, load.data(), want);
            if (got < 0) return source.fail("read failed: " + platform::error_text());
            // A file that ends early has changed while it was read.
            if (got == 0) break;
            left -= static_cast<std::uint64_t>(got);
            std::size_t skip = static_cast<std::size_t>(
                std::min<std::uint64_t>(header_left, static_cast<std::uint64_t>(got)));
            header_left -= skip;
            // Why read() stopped is not asked here: finish() after the loop gives the verdict, and
            // say_refusal the words.
            if (!reader.read(load.data() + skip, static_cast<std::size_t>(got) - skip)) break;
        }
        // Tested before finish(), so that a file cut within its header is reported as just that.
        if (header_left > 0) return source.fail(std::string(CALLED) + "ends in its header");
        if (!reader.finish()) return say_refusal(source, reader);
        if (reader.approximated_cells() > 0) {
            const std::uint64_t cells = reader.approximated_cells();
            complain_about(input.name, "warning: " + std::to_string(cells) + " cell" +
                                           (cells == 1 ? "" : "s") +
                                           " drawn in a colour beyond the 16 of VGA, given the "
                                           "nearest");
        }
        cells_ = reader.take_cells();
        layout.width = reader.width();
        layout.ice = reader.ice();
        layout.palette = reader.palette();
        // Two bytes a cell: 4000 bytes are 2000 cells.
        layout.cells = cells_.size() / 2;
        return STATUS_OK;
    }

    bool next(screen_source& source, const unsigned char*& cells, std::size_t& count) override {
        // Set before the test for an empty canvas, so that one also counts as ended. The pointer
        // given out stays owned by cells_, and `count` is in cells, not bytes.
        source.at_end = true;
        if (cells_.empty()) return false;
        cells = cells_.data();
        count = cells_.size() / 2;
        return true;
    }

    // Nothing to rewind: next() leaves cells_ as it was, so another pass gets the same cells.
    bool again(screen_source&) override { return true; }

  private:
    std::vector<unsigned char> cells_;
};

}  // namespace

int lay_out_tundra(const layout_start& start, screen_layout& layout) {
    // Only the bytes there are get compared, so a file of the header's first 3 bytes passes here
    // and is told below that it ends in its header.
    const std::size_t compared = std::min(start.head_size, formats::TUNDRA_HEADER_SIZE);
    if (std::memcmp(start.head, formats::TUNDRA_MAGIC, compared) != 0) {
        complain_about(start.name, "not a TundraDraw file: it does not start with its header");
        return STATUS_FAILED;
    }
    // The head may be long enough while the data is not, so both sizes are tested.
    if (start.head_size < formats::TUNDRA_HEADER_SIZE ||
        (layout.data_size && *layout.data_size < formats::TUNDRA_HEADER_SIZE)) {
        complain_about(start.name, std::string(CALLED) + "ends in its header");
        return STATUS_FAILED;
    }
    // A width of 0 means that none was given.
    layout.width = start.width != 0 ? start.width : formats::TUNDRA_WIDTH;
    return STATUS_OK;
}

std::unique_ptr<format_reader> make_tundra_reader() {
    return std::make_unique<tundra_canvas_reader>();
}

}  // namespace txtcel::scrtool
