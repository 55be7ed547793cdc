// scrtool png: a screen of any format drawn as a PC draws it, by
// libansilove, and written as a PNG picture. Every cell is held in
// memory, and the library builds the whole picture there too: this is the
// one subcommand whose memory grows with its input.
#include <ansilove.h>
#include <malloc.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <deque>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "conversion/byte_buffer.h"
#include "conversion/constants.h"
#include "formats/sauce.h"
#include "formats/xbin.h"
#include "platform/scrtool_file.h"
#include "scrtool/ansi_canvas.h"
#include "scrtool/commands.h"
#include "scrtool/drawing_library.h"
#include "scrtool/many_files.h"
#include "scrtool/screen_layout.h"
#include "scrtool/screen_source.h"
#include "scrtool/status.h"
#include "scrtool/streams.h"
#include "scrtool/worker_pool.h"

namespace txtcel::scrtool {

const bool PNG_AVAILABLE = true;

namespace {

// libpng reads no picture taller than a million pixels, so none is made:
// 62,500 rows of the 16-pixel VGA font.
constexpr std::uint64_t MAX_PICTURE_HEIGHT = 1000000;
// The library builds the whole picture in memory, so its area is bounded:
// 640 million pixels, some 700 MB, as many as the tallest picture of 80
// columns of 8-pixel letters.
constexpr std::uint64_t MAX_PICTURE_PIXELS = 640000000;
constexpr unsigned VGA_CELL_HEIGHT = 16;
constexpr unsigned HALF_CELL_HEIGHT = 8;  // the 80x50 font's
// The library draws no row of more than 4096 cells, headerless or XBin
// ("Value out of allowed range"), whatever the width of its letters.
constexpr std::uint64_t MAX_PICTURE_WIDTH = 4096;
// The cells first held of a pipe, whose room doubles as they come.
constexpr std::uint64_t FIRST_CELLS = std::uint64_t{128} * 1024;
// The most threads that draw the pictures of several files at once.
constexpr unsigned MOST_THREADS = 8;
// The most pixels of a picture drawn while others are: a larger one is
// drawn with no other, so that the pictures drawn at once, each held whole
// by the library with its PNG encoding, take some tens of MB each at most.
// A file of 80 columns and 1,500 rows of the VGA font has 15 million.
constexpr std::uint64_t MOST_SHARED_PIXELS = 16000000;

struct font_choice {
    const char* name;
    std::uint8_t font;
};

// The library's fonts by the names its own command line gives them.
const font_choice FONTS[] = {
    {"80x25", ANSILOVE_FONT_CP437},
    {"80x50", ANSILOVE_FONT_CP437_80x50},
    {"cp737", ANSILOVE_FONT_CP737},
    {"cp775", ANSILOVE_FONT_CP775},
    {"cp850", ANSILOVE_FONT_CP850},
    {"cp852", ANSILOVE_FONT_CP852},
    {"cp855", ANSILOVE_FONT_CP855},
    {"cp857", ANSILOVE_FONT_CP857},
    {"cp860", ANSILOVE_FONT_CP860},
    {"cp861", ANSILOVE_FONT_CP861},
    {"cp862", ANSILOVE_FONT_CP862},
    {"cp863", ANSILOVE_FONT_CP863},
    {"cp865", ANSILOVE_FONT_CP865},
    {"cp866", ANSILOVE_FONT_CP866},
    {"cp869", ANSILOVE_FONT_CP869},
    {"terminus", ANSILOVE_FONT_TERMINUS},
    {"amiga", ANSILOVE_FONT_TOPAZ},
    {"microknight", ANSILOVE_FONT_MICROKNIGHT},
    {"microknight+", ANSILOVE_FONT_MICROKNIGHT_PLUS},
    {"mosoul", ANSILOVE_FONT_MOSOUL},
    {"pot-noodle", ANSILOVE_FONT_POT_NOODLE},
    {"topaz", ANSILOVE_FONT_TOPAZ},
    {"topaz+", ANSILOVE_FONT_TOPAZ_PLUS},
    {"topaz500", ANSILOVE_FONT_TOPAZ500},
    {"topaz500+", ANSILOVE_FONT_TOPAZ500_PLUS},
};

// What the library is given: a headerless image of whole rows, or an
// uncompressed XBin file whose every cell has been checked, and how to
// draw it.
struct drawing {
    byte_buffer image;
    std::size_t size = 0;
    bool xbin = false;
    std::uint64_t width = DEFAULT_WIDTH;
    std::uint8_t font = ANSILOVE_FONT_CP437;
    // WIDE_LETTER draws the ninth column of the line-drawing characters.
    std::uint8_t letter_width = NARROW_LETTER;
    std::uint64_t pixels = 0;
};

std::string font_names() {
    std::string names;
    for (const font_choice& choice : FONTS) {
        names += names.empty() ? "" : ", ";
        names += choice.name;
    }
    return names;
}

// FILE with its extension, if any, made .png; standard input gives standard
// output.
std::string default_output(const std::string& input) {
    if (input.empty() || input == STANDARD_STREAM) return STANDARD_STREAM;
    return input.substr(0, extension_dot(input)) + ".png";
}

// What a picture is made of: rows of cells, each cell letter_width by
// cell_height pixels.
struct picture_shape {
    std::uint64_t width = DEFAULT_WIDTH;
    std::uint64_t rows = 0;
    unsigned letter_width = NARROW_LETTER;
    unsigned cell_height = VGA_CELL_HEIGHT;

