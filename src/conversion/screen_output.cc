#include "conversion/screen_output.h"

#include "conversion/screen.h"

namespace txtcel {

bool open_screen_stream(screen_stream& output, const char* name, const platform::file& input,
                        std::size_t capacity) {
    output = screen_stream{};
    output.capacity = capacity < 1 ? 1 : capacity;
    if (!platform::create_for_writing(name, input, output.file)) return false;
    output.buffer = std::make_unique<unsigned char[]>(output.capacity);
    return true;
}

int put_output_byte_slow(screen_stream& output, int value) {
    if (!flush_screen_stream(output)) {
        print_message(message::ERROR_WRITING);
        return -1;
    }
    return put_output_byte(output, value);
}

bool flush_screen_stream(screen_stream& output) {
    if (output.failed) return false;
    std::size_t size = output.used;
    output.used = 0;
    if (size > 0 && !platform::write_all(output.file, output.buffer.get(), size)) {
        output.failed = true;
        return false;
    }
    return true;
}

bool close_screen_stream(screen_stream& output) {
    bool flushed = output.file.descriptor < 0 || flush_screen_stream(output);
    output.buffer.reset();
    bool closed = platform::close_file(output.file);
    return flushed && closed;
}

}  // namespace txtcel
