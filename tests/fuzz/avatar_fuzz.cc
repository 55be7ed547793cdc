// Avatar's codes on the ANSI reader's canvas, on any bytes, the fuzz input:
// its first byte picks the width and the input is read whole and again in
// pieces of 3 bytes, which must draw the same canvas. The canvas is held
// to small limits, so that memory and the work of the codes stay bounded
// whatever they reach.
#include <cstddef>
#include <cstdint>

#include "formats/ansi_reader.h"
#include "formats/avatar.h"
#include "fuzz_check.h"

namespace formats = txtcel::formats;

namespace {

constexpr formats::ansi_limits LIMITS = {200, 20000};

void draw(formats::ansi_reader& canvas, const std::uint8_t* data, std::size_t size,
          std::size_t piece) {
    formats::avatar_reader avatar(canvas);
    for (std::size_t at = 0; at < size; at += piece) {
        if (!avatar.read(data + at, size - at < piece ? size - at : piece)) break;
    }
    avatar.finish();
    canvas.finish();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::uint32_t width = 1 + data[0] % 160;
    ++data;
    --size;
    formats::ansi_reader whole(width, false, LIMITS);
    draw(whole, data, size, size == 0 ? 1 : size);
    formats::ansi_reader pieces(width, false, LIMITS);
    draw(pieces, data, size, 3);
    FUZZ_CHECK(whole.status() == pieces.status());
    FUZZ_CHECK(whole.cells() == pieces.cells());
    FUZZ_CHECK(whole.cut_short() == pieces.cut_short());
    FUZZ_CHECK(whole.cells().capacity() <= 2 * LIMITS.cells);
    FUZZ_CHECK(whole.rows() <= LIMITS.rows);
    FUZZ_CHECK(whole.cells().size() == 2 * whole.rows() * width);
    if (whole.refused()) FUZZ_CHECK(whole.cells().empty());
    return 0;
}
