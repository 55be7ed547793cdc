// The ANSI reader on any bytes, the fuzz input: its first byte picks the
// width and the input is read whole and again in pieces of 3 bytes, which
// must draw the same canvas. The canvas is held to small limits, so that
// memory stays bounded whatever the cursor does (its capacity too), and
// every cell it holds was drawn or erased within them. What it draws is
// written as ANSI again and read back: the same cells, as drawn.
#include <cstddef>
#include <cstdint>
#include <string>

#include "formats/ansi_reader.h"
#include "formats/ansi_writer.h"
#include "fuzz_check.h"

namespace formats = txtcel::formats;

namespace {

constexpr formats::ansi_limits LIMITS = {200, 20000};

// A cell as it is drawn: every blank on black is the same.
unsigned as_drawn(unsigned char character, unsigned char attribute, bool ice) {
    if (character == 0x00) character = 0x20;
    bool blank = character == 0x20 || character == 0xFF;
    if (blank && (attribute & (ice ? 0xF0 : 0x70)) == 0) return 0x2007;
    return unsigned{character} << 8 | attribute;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::uint32_t width = 1 + data[0] % 160;
    ++data;
    --size;
    formats::ansi_reader whole(width, false, LIMITS);
    whole.read(data, size);
    whole.finish();
    formats::ansi_reader pieces(width, false, LIMITS);
    for (std::size_t at = 0; at < size; at += 3) {
        if (!pieces.read(data + at, size - at < 3 ? size - at : 3)) break;
    }
    pieces.finish();
    FUZZ_CHECK(whole.status() == pieces.status());
    FUZZ_CHECK(whole.cells() == pieces.cells());
    FUZZ_CHECK(whole.cells().capacity() <= 2 * LIMITS.cells);
    FUZZ_CHECK(whole.rows() <= LIMITS.rows);
    FUZZ_CHECK(whole.cells().size() == 2 * whole.rows() * width);
    if (whole.refused()) {
        FUZZ_CHECK(whole.cells().empty());
        return 0;
    }

    // Written again, with its controls blanked, and read back.
    formats::ansi_writer writer(width, whole.ice(), true);
    std::string out;
    writer.start(out);
    writer.put(whole.cells().data(), whole.cells().size() / 2, out);
    writer.finish(out);
    formats::ansi_reader back(width, false, LIMITS);
    back.read(reinterpret_cast<const unsigned char*>(out.data()), out.size());
    back.want_rows(writer.rows());
    back.finish();
    FUZZ_CHECK(!back.refused());
    FUZZ_CHECK(back.rows() == whole.rows());
    FUZZ_CHECK(back.ice() == whole.ice());
    FUZZ_CHECK(back.skipped().empty());
    for (std::size_t i = 0; i < whole.cells().size(); i += 2) {
        unsigned char character = whole.cells()[i];
        if (formats::ansi_control_cell(character)) character = 0x20;
        FUZZ_CHECK(as_drawn(character, whole.cells()[i + 1], whole.ice()) ==
                   as_drawn(back.cells()[i], back.cells()[i + 1], whole.ice()));
    }
    return 0;
}
