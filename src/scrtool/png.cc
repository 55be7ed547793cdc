// scrtool png: a screen image or an XBin file drawn as a PC draws it, by
// libansilove, and written as a PNG picture. The whole input is held in
// memory, and the library builds the whole picture there too: this is the
// one subcommand whose memory grows with its input. What is drawn is made
// here from the input; the limits of a picture, its drawing and the drawing
// of several files at once are picture_limits, picture_drawing and
// drawing_ahead.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <utility>

#include "conversion/byte_buffer.h"
#include "conversion/constants.h"
#include "formats/sauce.h"
#include "formats/xbin.h"
#include "platform/scrtool_file.h"
#include "scrtool/ansi_canvas.h"
#include "scrtool/commands.h"
#include "scrtool/drawing_ahead.h"
#include "scrtool/many_files.h"
#include "scrtool/picture_drawing.h"
#include "scrtool/picture_limits.h"
#include "scrtool/screen_layout.h"
#include "scrtool/status.h"
#include "scrtool/streams.h"
#include "scrtool/worker_pool.h"

namespace txtcel::scrtool {

const bool PNG_AVAILABLE = true;

namespace {

// The most bytes a cell can take in an XBin file: a compressed run of one
// cell, its count byte and the cell.
constexpr std::uint64_t MOST_XBIN_CELL_BYTES = 3;
constexpr std::size_t FIRST_LOAD = std::size_t{256} * 1024;
// The part of an XBin file's cells decoded at a time when they are only
// being checked.
constexpr std::size_t CHECK_SIZE = std::size_t{256} * 1024;

// The bytes of the input, read whole.
struct held_bytes {
    byte_buffer bytes;
    std::size_t size = 0;
    std::size_t capacity = 0;
    bool memory_short = false;  // the reading failed for want of memory
};

// FILE with its extension, if any, made .png; standard input gives standard
// output.
std::string default_output(const std::string& input) {
    if (input.empty() || input == STANDARD_STREAM) return STANDARD_STREAM;
    return input.substr(0, extension_dot(input)) + ".png";
}

bool reserve(held_bytes& held, std::size_t capacity) {
    if (capacity <= held.capacity) return true;
    byte_buffer bigger = make_byte_buffer(capacity);
    if (!bigger) return false;
    if (held.size > 0) std::memcpy(bigger.get(), held.bytes.get(), held.size);
    held.bytes = std::move(bigger);
    held.capacity = capacity;
    return true;
}

// Reads the input on to its end, or until `until` bytes are held (a pipe's
// first bytes, which say what it is). No more than `most` bytes are taken:
// more is refused, having said so, before it is all read. A regular file is
// read into a buffer of its size, with a byte to spare to see its end; a
// pipe's buffer doubles as it fills.
int read_whole(input_file& input, held_bytes& held, std::uint64_t most,
               std::size_t until = SIZE_MAX) {
    std::size_t first = input.regular ? static_cast<std::size_t>(input.size) + 1 : FIRST_LOAD;
    if (!reserve(held, first)) {
        complain_about(input.name, "no memory to hold the input");
        held.memory_short = true;
        return STATUS_FAILED;
    }
    while (held.size < until) {
        if (held.size > most) {
            complain_about(input.name, "is more than " + std::to_string(most) +
                                           " bytes, more than the cells of the largest picture "
                                           "take");
            return STATUS_FAILED;
        }
        if (held.size == held.capacity && !reserve(held, 2 * held.capacity)) {
            complain_about(input.name, "no memory to hold the input, after " +
                                           std::to_string(held.size) + " bytes");
            held.memory_short = true;
            return STATUS_FAILED;
        }
        std::int64_t got = platform::read_load(input.file, held.bytes.get() + held.size,
                                               held.capacity - held.size);
        if (got < 0) {
            complain_about(input.name, "read failed: " + platform::error_text());
            return STATUS_FAILED;
        }
        if (got == 0) break;
        held.size += static_cast<std::size_t>(got);
    }
    return STATUS_OK;
}

// A headerless image's picture, as its layout says: -w, else a BinaryText
// record's width, else 80, with the record's letters; the font's height.
picture_shape plain_shape(const screen_layout& layout, std::uint8_t font, std::uint64_t cells) {
    picture_shape shape;
    shape.width = layout.width;
    shape.letter_width = layout.letter_width;
    shape.rows = (cells + shape.width - 1) / shape.width;
    shape.cell_height = cell_height_of(font);
    return shape;
}

// An XBin file's picture: -w, else its header's width; its own font's height.
picture_shape xbin_shape(const screen_layout& layout) {
    const formats::xbin_header& header = *layout.xbin;
    picture_shape shape;
    shape.width = layout.width;
    shape.rows = (header.cell_count() + shape.width - 1) / shape.width;
    shape.cell_height = header.has_font() ? header.font_height : VGA_CELL_HEIGHT;
    return shape;
}

// Refuses an XBin file that cannot be drawn, from its header alone. Sets
// `most` to the most bytes its cells can take, with a record after them.
int check_xbin_header(const input_file& input, const screen_layout& layout,
                      const png_options& options, std::uint64_t& most) {
    if (!options.font.empty()) {
        complain("--font: an XBin file is drawn in its own font, or else the VGA font");
        return STATUS_USAGE;
    }
    most = layout.xbin->cells_offset + MOST_XBIN_CELL_BYTES * layout.xbin->cell_count();
    return check_shape(input.name, xbin_shape(layout), options.width != 0);
}

// Refuses a regular file that cannot be drawn, from its size, its record
// and its header, before it is read, having described it in `layout`. ANSI
// art is only described: its size says nothing of its canvas.
int check_before_reading(input_file& input, const png_options& options, std::uint8_t font,
                         screen_layout& layout) {
    formats::sauce_reading tail;
    if (int status = read_record(input, tail)) return status;
    if (int status = describe_file(input, tail, options.width, layout, options.from)) {
        return status;
    }
    if (layout.format == screen_format::ansi) return STATUS_OK;
    std::uint64_t data = *layout.data_size;
    if (layout.format == screen_format::xbin) {
        std::uint64_t most = 0;
        if (int status = check_xbin_header(input, layout, options, most)) return status;
        if (data > most) {
            complain_about(input.name, std::to_string(data) +
                                           " bytes is more than an XBin file of " +
                                           std::to_string(layout.xbin->width) + " x " +
                                           std::to_string(layout.xbin->height) + " cells takes");
            return STATUS_FAILED;
        }
        return STATUS_OK;
    }
    // An empty image is refused with the cells, as for a pipe.
    if (data == 0) return STATUS_OK;
    return check_shape(input.name, plain_shape(layout, font, data / 2), options.width != 0);
}

// The most bytes a pipe may bring, from its first bytes: for an XBin file
// what its header's cells can take, else what the largest picture's cells
// take; either with a record after them.
int pipe_bound(const input_file& input, const held_bytes& held, const png_options& options,
               std::uint8_t font, std::uint64_t& most) {
    screen_layout layout;
    bool ended = held.size < formats::XBIN_HEADER_SIZE;
    if (int status = describe_pipe(input, held.bytes.get(), held.size, ended, options.width, layout,
                                   options.from)) {
        return status;
    }
    if (layout.format == screen_format::xbin) {
        if (int status = check_xbin_header(input, layout, options, most)) return status;
    } else {
        most = 2 * (MAX_PICTURE_PIXELS / (std::uint64_t{NARROW_LETTER} * cell_height_of(font)));
    }
    most += formats::SAUCE_MAX_TAIL;
    return STATUS_OK;
}

// Fills the cells from `from` to `to` with blanks in `attribute`, as the
// last row that is not full is filled out.
void fill_blanks(unsigned char* cells, std::uint64_t from, std::uint64_t to,
                 unsigned char attribute) {
    for (std::uint64_t cell = from; cell < to; ++cell) {
        cells[2 * cell] = BLANK_CHAR;
        cells[2 * cell + 1] = attribute;
    }
}

// Without iCE colours bit 7 blinks, and a still picture shows the cell as
// it is while lit: the background is bits 4 to 6 alone. The library draws
// XBin cells with bit 7 always as a bright background, and headerless ones
// with the background 8 (attribute 0x8n) as dark grey, so the bit is
// cleared before either is drawn.
void clear_blink(unsigned char* cells, std::uint64_t count) {
    for (std::uint64_t cell = 0; cell < count; ++cell) {
        cells[2 * cell + 1] = static_cast<unsigned char>(cells[2 * cell + 1] & ~HIGH_BIT);
    }
}

// A headerless screen image, whole cells: the cells before any SAUCE
// record, as its layout says, with -i or the record's iCE flag; the last
// row filled out.
int prepare_plain(const input_file& input, held_bytes& held, const screen_layout& layout,
                  const png_options& options, drawing& out) {
    std::uint64_t size = *layout.data_size;
    if (size == 0) {
        complain_about(input.name, "has no cells to draw");
        return STATUS_FAILED;
    }
    std::uint64_t cells = size / 2;
    bool ice = options.ice || layout.ice;
    picture_shape shape = plain_shape(layout, out.font, cells);
    if (int status = check_shape(input.name, shape, options.width != 0)) return status;
    out.width = shape.width;
    out.letter_width = static_cast<std::uint8_t>(shape.letter_width);
    std::uint64_t rows = shape.rows;
    out.pixels = shape.pixels();

    std::uint64_t whole = rows * out.width;
    if (!reserve(held, static_cast<std::size_t>(2 * whole))) {
        complain_about(input.name, "no memory to draw " + std::to_string(rows) + " rows");
        out.memory_short = true;
        return STATUS_FAILED;
    }
    unsigned char* bytes = held.bytes.get();
    fill_blanks(bytes, cells, whole, bytes[2 * cells - 1]);
    if (!ice) clear_blink(bytes, whole);
    out.image = std::move(held.bytes);
    out.size = static_cast<std::size_t>(2 * whole);
    held = held_bytes{};
    return STATUS_OK;
}

// ANSI art, described already: drawn on its canvas, at its layout's width
// with its iCE colours (-i, the record's or ESC[?33h) and its letters, and
// then drawn as a screen image of whole rows.
int prepare_ansi(input_file& input, screen_layout& layout, const png_options& options,
                 drawing& out) {
    picture_shape first;
    first.width = layout.width;
    if (int status = check_shape(input.name, first, options.width != 0)) return status;
    // The canvas is held to the rows and cells of the largest picture in
    // the font, the record's height first: it never grows past what can be
    // drawn.
    const std::uint64_t cell_pixels = std::uint64_t{layout.letter_width} * cell_height_of(out.font);
    canvas_limits limits;
    limits.most.rows = std::min(limits.most.rows, MAX_PICTURE_HEIGHT / cell_height_of(out.font));
    limits.most.cells = std::min(limits.most.cells, MAX_PICTURE_PIXELS / cell_pixels);
    limits.holder = "a PNG picture in this font";
    ansi_canvas canvas;
    if (int status = read_ansi_canvas(input, layout.width, options.ice || layout.ice,
                                      encoding::cp437, canvas, limits)) {
        out.memory_short = canvas.short_of_memory;
        return status;
    }
    layout.width = canvas.width;
    layout.ice = canvas.ice;
    layout.data_size = canvas.cells.size();
    held_bytes held;
    if (!reserve(held, std::max<std::size_t>(canvas.cells.size(), 1))) {
        complain_about(input.name, "no memory to hold the canvas");
        out.memory_short = true;
        return STATUS_FAILED;
    }
    if (!canvas.cells.empty())
        std::memcpy(held.bytes.get(), canvas.cells.data(), canvas.cells.size());
    held.size = canvas.cells.size();
    return prepare_plain(input, held, layout, options, out);
}

// Decodes the cells of an XBin file without keeping them. Returns an empty
// string when every cell is there, or what is wrong, with `memory_short`
// set when it is memory.
std::string check_xbin_cells(const formats::xbin_header& header, const unsigned char* data,
                             std::size_t size, bool& memory_short) {
    byte_buffer scratch = make_byte_buffer(CHECK_SIZE);
    if (!scratch) {
        memory_short = true;
        return "no memory to read the cells";
    }
    formats::xbin_decoder decoder(header);
    while (!decoder.complete() && !decoder.failed()) {
        formats::xbin_progress progress = decoder.decode(data, size, scratch.get(), CHECK_SIZE);
        data += progress.consumed;
        size -= progress.consumed;
        if (progress.consumed == 0 && progress.produced == 0) break;
    }
    if (!decoder.finish()) return decoder.error();
    return {};
}

// An XBin file becomes an uncompressed one with the same palette and font:
// the library's own decoder never sees data that has not been checked. With
// -w the cells are laid out at that width, the last row filled out. A file
// without a font is drawn in the VGA font, 16 pixels a row, whatever height
// its header gives.
int prepare_xbin(const input_file& input, const held_bytes& held, const screen_layout& layout,
                 const png_options& options, drawing& out) {
    const std::uint64_t xbin_size = *layout.data_size;
    const formats::xbin_header& header = *layout.xbin;
    const unsigned char* data = held.bytes.get();
    std::uint64_t most = 0;
    if (int status = check_xbin_header(input, layout, options, most)) return status;
    picture_shape shape = xbin_shape(layout);
    out.xbin = true;
    out.width = shape.width;
    std::uint64_t cells = header.cell_count();
    std::uint64_t rows = shape.rows;
    unsigned cell_height = shape.cell_height;
    if (rows > formats::XBIN_MAX_ROWS) {
        complain_about(input.name, "at " + std::to_string(out.width) + " cells a row it is " +
                                       std::to_string(rows) + " rows, more than an XBin file's " +
                                       std::to_string(formats::XBIN_MAX_ROWS));
        return STATUS_FAILED;
    }
    const unsigned char* cells_data = data + header.cells_offset;
    std::size_t cells_size = static_cast<std::size_t>(xbin_size - header.cells_offset);
    std::string error = check_xbin_cells(header, cells_data, cells_size, out.memory_short);
    if (!error.empty()) {
        complain_about(input.name, error);
        return STATUS_FAILED;
    }

    out.pixels = shape.pixels();
    std::uint64_t whole = rows * out.width;
    std::uint64_t extras = header.palette_size + header.font_size;
    out.size = static_cast<std::size_t>(formats::XBIN_HEADER_SIZE + extras + 2 * whole);
    out.image = make_byte_buffer(out.size);
    if (!out.image) {
        complain_about(input.name, "no memory to draw " + std::to_string(rows) + " rows");
        out.memory_short = true;
        return STATUS_FAILED;
    }
    bool ice = options.ice || layout.ice;
    auto head = formats::xbin_header_bytes(static_cast<std::uint16_t>(out.width),
                                           static_cast<std::uint16_t>(rows), ice, false);
    std::uint8_t kept = header.flags & (formats::XBIN_FLAG_PALETTE | formats::XBIN_FLAG_FONT);
    if (header.has_font()) kept |= header.flags & formats::XBIN_FLAG_512_CHARACTERS;
    head[formats::XBIN_FONT_HEIGHT_AT] = static_cast<unsigned char>(cell_height);
    head[formats::XBIN_FLAGS_AT] = static_cast<unsigned char>(head[formats::XBIN_FLAGS_AT] | kept);
    unsigned char* image = out.image.get();
    std::memcpy(image, head.data(), head.size());
    // The palette and the font lie together, right after the header.
    std::memcpy(image + head.size(), data + formats::XBIN_HEADER_SIZE,
                static_cast<std::size_t>(extras));
    unsigned char* image_cells = image + head.size() + extras;
    formats::xbin_decoder decoder(header);
    decoder.decode(cells_data, cells_size, image_cells, static_cast<std::size_t>(2 * cells));
    fill_blanks(image_cells, cells, whole, image_cells[2 * cells - 1]);
    if (!ice) clear_blink(image_cells, whole);
    return STATUS_OK;
}

// Reads the input whole and makes from it what the library draws. What
// cannot be drawn is refused before the input is read: a regular file by
// its size, record and header, a pipe by its first bytes and the most they
// allow.
int prepare(input_file& input, const png_options& options, drawing& picture) {
    held_bytes held;
    std::uint64_t most = 0;
    if (input.regular) {
        screen_layout layout;
        if (int status = check_before_reading(input, options, picture.font, layout)) {
            return status;
        }
        if (layout.format == screen_format::ansi) {
            return prepare_ansi(input, layout, options, picture);
        }
        most = UINT64_MAX;  // its size is known: the check was made by it
    } else {
        if (int status = read_whole(input, held, SIZE_MAX, formats::XBIN_HEADER_SIZE)) {
            picture.memory_short = held.memory_short;
            return status;
        }
        if (int status = pipe_bound(input, held, options, picture.font, most)) return status;
    }
    if (int status = read_whole(input, held, most)) {
        picture.memory_short = held.memory_short;
        return status;
    }
    // What was read is described again: a pipe's record is at its end, and
    // a regular file may have changed since it was checked.
    screen_layout layout;
    if (int status = describe_held(input, held.bytes.get(), held.size, options.width, layout,
                                   options.from)) {
        return status;
    }
    if (layout.format == screen_format::xbin) {
        return prepare_xbin(input, held, layout, options, picture);
    }
    return prepare_plain(input, held, layout, options, picture);
}

// Opens the input named `name` as png reads it: ANSI art is drawn from its
// start after its record is read from its end, so a pipe chosen to be ANSI
// art is spooled.
int open_png_input(const png_options& options, const std::string& name, input_file& input) {
    if (int status = open_input(name, input)) return status;
    if (options.from == screen_format::ansi) return spool_input(input);
    return STATUS_OK;
}

// Draws the file named `input_name` into the PNG file `output_name`.
int draw_one(const png_options& options, std::uint8_t font, const std::string& input_name,
             const std::string& output_name) {
    if (int status = check_output_kind(output_name, output_kind::bytes)) return status;
    drawing picture;
    picture.font = font;
    input_file input;
    int status = open_png_input(options, input_name, input);
    // The output is opened first, so that an output that is the input is
    // refused before anything is read.
    output_file output;
    if (status == STATUS_OK) status = open_output(output_name, input, output);
    if (status == STATUS_OK) {
        status = prepare(input, options, picture);
        if (status == STATUS_OK) status = draw(picture, input, output);
        status = finish_output(output, status);
    }
    platform::close_file(input.file);
    return status;
}

// One file's picture among several drawn at once.
class png_work final : public drawing_work {
  public:
    png_work(const png_options& options, std::uint8_t font) : options_(options) {
        picture_.font = font;
    }
    ~png_work() override { discard(result_); }
    png_work(const png_work&) = delete;
    png_work& operator=(const png_work&) = delete;

