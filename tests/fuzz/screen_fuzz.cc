// Every format of the table through screen_source, the one way every
// subcommand reads a screen, on any file, the fuzz input: its first byte
// chooses --from (none, or a row of the table) and -w, the rest is the
// file. Whatever the bytes, the reading ends, a failure is said, and what is
// delivered is whole cells, as many as the layout said the file holds when
// it said so. A canvas is held to small limits, so that memory stays
// bounded.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "fuzz_check.h"
#include "scrtool/screen_formats.h"
#include "scrtool/screen_source.h"
#include "scrtool/status.h"
#include "scrtool/streams.h"

namespace scrtool = txtcel::scrtool;

namespace {

// The file the input is written to, made once and removed at exit.
const std::string& file_name() {
    static const std::string name = [] {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "screen-fuzz-XXXXXX").string();
        int made = mkstemp(pattern.data());
        FUZZ_CHECK(made >= 0);
        close(made);
        static const std::string removed = pattern;
        std::atexit([] { std::remove(removed.c_str()); });
        return pattern;
    }();
    return name;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    std::size_t count = 0;
    const scrtool::format_row* rows = scrtool::format_rows(count);
    scrtool::source_request request;
    // The low four bits: 0 to find the format, else the row's place from 1,
    // so that a seed keeps its format as rows are added.
    const unsigned choice = data[0] & 0x0Fu;
    if (choice > 0 && choice <= count) request.from = rows[choice - 1].format;
    request.width = data[0] >> 4 == 0 ? 0 : 1 + (data[0] >> 4) * 11 % 97;
    request.limits.most = {300, 30000};
    std::FILE* out = std::fopen(file_name().c_str(), "wb");
    FUZZ_CHECK(out != nullptr);
    FUZZ_CHECK(std::fwrite(data + 1, 1, size - 1, out) == size - 1);
    FUZZ_CHECK(std::fclose(out) == 0);

    std::string said;
    std::string* before = scrtool::hold_messages(&said);
    scrtool::input_file input;
    FUZZ_CHECK(scrtool::open_input(file_name(), input) == scrtool::STATUS_OK);
    scrtool::screen_source source;
    if (scrtool::start_screen_source(input, request, source) != scrtool::STATUS_OK) {
        FUZZ_CHECK(!said.empty());
        scrtool::hold_messages(before);
        return 0;
    }
    FUZZ_CHECK(source.layout.width >= 1);
    std::uint64_t delivered = 0;
    const unsigned char* cells;
    std::size_t cell_count;
    while (scrtool::next_cells(source, cells, cell_count)) {
        FUZZ_CHECK(cell_count > 0);
        // The last byte delivered is there to be read.
        volatile unsigned char last = cells[2 * cell_count - 1];
        (void)last;
        delivered += cell_count;
    }
    if (source.status == scrtool::STATUS_OK) {
        if (source.layout.cells) FUZZ_CHECK(delivered == *source.layout.cells);
    } else {
        FUZZ_CHECK(!said.empty());
    }
    scrtool::hold_messages(before);
    return 0;
}
