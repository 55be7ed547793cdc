// scrtool png: a screen of any format drawn as a PC draws it, by
// libansilove, and written as a PNG picture. Every cell is held in memory,
// and the library builds the whole picture there too: this is the one
// subcommand whose memory grows with its input. What is drawn is made here
// from the cells; the limits of a picture, its drawing and the drawing of
// several files at once are picture_limits, picture_drawing and
// drawing_ahead.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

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
#include "scrtool/screen_source.h"
#include "scrtool/status.h"
#include "scrtool/streams.h"
#include "scrtool/worker_pool.h"

namespace txtcel::scrtool {

const bool PNG_AVAILABLE = true;

namespace {

// The cells first held of a pipe, whose room doubles as they come.
constexpr std::uint64_t FIRST_CELLS = std::uint64_t{128} * 1024;

// FILE with its extension, if any, made .png; standard input gives standard
// output.
std::string default_output(const std::string& input) {
    if (input.empty() || input == STANDARD_STREAM) return STANDARD_STREAM;
    return input.substr(0, extension_dot(input)) + ".png";
}

// The cells of the input, gathered whole, with room for the blanks that
// fill out its last row.
struct held_cells {
    byte_buffer bytes;
    std::uint64_t count = 0;     // cells held
    std::uint64_t capacity = 0;  // cells there is room for
};

// Makes room for `cells` cells. Returns false when memory is short.
bool reserve(held_cells& held, std::uint64_t cells) {
    if (cells <= held.capacity) return true;
    byte_buffer bigger = make_byte_buffer(static_cast<std::size_t>(2 * cells));
    if (!bigger) return false;
    if (held.count > 0) std::memcpy(bigger.get(), held.bytes.get(), 2 * held.count);
    held.bytes = std::move(bigger);
    held.capacity = cells;
    return true;
}

// The picture of `cells` cells laid out as `layout` says: its width, its
// letters, and the height of its own font, else of `font`.
picture_shape shape_of(const screen_layout& layout, std::uint8_t font, std::uint64_t cells) {
    picture_shape shape;
    shape.width = layout.width;
    shape.rows = (cells + shape.width - 1) / shape.width;
    shape.letter_width = layout.letter_width;
    shape.cell_height = layout.font ? layout.font->height : cell_height_of(font);
    return shape;
}

// What a canvas may hold: the rows and cells of the largest picture of
// letters of `shape`.
canvas_limits canvas_limits_of(const picture_shape& shape) {
    canvas_limits limits;
    const std::uint64_t cell_pixels = std::uint64_t{shape.letter_width} * shape.cell_height;
    limits.most.rows = std::min(limits.most.rows, MAX_PICTURE_HEIGHT / shape.cell_height);
    limits.most.cells = std::min(limits.most.cells, MAX_PICTURE_PIXELS / cell_pixels);
    limits.holder = "a PNG picture in this font";
    return limits;
}

// The most bytes of cells a pipe may bring in `font`, refused before it is
// all read: the largest picture's cells, with a record after them. Fewer
// bytes than that, a few cells past the largest picture, are refused for
// the picture they make.
std::uint64_t most_bytes_in(std::uint8_t font) {
    const std::uint64_t most_cells =
        MAX_PICTURE_PIXELS / (std::uint64_t{NARROW_LETTER} * cell_height_of(font));
    return 2 * most_cells + formats::SAUCE_MAX_TAIL;
}

// Reads every cell of the source. A pipe whose cells take more than `most`
// bytes is refused, having said so, before it is all read.
int gather(screen_source& source, std::uint64_t most, held_cells& held) {
    if (source.layout.cells) {
        const std::uint64_t width = source.layout.width;
        const std::uint64_t rows = (*source.layout.cells + width - 1) / width;
        if (!reserve(held, std::max<std::uint64_t>(rows * width, 1))) {
            return source.fail_for_memory("no memory to draw " + std::to_string(rows) + " rows");
        }
    }
    const unsigned char* cells;
    std::size_t count;
    while (next_cells(source, cells, count)) {
        if (2 * (held.count + count) > most) {
            return source.fail("is more than " + std::to_string(most) +
                               " bytes, more than the cells of the largest picture take");
        }
        if (held.count + count > held.capacity &&
            !reserve(held, std::max(held.count + count, 2 * held.capacity + FIRST_CELLS))) {
            return source.fail_for_memory("no memory to hold the input, after " +
                                          std::to_string(2 * held.count) + " bytes");
        }
        std::memcpy(held.bytes.get() + 2 * held.count, cells, 2 * count);
        held.count += count;
    }
    return source.status;
}

// Makes an uncompressed XBin file of the cells, in the rows of `shape`,
// with the layout's palette and font, into `out`. Returns STATUS_OK, or
// STATUS_FAILED after saying why.
int make_xbin(const std::string& name, const screen_layout& layout, const picture_shape& shape,
              bool ice, held_cells& held, drawing& out) {
    if (shape.rows > formats::XBIN_MAX_ROWS) {
        complain_about(name, "at " + std::to_string(shape.width) + " cells a row it is " +
                                 std::to_string(shape.rows) + " rows, more than an XBin file's " +
                                 std::to_string(formats::XBIN_MAX_ROWS));
        return STATUS_FAILED;
    }
    auto head = formats::xbin_header_bytes(static_cast<std::uint16_t>(shape.width),
                                           static_cast<std::uint16_t>(shape.rows), ice, false);
    const xbin_extras kept = xbin_extras_of(layout);
    const std::vector<unsigned char>& extras = kept.bytes;
    head[formats::XBIN_FONT_HEIGHT_AT] = static_cast<unsigned char>(shape.cell_height);
    head[formats::XBIN_FLAGS_AT] =
        static_cast<unsigned char>(head[formats::XBIN_FLAGS_AT] | kept.flags);
    const std::size_t cells_size = static_cast<std::size_t>(2 * shape.rows * shape.width);
    out.size = head.size() + extras.size() + cells_size;
    out.image = make_byte_buffer(out.size);
    if (!out.image) {
        complain_about(name, "no memory to draw " + std::to_string(shape.rows) + " rows");
        out.memory_short = true;
        return STATUS_FAILED;
    }
    unsigned char* image = out.image.get();
    std::memcpy(image, head.data(), head.size());
    if (!extras.empty()) std::memcpy(image + head.size(), extras.data(), extras.size());
    std::memcpy(image + head.size() + extras.size(), held.bytes.get(), cells_size);
    out.xbin = true;
    return STATUS_OK;
}

// Makes what the library draws of the cells: a headerless image of whole
// rows, or an uncompressed XBin file where the layout has a palette or a
// font of its own to keep.
int make_drawing(const std::string& name, const screen_layout& layout, const png_options& options,
                 held_cells& held, drawing& out) {
    if (held.count == 0) {
        complain_about(name, "has no cells to draw");
        return STATUS_FAILED;
    }
    const picture_shape shape = shape_of(layout, out.font, held.count);
    if (int status = check_shape(name, shape, options.width != 0)) return status;
    const std::uint64_t whole = shape.rows * shape.width;
    if (!reserve(held, whole)) {
        complain_about(name, "no memory to draw " + std::to_string(shape.rows) + " rows");
        out.memory_short = true;
        return STATUS_FAILED;
    }
    unsigned char* cells = held.bytes.get();
    fill_out_row(cells, held.count, whole);
    // Without iCE colours bit 7 blinks, and a still picture shows the cell
    // as it is while lit. The library draws XBin cells with bit 7 always as
    // a bright background, and headerless ones with the background 8
    // (attribute 0x8n) as dark grey, so the bit is cleared before either is
    // drawn.
    const bool ice = options.ice || layout.ice;
    for (std::uint64_t cell = 0; cell < whole; ++cell) {
        cells[2 * cell + 1] = formats::still_attribute(cells[2 * cell + 1], ice);
    }
    out.width = shape.width;
    out.letter_width = static_cast<std::uint8_t>(shape.letter_width);
    out.pixels = shape.pixels();
    if (layout.palette || layout.font) {
        // The library draws an XBin file in letters 8 pixels wide only.
        if (shape.letter_width != NARROW_LETTER) {
            complain_about(name,
                           "warning: its letters are drawn 8 pixels wide, not 9: a picture that "
                           "keeps a palette or a font has letters of 8");
            picture_shape narrow = shape;
            narrow.letter_width = NARROW_LETTER;
            out.letter_width = NARROW_LETTER;
            out.pixels = narrow.pixels();
        }
        return make_xbin(name, layout, shape, ice, held, out);
    }
    out.image = std::move(held.bytes);
    out.size = static_cast<std::size_t>(2 * whole);
    return STATUS_OK;
}

// Where --font names none, draws the picture in the font the layout's
// record names, where the library has it; else in the VGA font, saying so
// (with `warn`) when the record names another. A format that is drawn in
// its own font, or else the VGA font, takes none from its record.
void take_record_font(const std::string& name, const screen_layout& layout,
                      const png_options& options, bool warn, drawing& picture) {
    if (!options.font.empty()) return;
    picture.font = ANSILOVE_FONT_CP437;
    if (layout.row->own_font) return;
    if (std::optional<std::uint8_t> font = record_font(layout.font_name)) {
        picture.font = *font;
    } else if (warn) {
        complain_about(name, "warning: its record's font, '" + printable_name(layout.font_name) +
                                 "', is not one the drawing library has: drawn in the VGA font");
    }
}

// Reads the input's cells and makes from them what the library draws. What
// cannot be drawn is refused before its cells are read: a file by its
// record, its header and its size, any input by its width, ANSI art as its
// canvas grows past the largest picture, and a pipe once it brings more
// than the largest picture's cells take.
int prepare(input_file& input, const png_options& options, drawing& picture) {
    source_request request;
    request.width = options.width;
    request.from = options.from;
    request.ice = options.ice;
    screen_source source;
    if (int status = describe_screen_source(input, request, source)) {
        picture.memory_short = source.memory_short;
        return status;
    }
    const screen_layout& layout = source.layout;
    if (layout.row->own_font && !options.font.empty()) {
        complain(std::string("--font: ") + layout.row->called +
                 " is drawn in its own font, or else the VGA font");
        return STATUS_USAGE;
    }
    take_record_font(input.name, layout, options, false, picture);
    const picture_shape known = shape_of(layout, picture.font, layout.cells.value_or(0));
    if (int status = check_shape(input.name, known, options.width != 0)) return status;
    source.request.limits = canvas_limits_of(known);
    held_cells held;
    int status = start_cells(source);
    if (status == STATUS_OK) status = gather(source, most_bytes_in(picture.font), held);
    if (status != STATUS_OK) {
        picture.memory_short = source.memory_short;
        return status;
    }
    // A pipe's record, at its end, says its width, its letters and its font.
    screen_layout whole;
    if (int status = whole_layout(source, whole)) return status;
    take_record_font(input.name, whole, options, true, picture);
    return make_drawing(input.name, whole, options, held, picture);
}

// Draws the file named `input_name` into the PNG file `output_name`.
int draw_one(const png_options& options, std::uint8_t font, const std::string& input_name,
             const std::string& output_name) {
    if (int status = check_output_kind(output_name, output_kind::bytes)) return status;
    drawing picture;
    picture.font = font;
    input_file input;
    int status = open_input(input_name, input);
    // The output is opened first, so that an output that is the input is
    // refused before anything is read.
    output_file output;
    if (status == STATUS_OK) status = open_output(output_name, input, output);
    if (status == STATUS_OK) {
        status = prepare(input, options, picture);
        if (status == STATUS_OK) status = draw(picture, input, output);
        status = finish_output(output, status);
    }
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
        return open_input(name, input);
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