    int open(const std::string& name, input_file& input) override {
        return open_png_input(options_, name, input);
    }
    step_result prepare(input_file& input) override {
        int status = scrtool::prepare(input, options_, picture_);
        return {status, picture_.memory_short};
    }
    std::uint64_t pixels() const override { return picture_.pixels; }
    void run() override { render(picture_, result_); }
    step_result write(const input_file& input, output_file& output) override {
        int status = deliver(result_, input, output);
        return {status, result_.memory_short};
    }
    void release() override {
        discard(result_);
        picture_ = drawing{};
    }

  private:
    const png_options& options_;
    drawing picture_;
    rendered result_;
};

// png's pictures, as drawing_ahead draws several at once.
class png_kind final : public drawing_kind {
  public:
    png_kind(const png_options& options, std::uint8_t font) : options_(options), font_(font) {}

    std::unique_ptr<drawing_work> new_work() override {
        return std::make_unique<png_work>(options_, font_);
    }
    int run_alone(const std::string& input, const std::string& output) override {
        return draw_one(options_, font_, input, output);
    }

  private:
    const png_options& options_;
    std::uint8_t font_;
};

}  // namespace

int run_png(const png_options& options) {
    std::uint8_t font = 0;
    if (int status = choose_font(options.font, font)) return status;
    // Loaded before any input or thread takes memory or descriptors, so
    // that every file, one or several, is drawn with what is left.
    load_drawing_library();
    if (options.inputs.size() <= 1) {
        const std::string input = options.inputs.empty() ? "" : options.inputs.front();
        return draw_one(options, font, input,
                        options.output.empty() ? default_output(input) : options.output);
    }
    // With two cores or more the pictures are drawn on them, several at
    // once; where threads cannot be had, one at a time.
    unsigned threads = options.output.empty() ? drawing_threads(options.inputs.size()) : 1;
    if (threads > 1) {
        worker_pool pool(threads);
        if (pool.size() > 1) {
            png_kind kind(options, font);
            drawing_ahead run(kind, pool);
            return run_each_beside(options.inputs, options.output, default_output, run);
        }
    }
    return run_each_beside(options.inputs, options.output, default_output,
                           [&options, font](const std::string& input, const std::string& output) {
                               return draw_one(options, font, input, output);
                           });
}

}  // namespace txtcel::scrtool
