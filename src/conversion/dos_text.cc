#include "conversion/dos_text.h"

namespace txtcel {
namespace {

// Reads the next load. Returns false at the end of the file or after a failed
// read, with the stream marked accordingly.
bool load(text_stream& input) {
    input.next = input.end = 0;
    if (input.at_end || input.failed) return false;
    std::int64_t got = platform::read_load(input.file, input.buffer.get(), input.load_size);
    if (got < 0) {
        input.failed = true;
        return false;
    }
    if (got == 0) {
        input.at_end = true;
        return false;
    }
    input.end = static_cast<std::size_t>(got);
    return true;
}

}  // namespace

bool open_text_stream(text_stream& input, const char* name, std::size_t load_size) {
    input = text_stream{};
    input.load_size = load_size < 1 ? 1 : load_size;
    if (!platform::open_for_reading(name, input.file)) return false;
    input.buffer = std::make_unique<unsigned char[]>(input.load_size);
    return true;
}

int next_text_char_slow(text_stream& input, bool after_carriage_return) {
    if (!after_carriage_return) return load(input) ? next_text_char(input) : END_OF_TEXT;
    // A CR that ends a load is settled by the first byte of the next one: it
    // is dropped before a LF and delivered before anything else, the end of
    // the file included. When that read fails, the CR is not delivered.
    if (!load(input)) return input.failed ? END_OF_TEXT : CARRIAGE_RETURN;
    if (input.buffer[0] == LINE_FEED) {
        input.next = 1;
        return LINE_FEED;
    }
    return CARRIAGE_RETURN;
}

bool close_text_stream(text_stream& input) {
    input.buffer.reset();
    input.next = input.end = 0;
    return platform::close_file(input.file);
}

}  // namespace txtcel