    std::uint64_t pixels() const { return width * letter_width * rows * cell_height; }
};

// The height of a cell in one of the library's fonts.
unsigned cell_height_of(std::uint8_t font) {
    return font == ANSILOVE_FONT_CP437_80x50 ? HALF_CELL_HEIGHT : VGA_CELL_HEIGHT;
}

// Refuses a picture the library cannot draw (too wide), libpng could not
// read back (too tall) or too large to be built in memory. A width given
// by -w is a usage error; one the file gives is the file's failure.
int check_shape(const std::string& name, const picture_shape& shape, bool width_given) {
    if (shape.width > MAX_PICTURE_WIDTH) {
        std::string most = "at most " + std::to_string(MAX_PICTURE_WIDTH) + " cells a row";
        if (width_given) {
            complain("-w: a picture is drawn " + most);
            return STATUS_USAGE;
        }
        complain_about(name, "is " + std::to_string(shape.width) +
                                 " cells a row, wider than a picture is drawn: " + most);
        return STATUS_FAILED;
    }
    std::uint64_t most = MAX_PICTURE_HEIGHT / shape.cell_height;
    if (shape.rows > most) {
        complain_about(name, std::to_string(shape.rows) +
                                 " rows is more than a PNG picture holds: at most " +
                                 std::to_string(most) + " rows of " +
                                 std::to_string(shape.cell_height) + " pixels");
        return STATUS_FAILED;
    }
    std::uint64_t pixels = shape.pixels();
    if (pixels > MAX_PICTURE_PIXELS) {
        complain_about(name, std::to_string(shape.width) + " x " + std::to_string(shape.rows) +
                                 " cells is " + std::to_string(pixels) +
                                 " pixels, more than a picture is drawn with: at most " +
                                 std::to_string(MAX_PICTURE_PIXELS));
        return STATUS_FAILED;
    }
    return STATUS_OK;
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

// The most bytes a pipe may bring before it is refused, from its first
// bytes: what its format's cells can take in the largest picture, with a
// record after them.
std::uint64_t pipe_bound(const screen_layout& layout, std::uint8_t font) {
    const std::uint64_t most_cells =
        MAX_PICTURE_PIXELS / (std::uint64_t{NARROW_LETTER} * cell_height_of(font));
    const std::uint64_t most = layout.row->most_bytes(layout, most_cells);
    return most <= UINT64_MAX - formats::SAUCE_MAX_TAIL ? most + formats::SAUCE_MAX_TAIL
                                                        : UINT64_MAX;
}

// Reads every cell of the source. A pipe that brings more than `most`
// bytes is refused, having said so, before it is all read.
int gather(screen_source& source, std::uint64_t most, held_cells& held) {
    const std::string& name = source.input->name;
    if (source.layout.cells) {
        const std::uint64_t width = source.layout.width;
        const std::uint64_t rows = (*source.layout.cells + width - 1) / width;
        if (!reserve(held, std::max<std::uint64_t>(rows * width, 1))) {
            complain_about(name, "no memory to draw " + std::to_string(rows) + " rows");
            return STATUS_FAILED;
        }
    }
    const unsigned char* cells;
    std::size_t count;
    while (next_cells(source, cells, count)) {
        if (!source.input->regular && source.read_so_far > most) {
            complain_about(name, "is more than " + std::to_string(most) +
                                     " bytes, more than the cells of the largest picture take");
            return STATUS_FAILED;
        }
        if (held.count + count > held.capacity &&
            !reserve(held, std::max(held.count + count, 2 * held.capacity + FIRST_CELLS))) {
            complain_about(name, "no memory to hold the input, after " +
                                     std::to_string(2 * held.count) + " bytes");
            return STATUS_FAILED;
        }
        std::memcpy(held.bytes.get() + 2 * held.count, cells, 2 * count);
        held.count += count;
    }
    return source.status;
}

// The 6 bits a channel of `colour` has in an XBin palette.
unsigned char six_bits(int channel) {
    return static_cast<unsigned char>((channel * 63 + 254) / 255);
}

// Makes an uncompressed XBin file of `rows` rows of the cells, with the
// layout's palette and font, into `out`. Returns STATUS_OK, or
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
    std::vector<unsigned char> extras;
    std::uint8_t flags = 0;
    if (layout.palette) {
        flags |= formats::XBIN_FLAG_PALETTE;
        for (const formats::rgb& colour : *layout.palette) {
            extras.insert(extras.end(),
                          {six_bits(colour.red), six_bits(colour.green), six_bits(colour.blue)});
        }
    }
    if (layout.font) {
        flags |= formats::XBIN_FLAG_FONT;
        if (layout.font->characters == 512) flags |= formats::XBIN_FLAG_512_CHARACTERS;
        extras.insert(extras.end(), layout.font->bitmaps.begin(), layout.font->bitmaps.end());
    }
    head[formats::XBIN_FONT_HEIGHT_AT] = static_cast<unsigned char>(shape.cell_height);
    head[formats::XBIN_FLAGS_AT] = static_cast<unsigned char>(head[formats::XBIN_FLAGS_AT] | flags);
    const std::size_t cells_size = static_cast<std::size_t>(2 * shape.rows * shape.width);
    out.size = head.size() + extras.size() + cells_size;
    out.image = make_byte_buffer(out.size);
    if (!out.image) {
        complain_about(name, "no memory to draw " + std::to_string(shape.rows) + " rows");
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
    if (layout.palette || layout.font) return make_xbin(name, layout, shape, ice, held, out);
    out.image = std::move(held.bytes);
    out.size = static_cast<std::size_t>(2 * whole);
    return STATUS_OK;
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
    if (int status = describe_screen_source(input, request, source)) return status;
    const screen_layout& layout = source.layout;
    if (layout.row->own_font && !options.font.empty()) {
        complain(std::string("--font: ") + layout.row->called +
                 " is drawn in its own font, or else the VGA font");
        return STATUS_USAGE;
    }
    const picture_shape known = shape_of(layout, picture.font, layout.cells.value_or(0));
    if (int status = check_shape(input.name, known, options.width != 0)) return status;
    source.request.limits = canvas_limits_of(known);
    if (int status = start_cells(source)) return status;
    held_cells held;
    if (int status = gather(source, pipe_bound(layout, picture.font), held)) return status;
    // A pipe's record, at its end, says its width and its letters.
    screen_layout whole;
    if (int status = whole_layout(source, whole)) return status;
    return make_drawing(input.name, whole, options, held, picture);
}

// A picture the library drew, or its failure.
struct rendered {
    ansilove_ctx context{};
    bool begun = false;  // ansilove_init succeeded: ansilove_clean is owed
    int drawn = -1;      // the drawing's result, 0 when it was drawn
    library_chatter chatter;
};

void call_library(const drawing& picture, rendered& out);

// Has the library draw the picture. It says nothing and writes nothing (what
// the library would say is kept with the picture), so it may run on any
// thread.
void render(const drawing& picture, rendered& out) {
    listen_to_library(&out.chatter);
    call_library(picture, out);
    listen_to_library(nullptr);
}

void call_library(const drawing& picture, rendered& out) {
    ansilove_options options{};
    if (ansilove_init(&out.context, &options) != 0) return;
    out.begun = true;
    // With no mapping length the library leaves the buffer to its owner:
    // ansilove_clean frees only the picture.
    out.context.buffer = picture.image.get();
    out.context.length = picture.size;
    out.context.maplen = 0;
    options.font = picture.font;
    options.bits = picture.letter_width;
    // Every cell with bit 7 that is to blink has lost it already.
    options.icecolors = true;
    if (!picture.xbin) options.columns = static_cast<std::int16_t>(picture.width);
    out.drawn = picture.xbin ? ansilove_xbin(&out.context, &options)
                             : ansilove_binary(&out.context, &options);
}

// Frees what the library holds of a picture.
void discard(rendered& picture) {
    if (picture.begun) ansilove_clean(&picture.context);
    picture.begun = false;
}

// Whether the drawing failed for want of memory, which drawing it alone
// may mend. A picture that the library drew but GD could not encode has
// gone the same way: the sizes it is given are checked, memory is all it
// can lack.
bool short_of_memory(const rendered& picture) {
    if (!picture.begun) return false;
    if (picture.drawn == 0) return picture.context.png.buffer == nullptr;
    return picture.context.error == ANSILOVE_MEMORY_ERROR ||
           picture.context.error == ANSILOVE_GD_ERROR;
}

// Writes the drawn picture to `output`, or says why there is none. Returns
// the exit status.
int deliver(rendered& picture, const input_file& input, output_file& output) {
    if (!picture.begun) {
        complain_about(input.name,
                       std::string("drawing failed: ") + ansilove_error(&picture.context));
        return STATUS_FAILED;
    }
    if (short_of_memory(picture)) {
        // What GD and libpng said of it, in as many as seven lines, is
        // this one.
        complain_about(input.name, "out of memory");
        discard(picture);
        return STATUS_FAILED;
    }
    // Anything else the library said is passed on, a line at a time.
    std::string_view chatter(picture.chatter.text, picture.chatter.size);
    while (!chatter.empty()) {
        std::size_t end = std::min(chatter.find('\n'), chatter.size());
        if (end > 0) complain_about(input.name, chatter.substr(0, end));
        chatter.remove_prefix(std::min(end + 1, chatter.size()));
    }
    const ansilove_png& png = picture.context.png;
    int status = STATUS_OK;
    if (picture.drawn != 0 || png.buffer == nullptr || png.length <= 0) {
        std::string why =
            picture.drawn != 0 ? ansilove_error(&picture.context) : "the library made no picture";
        complain_about(input.name, "drawing failed: " + why);
        status = STATUS_FAILED;
    } else {
        byte_writer writer;
        if (writer.start(output)) {
            writer.put(png.buffer, static_cast<std::size_t>(png.length));
            writer.flush();
        }
        // A write that failed has been reported; the run has failed with it,
        // standard output as much as a file.
        if (writer.failed()) status = STATUS_FAILED;
    }
    discard(picture);
    return status;
}

// Draws the picture and writes it to `output`. Returns the exit status,
// having said what failed.
int draw(const drawing& picture, const input_file& input, output_file& output) {
    rendered drawn;
    render(picture, drawn);
    return deliver(drawn, input, output);
}

// Draws the file named `input_name` into the PNG file `output_name`.
int draw_one(const png_options& options, std::uint8_t font, const std::string& input_name,
             const std::string& output_name) {
    if (int status = check_output_kind(output_name, output_kind::bytes)) return status;
    drawing picture;
    picture.font = font;
    input_file input;
    if (int status = open_input(input_name, input)) return status;
    // The output is opened first, so that an output that is the input is
    // refused before anything is read.
    output_file output;
    int status = open_output(output_name, input, output);
    if (status == STATUS_OK) {
        status = prepare(input, options, picture);
        if (status == STATUS_OK) status = draw(picture, input, output);
        status = finish_output(output, status);
    }
    platform::close_file(input.file);
    return status;
}

// One file of several drawn at once: what it said while it was read, to be
// said in its turn, and its picture.
struct png_job final : worker_pool::task {
    std::string input_name;
    std::string output_name;
    // Closed once read: only the name and kind of the file are kept.
    input_file input;
    // Said before the output is opened, and after: the steps' order.
    std::string opening_messages;
    int opening_status = STATUS_OK;
    std::string reading_messages;
    int reading_status = STATUS_OK;
    drawing picture;
    rendered result;
    bool given = false;  // to the pool
    bool whole = false;  // run as one file alone, its status in opening_status
    bool again = false;  // let go unfinished: to be run as one file alone

    void run() override { render(picture, result); }
};

// Several files drawn at once: each is read, and its picture made ready, on
// the calling thread, and drawn on the pool's; then, in the files' order,
// its output is opened, what it said is said and its picture written. Only
// one output is open at a time, so that an interrupted or failed run leaves
// no temporary file, as with one file, and an input is closed once it is
// held, so that the files read ahead take no descriptors.
//
// A file that memory was short for, beside the pool's threads and the files
// read ahead, is run again as a file alone once they are let go; so is every
// file after it, one at a time: a run short of memory does what one run per
// file does.
class drawing_ahead final : public staged_run {
  public:
    drawing_ahead(const png_options& options, std::uint8_t font, worker_pool& pool)
        : options_(options), font_(font), pool_(pool) {}
    ~drawing_ahead() { let_go(); }
    drawing_ahead(const drawing_ahead&) = delete;
    drawing_ahead& operator=(const drawing_ahead&) = delete;

    std::size_t window() const override { return std::max(pool_.size(), 1u); }

    // A regular file that no output under way may be: what is read ahead is
    // what it would hold once they are written. A pipe, a device or a name
    // that is not there yet waits for them.
    bool may_start_early(const std::string& input) override {
        if (!is_plain_file(input)) return false;
        for (const std::unique_ptr<png_job>& job : jobs_) {
            std::error_code error;
            std::filesystem::file_status output = std::filesystem::status(job->output_name, error);
            if (output.type() == std::filesystem::file_type::not_found) continue;
            if (error || std::filesystem::equivalent(input, job->output_name, error) || error) {
                return false;
            }
        }
        return true;
    }

    void start(const std::string& input_name, const std::string& output_name) override {
        auto job = std::make_unique<png_job>();
        job->input_name = input_name;
        job->output_name = output_name;
        job->picture.font = font_;
        if ((jobs_.empty() && !is_plain_file(input_name)) || pool_.size() == 0) {
            // Nothing is under way, or the pool is let go: it is drawn as a
            // file alone is, its output opened before it is read.
            job->whole = true;
            job->opening_status = draw_one(options_, font_, input_name, output_name);
            jobs_.push_back(std::move(job));
            return;
        }
        std::string* before = hold_messages(&job->opening_messages);
        int status = check_output_kind(output_name, output_kind::bytes);
        if (status == STATUS_OK) status = open_input(input_name, job->input);
        job->opening_status = status;
        if (status == STATUS_OK) {
            hold_messages(&job->reading_messages);
            job->reading_status = prepare(job->input, options_, job->picture);
        }
        hold_messages(before);
        platform::close_file(job->input.file);
        if (status == STATUS_OK && job->reading_status == STATUS_OK &&
            job->picture.pixels <= MOST_SHARED_PIXELS) {
            pool_.give(*job);
            job->given = true;
        }
        jobs_.push_back(std::move(job));
    }

    int finish() override {
        std::unique_ptr<png_job> job = std::move(jobs_.front());
        jobs_.pop_front();
        if (job->whole) return job->opening_status;
        if (job->again) return draw_one(options_, font_, job->input_name, job->output_name);
        std::string said;
        std::string* before = hold_messages(&said);
        int status = finish_held(*job);
        hold_messages(before);
        if (status != STATUS_OK && (said.find(": no memory") != std::string::npos ||
                                    said.find(": out of memory") != std::string::npos)) {
            let_go();
            const std::string input_name = std::move(job->input_name);
            const std::string output_name = std::move(job->output_name);
            job.reset();  // what it held of its picture too
            return draw_one(options_, font_, input_name, output_name);
        }
        say(said);
        return status;
    }

  private:
    static bool is_plain_file(const std::string& name) {
        std::error_code error;
        return std::filesystem::is_regular_file(std::filesystem::status(name, error));
    }
    static void say(const std::string& messages) {
        if (!messages.empty()) platform::write_standard_error(messages);
    }

    // Opens the job's output, says what it said and writes its picture.
    // Returns its status, having said what failed.
    int finish_held(png_job& job) {
        complain_held(job.opening_messages);
        int status = job.opening_status;
        if (status == STATUS_OK) {
            reopen_to_compare(job);
            output_file output;
            status = open_output(job.output_name, job.input, output);
            platform::close_file(job.input.file);
            if (status == STATUS_OK) {
                complain_held(job.reading_messages);
                status = job.reading_status;
                if (status == STATUS_OK) {
                    draw_now(job);
                    status = deliver(job.result, job.input, output);
                }
                status = finish_output(output, status);
            }
        }
        if (job.given) pool_.wait(job);
        discard(job.result);
        return status;
    }

    // Messages held when the file was read, held again with the rest.
    static void complain_held(const std::string& messages) {
        std::string* into = hold_messages(nullptr);
        hold_messages(into);
        if (into != nullptr) *into += messages;
    }

    // The input, closed since it was read, is opened again for open_output
    // to refuse an output that is the file now at its name. A name that no
    // longer holds a regular file is not opened: the output cannot be it.
    static void reopen_to_compare(png_job& job) {
        if (!is_plain_file(job.input_name)) return;
        std::string dropped;
        std::string* before = hold_messages(&dropped);
        input_file again;
        if (open_input(job.input_name, again) == STATUS_OK) job.input.file = again.file;
        hold_messages(before);
    }

    // Has the job's picture drawn: by the pool, or, when it is too large to
    // be drawn beside others, here with no other drawn meanwhile.
    void draw_now(png_job& job) {
        if (job.given) {
            pool_.wait(job);
            return;
        }
        pool_.run_alone([&job] { render(job.picture, job.result); });
    }

    // Ends the pool's threads and lets go of every file read ahead: each is
    // run again as a file alone in its turn.
    void let_go() {
        pool_.stop();
        for (std::unique_ptr<png_job>& job : jobs_) {
            if (job->whole) continue;
            if (job->given && job->ran()) discard(job->result);
            // Let go in place: a new allocation here would lie above what
            // is freed, and keep the heap from shrinking.
            job->given = false;
            job->again = true;
            job->picture = drawing{};
            std::string().swap(job->opening_messages);
            std::string().swap(job->reading_messages);
        }
        // The C library takes a large block from its heap rather than map
        // it on its own once a block that large has been freed: the drawings
        // to come would then lie in a heap full of the holes the first ones
        // left, and need more room than a run of one file needs. Large
        // blocks are mapped again, as in a run that has freed none.
        mallopt(M_MMAP_THRESHOLD, 128 * 1024);
    }

    const png_options& options_;
    std::uint8_t font_;
    worker_pool& pool_;
    std::deque<std::unique_ptr<png_job>> jobs_;
};

// How many threads draw the pictures of `files` files: one a core, up to
// MOST_THREADS, and none beyond a thread a file.
unsigned drawing_threads(std::size_t files) {
    std::size_t cores = std::thread::hardware_concurrency();
    return static_cast<unsigned>(std::min<std::size_t>({cores, MOST_THREADS, files}));
}

}  // namespace

int run_png(const png_options& options) {
    std::uint8_t font = ANSILOVE_FONT_CP437;
    if (!options.font.empty()) {
        const font_choice* choice =
            std::find_if(std::begin(FONTS), std::end(FONTS),
                         [&options](const font_choice& c) { return options.font == c.name; });
        if (choice == std::end(FONTS)) {
            complain("--font: no font '" + printable_name(options.font) + "'; the fonts are " +
                     font_names());
            return STATUS_USAGE;
        }
        font = choice->font;
    }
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
            drawing_ahead run(options, font, pool);
            return run_each_beside(options.inputs, options.output, default_output, run);
        }
    }
    return run_each_beside(options.inputs, options.output, default_output,
                           [&options, font](const std::string& input, const std::string& output) {
                               return draw_one(options, font, input, output);
                           });
}

}  // namespace txtcel::scrtool
