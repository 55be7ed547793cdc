// The limit of a .COM program in an emulator: copies a file to another
// through a buffer of the size TXTCEL.COM writes with, by the same DOS file
// layer, and does nothing else.
//
//   SCRCOPY infile outfile
#include <cstddef>
#include <cstdint>

#include "conversion/buffer_sizes.h"
#include "conversion/byte_buffer.h"
#include "platform/file.h"

int main(int argc, char** argv) {
    using namespace txtcel;
    platform::prepare_process();
    if (argc < 3) return 255;
    platform::file input;
    platform::file output;
    byte_buffer buffer = make_byte_buffer(DEFAULT_OUTPUT_BUFFER_SIZE);
    if (!buffer || !platform::open_for_reading(argv[1], input) ||
        !platform::create_for_writing(argv[2], input, output))
        return 255;
    for (;;) {
        std::int64_t got = platform::read_load(input, buffer.get(), DEFAULT_OUTPUT_BUFFER_SIZE);
        if (got < 0) return 255;
        if (got == 0) break;
        if (!platform::write_all(output, buffer.get(), static_cast<std::size_t>(got))) return 255;
    }
    return platform::close_file(input) && platform::close_file(output) ? 0 : 255;
}
