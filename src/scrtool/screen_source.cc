#include "scrtool/screen_source.h"

#include <string>

#include "scrtool/scrtool.h"

namespace txtcel::scrtool {
namespace {

constexpr std::size_t LOAD_SIZE = std::size_t{256} * 1024;

int refuse_size(screen_source& source, std::uint64_t size) {
    complain_about(source.input->name,
                   std::to_string(size) + " bytes is not a whole number of 2-byte cells");
    source.status = STATUS_FAILED;
    source.at_end = true;
    return STATUS_FAILED;
}

}  // namespace

int start_screen_source(input_file& input, std::uint64_t width, screen_source& source) {
    source = screen_source{};
    source.input = &input;
    if (width != 0) source.width = width;
    source.buffer = make_byte_buffer(LOAD_SIZE);
    if (!source.buffer) {
        complain_about(input.name, "no memory for the input buffer");
        return source.status = STATUS_FAILED;
    }
    if (input.regular && input.size % 2 != 0) return refuse_size(source, input.size);
    return STATUS_OK;
}

bool next_cells(screen_source& source, const unsigned char*& cells, std::size_t& count) {
    while (!source.at_end) {
        std::size_t kept = 0;
        if (source.has_odd_byte) {
            source.buffer[0] = source.odd_byte;
            kept = 1;
        }
        std::int64_t got =
            platform::read_load(source.input->file, source.buffer.get() + kept, LOAD_SIZE - kept);
        if (got < 0) {
            complain_about(source.input->name, "read failed: " + platform::error_text());
            source.status = STATUS_FAILED;
            source.at_end = true;
            return false;
        }
        source.read_so_far += static_cast<std::uint64_t>(got);
        if (got == 0) {
            source.at_end = true;
            if (source.has_odd_byte) refuse_size(source, source.read_so_far);
            return false;
        }
        std::size_t have = kept + static_cast<std::size_t>(got);
        source.has_odd_byte = have % 2 != 0;
        if (source.has_odd_byte) source.odd_byte = source.buffer[have - 1];
        if (have < 2) continue;
        cells = source.buffer.get();
        count = have / 2;
        return true;
    }
    return false;
}

}  // namespace txtcel::scrtool
