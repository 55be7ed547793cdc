// The one way a subcommand reads a screen: any input, of any format of the
// table (screen_formats.h), as whole cells, with its layout (its width,
// iCE colours, letters, palette and font). A SAUCE record is honoured and
// never shown as cells. Most formats are streamed; ANSI art is drawn whole
// on a canvas first.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "conversion/byte_buffer.h"
#include "formats/sauce.h"
#include "formats/xbin.h"
#include "scrtool/ansi_canvas.h"
#include "scrtool/screen_formats.h"
#include "scrtool/screen_layout.h"
#include "scrtool/streams.h"

namespace txtcel::scrtool {

// What a subcommand asks of the screen it reads.
struct source_request {
    std::uint64_t width = 0;  // -w; 0: as the input says, else DEFAULT_WIDTH
    format_choice from;       // --from; none: found from the input
    // For text drawn on a canvas: -i (bit 7 a bright background), the code
    // page of the text, and the most the canvas may hold.
    bool ice = false;
    encoding text_encoding = encoding::cp437;
    canvas_limits limits;
};

struct screen_source;

// A format's reader of cells, made by its row of the table.
class format_reader {
  public:
    virtual ~format_reader() = default;
    // Starts reading the cells of `source`, laid out already, and completes
    // its layout (a palette, a font, a canvas's width and cells). Returns
    // STATUS_OK, or STATUS_FAILED after saying why.
    virtual int start(screen_source& source) = 0;
    // Sets `cells` and `count` to the next whole cells (count > 0). Returns
    // false at the end, or after a failure, which source.status then tells.
    virtual bool next(screen_source& source, const unsigned char*& cells, std::size_t& count) = 0;
    // Delivers the cells again from the first: held cells as they are, a
    // regular file's read again from its start (a failure said, as for
    // start). Returns false for a pipe, which cannot be read again.
    virtual bool again(screen_source& source) = 0;
};

struct screen_source {
    // The bytes read, and cells decoded, at a time.
    static constexpr std::size_t LOAD_SIZE = std::size_t{256} * 1024;
    // What a pipe holds back: the most a record can take at the end of a
    // file.
    static constexpr std::size_t HOLD = formats::SAUCE_MAX_TAIL;

    input_file* input = nullptr;
    source_request request;
    screen_layout layout;
    std::unique_ptr<format_reader> reader;
    // A pipe's record, found only at its end: it keeps the record out of
    // the cells, and says what its layout would have been (whole_layout).
    formats::sauce_reading ending_record;
    // A pipe's first bytes, by which it was described.
    unsigned char head[formats::XBIN_HEADER_SIZE] = {};
    std::size_t head_size = 0;

    // The input's bytes, read a load at a time. Bytes at the buffer's start
    // that the last call delivered, to be dropped by the next, and bytes
    // after them still held back (a pipe's possible record, a cell cut by a
    // read).
    byte_buffer buffer;
    std::size_t capacity = 0;
    std::size_t delivered = 0;
    std::size_t held = 0;
    std::uint64_t read_so_far = 0;  // bytes read from the input
    bool at_end = false;
    int status = 0;             // STATUS_FAILED once something failed, having said what
    bool memory_short = false;  // and it failed for want of memory

    // For readers: ends the source as failed (saying `text` of the input
    // first); returns STATUS_FAILED.
    int failed();
    int fail(const std::string& text);
    int fail_for_memory(const std::string& text);
    // Reads up to `size` bytes after those held. Returns the bytes read, or
    // -1 after saying that the read failed.
    std::int64_t read_more(std::size_t size);
    // Reads until `size` bytes are held or the input ends. Returns false
    // after a failed read.
    bool read_at_least(std::size_t size);
    // Takes the bytes delivered last time out of the buffer.
    void drop_delivered();
    // Delivers the first `size` bytes held, a whole number of cells.
    bool deliver(std::size_t size, const unsigned char*& cells, std::size_t& count);
};

// --- Interface ---

// Describes the screen in `input` as `request` asks: its format (the one
// --from chose, else the one found) and its layout, read from its record,
// its first bytes and -w. A pipe is spooled first where its format says
// so. A screen image whose size is not a whole number of cells is refused,
// for a regular file at once. Returns STATUS_OK, or STATUS_FAILED after
// saying why.
int describe_screen_source(input_file& input, const source_request& request, screen_source& source);

// Starts reading the cells of a source that describe_screen_source has
// described: ANSI art is drawn on its canvas here, its warnings said once,
// and its layout's width, iCE colours and cells are then the canvas's.
// Returns STATUS_OK, or STATUS_FAILED after saying why.
int start_cells(screen_source& source);

// Both: describes the screen and starts reading its cells.
int start_screen_source(input_file& input, const source_request& request, screen_source& source);

// What show and text begin with: opens the input named `input_name`, starts
// reading its screen as `request` asks and opens the output named
// `output_name`. Returns STATUS_OK, or the failure's status after saying why
// (the input closes itself when it goes).
int open_screen_run(const std::string& input_name, const source_request& request,
                    const std::string& output_name, input_file& input, screen_source& source,
                    output_file& output);

// Sets `cells` and `count` to the next whole cells (count > 0). Returns
// false at the end, or after a failure, which source.status then tells.
bool next_cells(screen_source& source, const unsigned char*& cells, std::size_t& count);

// Writes the cells of the source to `out`, as a screen image's bytes, until
// they end or a write fails. Returns the bytes written.
std::uint64_t write_cells(screen_source& source, byte_writer& out);

// Reads the cells again from the first, for a subcommand that looks at them
// all before it writes: held cells (a canvas) are delivered again, a file
// is read again from its start, as laid out already. Returns STATUS_OK, or
// STATUS_FAILED after saying why (a pipe cannot be read again).
int read_again(screen_source& source);

// The layout of the whole input, for a subcommand that holds every cell
// before it lays them out: a pipe's, with the record found at its end.
// Returns STATUS_OK, or STATUS_FAILED after saying why.
int whole_layout(const screen_source& source, screen_layout& layout);

}  // namespace txtcel::scrtool
