// The reader and the converter against the whole-buffer model of
// screen_model.h, once through every cell kernel: the output stream takes
// the kernel in use when it is opened. The first bytes of the fuzz input
// choose how the text is read and written and what goes wrong; the rest is
// the text:
//
//   byte 0     load size, 1 to 255 (0: the default)
//   byte 1     output buffer capacity, 1 to 255 (0: the default)
//   byte 2     most bytes one read returns (0: no limit)
//   byte 3     most bytes one write takes (0: no limit)
//   bytes 4-5  the attribute, any 16-bit value, low byte first
//   byte 6     the fault, its value modulo 6: none; a failing read;
//              a disk that fills up; an input whose length is unknown;
//              an interrupted read; an interrupted write
//   byte 7     where the fault strikes: the number of the failing or
//              interrupted call less one, or the room on the disk in units
//              of 8 bytes
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "conversion/cell_kernels.h"
#include "conversion/convert.h"
#include "fake_posix.h"
#include "fuzz_check.h"
#include "kernel_in_use.h"
#include "run_conversion.h"
#include "screen_model.h"

namespace {

using namespace txtcel;

const std::size_t HEADER_SIZE = 8;
const std::vector<int> BOTH = {testing::FAKE_INPUT, testing::FAKE_OUTPUT};

enum fault {
    NONE,
    FAILING_READ,
    FILLING_DISK,
    UNKNOWN_LENGTH,
    INTERRUPTED_READ,
    INTERRUPTED_WRITE,
    FAULT_KINDS
};

std::size_t size_or(std::uint8_t byte, std::size_t otherwise) {
    return byte == 0 ? otherwise : byte;
}

// Converts the text with the kernel in use under the header's settings and
// checks the outcome against the model.
void check_conversion(const std::uint8_t* header, const std::string& text) {
    const std::size_t load_size = size_or(header[0], DEFAULT_LOAD_SIZE);
    const std::size_t capacity = size_or(header[1], DEFAULT_OUTPUT_BUFFER_SIZE);
    const auto attribute = static_cast<std::int16_t>(header[4] | header[5] << 8);
    const auto kind = static_cast<fault>(header[6] % FAULT_KINDS);
    const int call = header[7] + 1;

    testing::fake_posix fake;
    testing::fake_files& files = fake.files;
    files.input = text;
    files.read_limit = size_or(header[2], files.read_limit);
    files.write_limit = size_or(header[3], files.write_limit);
    if (kind == FAILING_READ) files.fail_read = call;
    if (kind == FILLING_DISK) files.output_room = header[7] * std::size_t{8};
    if (kind == INTERRUPTED_READ) files.interrupt_read = call;
    if (kind == INTERRUPTED_WRITE) files.interrupt_write = call;
    files.input_seekable = kind != UNKNOWN_LENGTH;

    const testing::conversion_outcome run =
        testing::run_conversion(fake, attribute, load_size, capacity);
    FUZZ_CHECK(run.opened);
    const int result = run.result;
    const std::vector<int>& closed_by_conversion = run.closed_by_conversion;

    const auto attribute_byte = static_cast<unsigned char>(attribute & 0xFF);
    const std::string screen = testing::model_screen(text, attribute_byte);
    FUZZ_CHECK(files.closed == BOTH);
    FUZZ_CHECK(files.reads_after_failure == 0);
    FUZZ_CHECK(files.writes_after_failure == 0);

    if (files.read_failed) {
        // The text ends after the bytes the reads before the failure
        // returned.
        FUZZ_CHECK(result == STEP_FAILED);
        FUZZ_CHECK(files.standard_output == "Error reading input file.\n");
        FUZZ_CHECK(closed_by_conversion.empty());
        FUZZ_CHECK(files.output == testing::model_screen_before_failed_read(
                                       text.substr(0, files.input_position), attribute_byte));
        return;
    }
    if (kind == FILLING_DISK && files.write_failed) {
        // The disk took the first bytes that fitted. The last write is the
        // one the close makes, of the bytes after the last full buffer.
        const std::size_t room = header[7] * std::size_t{8};
        const std::size_t last_write_at = (screen.size() - 1) / capacity * capacity;
        FUZZ_CHECK(room < screen.size());
        FUZZ_CHECK(result == STEP_FAILED);
        FUZZ_CHECK(files.output == screen.substr(0, room));
        FUZZ_CHECK(files.standard_output == (room < last_write_at ? "Error writing output file.\n"
                                                                  : "Error closing files.\n"));
        FUZZ_CHECK(closed_by_conversion == (room < last_write_at ? std::vector<int>{} : BOTH));
        return;
    }
    // An interrupted call is made again, so it changes nothing.
    FUZZ_CHECK(result == STEP_OK);
    FUZZ_CHECK(files.output == screen);
    FUZZ_CHECK(files.standard_output ==
               (kind == UNKNOWN_LENGTH
                    ? "Error determining file length: using default 2,000 bytes.\n"
                    : ""));
    FUZZ_CHECK(closed_by_conversion == BOTH);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < HEADER_SIZE) return 0;
    const std::string text(reinterpret_cast<const char*>(data) + HEADER_SIZE, size - HEADER_SIZE);
    for (cell_kernel kernel : available_cell_kernels()) {
        testing::kernel_in_use in_use(kernel);
        fuzzing::check_context = cell_kernel_name(kernel);
        FUZZ_CHECK(in_use.in_use());
        check_conversion(data, text);
    }
    fuzzing::check_context = nullptr;
    return 0;
}
