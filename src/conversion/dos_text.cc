#include "conversion/dos_text.h"

#include <cstring>
#include <utility>

#include "conversion/cell_kernels.h"

namespace txtcel {

bool open_text_stream(text_stream& input, const char* name, std::size_t load_size) {
    platform::file file;
    return platform::open_for_reading(name, file) && start_text_stream(input, file, load_size);
}

bool start_text_stream(text_stream& input, platform::file file, std::size_t load_size) {
    input = text_stream{};
    input.load_size = load_size < 1 ? 1 : load_size;
    input.file = file;
    input.buffer = make_byte_buffer(input.load_size + KERNEL_READ_SLACK);
    if (!input.buffer) {
        platform::close_file(input.file);
        return false;
    }
    return true;
}

namespace {

// The held CR, when it turns out to be a character, with room to read past.
const unsigned char CARRIAGE_RETURN_TEXT[1 + KERNEL_READ_SLACK] = {CARRIAGE_RETURN};

}  // namespace

load_result load_text(text_stream& input, text_chunk& chunk) {
    input.next = input.end = 0;
    if (input.marker_loaded) input.at_end = true;
    if (input.at_end || input.failed) return load_result::ended;

    bool held = std::exchange(input.carriage_return_held, false);
    std::int64_t got = platform::read_load(input.file, input.buffer.get(), input.load_size);
    if (got < 0) {
        // A held CR's meaning is unknown now, so it is not delivered.
        input.failed = true;
        return load_result::ended;
    }
    input.end = static_cast<std::size_t>(got);
    // The cell kernels may read the slack past a load. It is cleared after
    // each read, not the whole buffer once: for a small file that would be
    // most of the run.
    std::memset(input.buffer.get() + input.end, 0, KERNEL_READ_SLACK);
    if (got == 0) input.at_end = true;
    // Nothing at or after the end marker is text; it is looked for once a load.
    if (auto* marker = std::memchr(input.buffer.get(), END_MARKER, input.end)) {
        input.end =
            static_cast<std::size_t>(static_cast<unsigned char*>(marker) - input.buffer.get());
        input.marker_loaded = true;
    }
    if (held && (input.end == 0 || input.buffer[0] != LINE_FEED)) {
        chunk = {CARRIAGE_RETURN_TEXT, 1};
        return load_result::carriage_return;
    }
    return input.at_end ? load_result::ended : load_result::loaded;
}

bool close_text_stream(text_stream& input) {
    input.buffer.reset();
    input.next = input.end = 0;
    return platform::close_file(input.file);
}

}  // namespace txtcel
