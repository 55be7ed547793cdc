// The XBin reader on any file, the fuzz input: the header is parsed, and
// when it is sound the cells are decoded three ways, the input whole into
// one buffer, one byte at a time into room for one cell, and in pieces of 7
// bytes into 5 bytes of room, and checked against a plain model decoder
// over the whole buffer: the same cells, the same bytes used, the same
// outcome. A complete image is then compressed row by row and decoded
// again.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "formats/xbin.h"
#include "fuzz_check.h"

namespace formats = txtcel::formats;

namespace {

enum class outcome { complete, cut_between_runs, cut_inside_run, run_past_the_end };

struct decoded {
    std::vector<unsigned char> cells;
    std::size_t consumed = 0;
    outcome result = outcome::complete;
};

// The format read straight from its description, all at once.
decoded model_decode(const formats::xbin_header& header, const unsigned char* data,
                     std::size_t size) {
    decoded out;
    const std::uint64_t total = header.cell_count();
    std::size_t at = 0;
    const auto cell = [&out](unsigned char character, unsigned char attribute) {
        out.cells.push_back(character);
        out.cells.push_back(attribute);
    };
    if (!header.compressed()) {
        const std::uint64_t cells = std::min<std::uint64_t>(total, size / 2);
        out.cells.assign(data, data + 2 * cells);
        // A lone byte of a cell cut short is used up too.
        out.consumed = cells == total ? 2 * cells : size;
        out.result = cells == total ? outcome::complete : outcome::cut_between_runs;
        return out;
    }
    std::uint64_t done = 0;
    while (done < total) {
        if (at == size) {
            out.consumed = at;
            out.result = outcome::cut_between_runs;
            return out;
        }
        const unsigned kind = data[at] >> 6;
        const std::uint64_t count = (data[at] & 63U) + 1;
        ++at;
        if (count > total - done) {
            out.consumed = at;
            out.result = outcome::run_past_the_end;
            return out;
        }
        // A run's own bytes once, then a cell's own bytes for each cell; a
        // run cut short has used every byte there was.
        const std::size_t fixed = kind == 0 ? 0 : kind == 3 ? 2 : 1;
        const std::size_t each = kind == 0 ? 2 : kind == 3 ? 0 : 1;
        if (size - at < fixed) {
            out.consumed = size;
            out.result = outcome::cut_inside_run;
            return out;
        }
        const unsigned char* run = data + at;
        at += fixed;
        for (std::uint64_t k = 0; k < count; ++k) {
            if (size - at < each) {
                out.consumed = size;
                out.result = outcome::cut_inside_run;
                return out;
            }
            if (kind == 0) cell(data[at], data[at + 1]);
            if (kind == 1) cell(run[0], data[at]);
            if (kind == 2) cell(data[at], run[0]);
            if (kind == 3) cell(run[0], run[1]);
            at += each;
        }
        done += count;
    }
    out.consumed = at;
    return out;
}

outcome outcome_of(const formats::xbin_decoder& decoder, bool finished) {
    if (finished) return outcome::complete;
    const std::string& error = decoder.error();
    if (error.find("ends inside a run") != std::string::npos) return outcome::cut_inside_run;
    if (error.find("reaches past the last row") != std::string::npos)
        return outcome::run_past_the_end;
    FUZZ_CHECK(error.find("disagrees with the data") != std::string::npos);
    return outcome::cut_between_runs;
}

decoded decode_in_pieces(const formats::xbin_header& header, const unsigned char* data,
                         std::size_t size, std::size_t piece, std::size_t room) {
    formats::xbin_decoder decoder(header);
    decoded out;
    std::vector<unsigned char> buffer(room);
    std::size_t at = 0;
    for (;;) {
        const std::size_t length = std::min(piece, size - at);
        std::size_t used = 0;
        for (;;) {
            const formats::xbin_progress step =
                decoder.decode(data + at + used, length - used, buffer.data(), buffer.size());
            FUZZ_CHECK(step.consumed <= length - used);
            FUZZ_CHECK(step.produced <= buffer.size() && step.produced % 2 == 0);
            out.cells.insert(out.cells.end(), buffer.begin(),
                             buffer.begin() + static_cast<std::ptrdiff_t>(step.produced));
            used += step.consumed;
            if (step.consumed == 0 && step.produced == 0) break;
        }
        at += used;
        if (used < length || length == 0) break;
    }
    out.consumed = at;
    const bool finished = decoder.finish();
    FUZZ_CHECK(finished == decoder.error().empty());
    FUZZ_CHECK(decoder.cells_done() * 2 == out.cells.size());
    out.result = outcome_of(decoder, finished);
    return out;
}

void check_same(const decoded& a, const decoded& b) {
    FUZZ_CHECK(a.cells == b.cells);
    FUZZ_CHECK(a.consumed == b.consumed);
    FUZZ_CHECK(a.result == b.result);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    formats::xbin_header header;
    std::string error;
    if (!formats::parse_xbin_header(data, size, size, header, error)) {
        FUZZ_CHECK(!error.empty());
        return 0;
    }
    FUZZ_CHECK(header.width > 0 && header.height > 0);
    FUZZ_CHECK(header.cells_offset <= size);
    const unsigned char* cells = data + header.cells_offset;
    const std::size_t cells_size = size - static_cast<std::size_t>(header.cells_offset);

    // No input byte makes more than 22 cells (3 bytes make 64), so this is
    // room for every cell the input can give.
    const std::uint64_t most = std::min<std::uint64_t>(header.cell_count(), 22 * cells_size + 64);
    const decoded model = model_decode(header, cells, cells_size);
    const decoded whole = decode_in_pieces(header, cells, cells_size, cells_size + 1, 2 * most);
    check_same(whole, model);
    check_same(decode_in_pieces(header, cells, cells_size, 1, 2), model);
    check_same(decode_in_pieces(header, cells, cells_size, 7, 5), model);

    if (model.result != outcome::complete) return 0;
    // Row by row through the compressor, and back.
    std::vector<unsigned char> coded;
    std::vector<unsigned char> row(formats::xbin_row_bound(header.width));
    for (std::size_t y = 0; y < header.height; ++y) {
        const std::size_t written = formats::compress_xbin_row(
            model.cells.data() + 2 * y * header.width, header.width, row.data());
        FUZZ_CHECK(written <= row.size());
        coded.insert(coded.end(), row.begin(), row.begin() + static_cast<std::ptrdiff_t>(written));
    }
    formats::xbin_header compressed = header;
    compressed.flags |= formats::XBIN_FLAG_COMPRESSED;
    const decoded again =
        decode_in_pieces(compressed, coded.data(), coded.size(), coded.size() + 1, 2 * most);
    FUZZ_CHECK(again.result == outcome::complete);
    FUZZ_CHECK(again.cells == model.cells);
    FUZZ_CHECK(again.consumed == coded.size());
    return 0;
}
