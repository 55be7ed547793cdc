/*
 * Takes an input from its description to its cells. describe_screen_source fills the layout,
 * start_cells then makes the format's reader, and next_cells asks that reader for cells until
 * there are no more; the calls must come in that order. They share the screen_source, whose buffer
 * keeps undelivered bytes from one call to the next. A failure is said where it is found and then
 * kept in status, so that callers only pass it on.
 */
#include "scrtool/screen_source.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "platform/scrtool_file.h"
#include "scrtool/status.h"

namespace txtcel::scrtool {
namespace {

// The first bytes of a pipe that say what it is: an XBin header, the
// longest start a format is known by.
constexpr std::size_t PIPE_HEAD = formats::XBIN_HEADER_SIZE;

// Describes a regular file, reading its record first.
int describe_regular(screen_source& source) {
    formats::sauce_reading record;
    if (int status = read_record(*source.input, record)) return status;
    return describe_file(*source.input, record, source.request.width, source.layout,
                         source.request.from);
}

}  // namespace

int screen_source::failed() {
    status = STATUS_FAILED;
    // Makes next_cells return false without asking the reader again, so only status tells a
    // failure from the end.
    at_end = true;
    return STATUS_FAILED;
}

int screen_source::fail(const std::string& text) {
    complain_about(input->name, text);
    return failed();
}

int screen_source::fail_for_memory(const std::string& text) {
    memory_short = true;
    return fail(text);
}

std::int64_t screen_source::read_more(std::size_t size) {
    // Writes after the held bytes as counted from the buffer's start, so drop_delivered must have
    // run: with 10 bytes held and 6 delivered, held is 4, but those 4 still lie at offset 6.
    std::int64_t got = platform::read_load(input->file, buffer.get() + held, size);
    if (got < 0) {
        fail("read failed: " + platform::error_text());
        return -1;
    }
    held += static_cast<std::size_t>(got);
    read_so_far += static_cast<std::uint64_t>(got);
    return got;
}

bool screen_source::read_at_least(std::size_t size) {
    while (held < size) {
        std::int64_t got = read_more(capacity - held);
        if (got < 0) return false;
        // A short read is not the end; only 0 bytes are. The result is then true with fewer than
        // `size` bytes held, so the caller must look at held.
        if (got == 0) break;
    }
    return true;
}

void screen_source::drop_delivered() {
    if (delivered == 0) return;
    // held already leaves out the delivered bytes. The two ranges may overlap, hence memmove.
    std::memmove(buffer.get(), buffer.get() + delivered, held);
    delivered = 0;
}

bool screen_source::deliver(std::size_t size, const unsigned char*& cells, std::size_t& count) {
    delivered = size;
    held -= size;
    // Not a copy: the cells last only until the next next_cells call, which moves the held bytes
    // over them.
    cells = buffer.get();
    count = size / 2;
    return true;
}

int describe_screen_source(input_file& input, const source_request& request,
                           screen_source& source) {
    source = screen_source{};
    source.input = &input;
    source.request = request;
    // A format that is read from its end first, or drawn whole, is read
    // from a spooled pipe, as a file.
    if (request.from && format_row_of(*request.from).spooled && spool_input(input) != STATUS_OK) {
        return source.failed();
    }
    // Leaves room for a full load beside the bytes a pipe holds back.
    source.capacity = screen_source::HOLD + screen_source::LOAD_SIZE;
    source.buffer = make_byte_buffer(source.capacity);
    if (!source.buffer) return source.fail_for_memory("no memory for the input buffer");
    if (input.regular) {
        if (describe_regular(source) != STATUS_OK) return source.failed();
        return STATUS_OK;
    }
    if (!source.read_at_least(PIPE_HEAD)) return STATUS_FAILED;
    const bool ended = source.held < PIPE_HEAD;
    source.head_size = std::min(source.held, sizeof source.head);
    // Kept apart because the buffer is reused as cells are read, and whole_layout lays out again
    // from these bytes.
    std::memcpy(source.head, source.buffer.get(), source.head_size);
    if (describe_pipe(input, source.buffer.get(), source.held, ended, request.width, source.layout,
                      request.from) != STATUS_OK) {
        return source.failed();
    }
    if (!source.layout.row->spooled) return STATUS_OK;
    // Found by its first bytes or its name to be a format read as a file:
    // what was read of the pipe goes into the spool file first.
    if (spool_input(input, source.buffer.get(), source.held) != STATUS_OK) return source.failed();
    // The spool file now holds these bytes, so keeping them here as well would count them twice.
    source.held = 0;
    source.read_so_far = 0;
    if (describe_regular(source) != STATUS_OK) return source.failed();
    return STATUS_OK;
}

int start_cells(screen_source& source) {
    source.reader = source.layout.row->reader();
    if (source.reader->start(source) != STATUS_OK) return source.failed();
    return STATUS_OK;
}

int start_screen_source(input_file& input, const source_request& request, screen_source& source) {
    if (int status = describe_screen_source(input, request, source)) return status;
    return start_cells(source);
}

int open_screen_run(const std::string& input_name, const source_request& request,
                    const std::string& output_name, input_file& input, screen_source& source,
                    output_file& output) {
    if (int status = open_input(input_name, input)) return status;
    int status = start_screen_source(input, request, source);
    // Opened last, so that a screen that cannot be read leaves the output unopened.
    if (status == STATUS_OK) status = open_output(output_name, input, output);
    return status;
}

bool next_cells(screen_source& source, const unsigned char*& cells, std::size_t& count) {
    if (source.at_end) return false;
    source.drop_delivered();
    return source.reader->next(source, cells, count);
}

std::uint64_t write_cells(screen_source& source, byte_writer& out) {
    std::uint64_t bytes = 0;
    const unsigned char* cells;
    std::size_t count;
    // The writer is asked first, so no more input is read after a failed write. Bytes of a failed
    // put are still counted, so the count alone does not show a failure.
    while (!out.failed() && next_cells(source, cells, count)) {
        out.put(cells, 2 * count);
        bytes += 2 * count;
    }
    return bytes;
}

int read_again(screen_source& source) {
    if (source.status != STATUS_OK) return STATUS_FAILED;
    if (!source.reader->again(source)) {
        return source.fail("cannot be read again: it is not a regular file");
    }
    if (source.status != STATUS_OK) return STATUS_FAILED;
    // Without this next_cells would go on returning false after a first pass that reached the end.
    source.at_end = false;
    return STATUS_OK;
}

int whole_layout(const screen_source& source, screen_layout& layout) {
    layout = source.layout;
    if (source.input->regular || source.ending_record.status != formats::sauce_status::found) {
        return STATUS_OK;
    }
    // Laid out again from its first bytes, as a file of its size with its
    // record; what its reader found past them (a palette, a font) is kept.
    layout = screen_layout{};
    layout.row = source.layout.row;
    layout.record = source.ending_record;
    layout.data_size = source.ending_record.data_size;
    // With the size now known, binary text gets the width its record says, or 80 where the size
    // calls for it, and its whole cells are checked.
    const layout_start start{source.input->name, source.head, source.head_size, *layout.data_size,
                             source.request.width};
    if (int status = layout.row->lay_out(start, layout)) return status;
    // For an XBin file lay_out finds no palette here, as source.head ends with the header, and
    // gives a font without bitmaps.
    layout.palette = source.layout.palette;
    layout.font = source.layout.font;
    return STATUS_OK;
}

}  // namespace txtcel::scrtool
