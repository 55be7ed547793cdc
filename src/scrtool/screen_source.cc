#include "scrtool/screen_source.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "platform/scrtool_file.h"
#include "scrtool/status.h"

namespace txtcel::scrtool {
namespace {

constexpr std::size_t LOAD_SIZE = std::size_t{256} * 1024;
// What a pipe holds back: the most a record can take at the end of a file.
constexpr std::size_t HOLD = formats::SAUCE_MAX_TAIL;

// Ends the source as failed, what failed having been said.
int failed(screen_source& source) {
    source.status = STATUS_FAILED;
    source.at_end = true;
    return STATUS_FAILED;
}

int fail(screen_source& source, const std::string& text) {
    complain_about(source.input->name, text);
    return failed(source);
}

// Returns true when `size` bytes are whole cells; otherwise fails, having
// said so, and returns false.
bool whole_cells(screen_source& source, std::uint64_t size) {
    if (check_whole_cells(source.input->name, size) == STATUS_OK) return true;
    failed(source);
    return false;
}

// Reads up to `size` bytes after the bytes held. Returns the bytes read, or
// -1 after saying that the read failed.
std::int64_t read_more(screen_source& source, std::size_t size) {
    std::int64_t got =
        platform::read_load(source.input->file, source.buffer.get() + source.held, size);
    if (got < 0) {
        fail(source, "read failed: " + platform::error_text());
        return -1;
    }
    source.held += static_cast<std::size_t>(got);
    source.read_so_far += static_cast<std::uint64_t>(got);
    return got;
}

// Reads until `size` bytes are held or the input ends. Returns false after
// a failed read.
bool read_at_least(screen_source& source, std::size_t size) {
    while (source.held < size) {
        std::int64_t got = read_more(source, source.capacity - source.held);
        if (got < 0) return false;
        if (got == 0) break;
    }
    return true;
}

// Takes the bytes delivered last time out of the buffer.
void drop_delivered(screen_source& source) {
    if (source.delivered == 0) return;
    std::memmove(source.buffer.get(), source.buffer.get() + source.delivered, source.held);
    source.delivered = 0;
}

// Delivers the first `size` bytes held, a whole number of cells.
bool deliver(screen_source& source, std::size_t size, const unsigned char*& cells,
             std::size_t& count) {
    source.delivered = size;
    source.held -= size;
    cells = source.buffer.get();
    count = size / 2;
    return true;
}

// Starts an XBin file, described already, whose first bytes are held (a
// pipe) or at its start (a regular file, read here).
int start_xbin(screen_source& source) {
    input_file& input = *source.input;
    if (input.regular && !platform::seek_to(input.file, 0)) {
        return fail(source, "cannot seek: " + platform::error_text());
    }
    const formats::xbin_header& header = *source.layout.xbin;
    // The palette and the font come before the cells; the largest font is
    // 32 x 512 bytes, which the buffer holds.
    if (!read_at_least(source, static_cast<std::size_t>(header.cells_offset))) {
        return STATUS_FAILED;
    }
    if (source.held < header.cells_offset) {
        // A pipe that ends in its palette or font is described again by
        // what it held, which says the part it ends in, as for a file.
        screen_layout ended;
        if (!input.regular && describe_pipe(input, source.buffer.get(), source.held, true,
                                            source.layout.width, ended) != STATUS_OK) {
            return failed(source);
        }
        return fail(source, "the XBin file ends before its cells");
    }
    if (header.has_palette()) {
        source.layout.palette =
            formats::xbin_palette_colours(source.buffer.get() + header.palette_offset);
    }
    source.delivered = static_cast<std::size_t>(header.cells_offset);
    source.held -= source.delivered;
    drop_delivered(source);
    source.xbin.emplace(header);
    source.cells = make_byte_buffer(LOAD_SIZE);
    if (!source.cells) return fail(source, "no memory for the cells");
    return STATUS_OK;
}

bool next_xbin_cells(screen_source& source, const unsigned char*& cells, std::size_t& count) {
    formats::xbin_decoder& decoder = *source.xbin;
    while (!decoder.complete()) {
        if (source.held == 0) {
            std::int64_t got = read_more(source, source.capacity);
            if (got < 0) return false;
            if (got == 0) {
                if (!decoder.finish()) fail(source, decoder.error());
                source.at_end = true;
                return false;
            }
        }
        formats::xbin_progress progress =
            decoder.decode(source.buffer.get(), source.held, source.cells.get(), LOAD_SIZE);
        source.delivered = progress.consumed;
        source.held -= progress.consumed;
        drop_delivered(source);
        if (decoder.failed()) {
            fail(source, decoder.error());
            return false;
        }
        if (progress.produced > 0) {
            cells = source.cells.get();
            count = progress.produced / 2;
            return true;
        }
    }
    // Whatever follows the last cell (a record) is not shown.
    source.at_end = true;
    return false;
}

// A pipe's last bytes may be a record: they are held back until its end.
// What is held past them is delivered before anything more is read, so a
// read always has room: one of 0 bytes would return 0, which is the end.
bool next_pipe_cells(screen_source& source, const unsigned char*& cells, std::size_t& count) {
    for (;;) {
        if (source.held > HOLD + 1) {
            return deliver(source, (source.held - HOLD) & ~std::size_t{1}, cells, count);
        }
        std::int64_t got = read_more(source, source.capacity - source.held);
        if (got < 0) return false;
        if (got == 0) {
            source.at_end = true;
            std::uint64_t before_held = source.read_so_far - source.held;
            formats::sauce_reading tail =
                formats::read_sauce(source.buffer.get(), source.held, source.read_so_far);
            if (tail.status == formats::sauce_status::corrupt) {
                fail(source, tail.error);
                return false;
            }
            std::uint64_t data =
                tail.status == formats::sauce_status::found ? tail.data_size : source.read_so_far;
            if (!whole_cells(source, data)) return false;
            std::size_t rest = static_cast<std::size_t>(data - before_held);
            if (rest == 0) return false;
            return deliver(source, rest, cells, count);
        }
    }
}

bool next_file_cells(screen_source& source, const unsigned char*& cells, std::size_t& count) {
    for (;;) {
        std::size_t want = static_cast<std::size_t>(
            std::min<std::uint64_t>(source.capacity - source.held, source.cells_left));
        std::int64_t got = want == 0 ? 0 : read_more(source, want);
        if (got < 0) return false;
        source.cells_left -= static_cast<std::uint64_t>(got);
        if (got == 0) {
            // The file ended early: it changed while it was read.
            source.at_end = true;
            whole_cells(source, source.read_so_far);
            if (source.held < 2) return false;
            return deliver(source, source.held & ~std::size_t{1}, cells, count);
        }
        if (source.held >= 2) return deliver(source, source.held & ~std::size_t{1}, cells, count);
    }
}

// Draws ANSI art, described already, on its canvas, whose cells next_cells
// then delivers at once.
int start_ansi(screen_source& source) {
    screen_layout& layout = source.layout;
    if (read_ansi_canvas(*source.input, layout.width, layout.ice, encoding::cp437, source.canvas) !=
        STATUS_OK) {
        return failed(source);
    }
    layout.width = source.canvas.width;
    layout.ice = source.canvas.ice;
    return STATUS_OK;
}

bool next_ansi_cells(screen_source& source, const unsigned char*& cells, std::size_t& count) {
    source.at_end = true;
    if (source.canvas.cells.empty()) return false;
    cells = source.canvas.cells.data();
    count = source.canvas.cells.size() / 2;
    return true;
}

}  // namespace

int start_screen_source(input_file& input, std::uint64_t width, screen_source& source,
                        format_choice from) {
    source = screen_source{};
    source.input = &input;
    // ANSI art is drawn whole, its record read first: a pipe chosen to be
    // ANSI art is spooled.
    if (from == screen_format::ansi && !input.regular && spool_input(input) != STATUS_OK) {
        return failed(source);
    }
    source.capacity = HOLD + LOAD_SIZE;
    source.buffer = make_byte_buffer(source.capacity);
    if (!source.buffer) return fail(source, "no memory for the input buffer");

    int status = STATUS_OK;
    if (input.regular) {
        formats::sauce_reading record;
        status = read_record(input, record);
        if (status == STATUS_OK) {
            status = describe_file(input, record, width, source.layout, from);
        }
    } else if (!read_at_least(source, formats::XBIN_HEADER_SIZE)) {
        return STATUS_FAILED;
    } else {
        bool ended = source.held < formats::XBIN_HEADER_SIZE;
        status = describe_pipe(input, source.buffer.get(), source.held, ended, width, source.layout,
                               from);
    }
    if (status != STATUS_OK) return failed(source);
    switch (source.layout.format) {
        case screen_format::image:
            // A screen image is read as it is: a regular file's cells up to its
            // record.
            if (input.regular) source.cells_left = *source.layout.data_size;
            return STATUS_OK;
        case screen_format::xbin:
            return start_xbin(source);
        case screen_format::ansi:
            return start_ansi(source);
    }
    return fail(source, "is of a format that is not read here");
}

int open_screen_run(const std::string& input_name, std::uint64_t width,
                    const std::string& output_name, input_file& input, screen_source& source,
                    output_file& output, format_choice from) {
    if (int status = open_input(input_name, input)) return status;
    int status = start_screen_source(input, width, source, from);
    if (status == STATUS_OK) status = open_output(output_name, input, output);
    if (status != STATUS_OK) platform::close_file(input.file);
    return status;
}

bool next_cells(screen_source& source, const unsigned char*& cells, std::size_t& count) {
    if (source.at_end) return false;
    drop_delivered(source);
    switch (source.layout.format) {
        case screen_format::image:
            if (source.input->regular) return next_file_cells(source, cells, count);
            return next_pipe_cells(source, cells, count);
        case screen_format::xbin:
            return next_xbin_cells(source, cells, count);
        case screen_format::ansi:
            return next_ansi_cells(source, cells, count);
    }
    return false;
}

}  // namespace txtcel::scrtool
