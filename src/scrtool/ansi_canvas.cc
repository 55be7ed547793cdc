/*
 * Draws the text of an input file onto a canvas of character and attribute cells held in memory,
 * then hands that canvas to the rest of scrtool as one block. The SAUCE record is read first,
 * since it can set the width, the height and the iCE flag and marks where the drawing's data ends.
 * The data then goes through in loads, decoded from UTF-8 if asked and passed through a format's
 * colour codes if it has them, into one ANSI reader that owns the canvas until the end. Refusals
 * and UTF-8 problems fail the reading; what was merely skipped or approximated becomes a warning.
 */
#include "scrtool/ansi_canvas.h"

#include <algorithm>
#include <cstring>

#include "conversion/utf8_text.h"
#include "formats/ansi_reader.h"
#include "formats/colour_codes.h"
#include "glyphs/glyphs.h"
#include "platform/file.h"
#include "scrtool/format_readers.h"
#include "scrtool/screen_source.h"
#include "scrtool/status.h"

namespace txtcel::scrtool {
namespace {

constexpr std::size_t LOAD_SIZE = std::size_t{64} * 1024;
constexpr char32_t BYTE_ORDER_MARK = 0xFEFF;

// UTF-8 read a load at a time: a sequence cut by the end of a load waits
// for the next, and the places of problems are counted by line feeds and
// characters, as scrtool make counts them.
struct utf8_feed {
    // The bytes of a cut sequence, moved to the front of the next load; the load buffer has four
    // spare bytes for them.
    unsigned char carried[4] = {};
    std::size_t carried_size = 0;
    // True until the first character has been decoded, so that a byte order mark is dropped only
    // at the very start of the text.
    bool first = true;
    std::uint64_t line = 1;
    // Counts characters, not bytes, and is raised before a character is handled, so the first one
    // on a line is column 1.
    std::uint64_t column = 0;
    std::uint64_t problem_count = 0;
    std::vector<utf8_problem> problems;
};

void note_problem(utf8_feed& feed, utf8_problem problem) {
    // Only the first KEPT_UTF8_PROBLEMS are kept with their places, which bounds the memory a bad
    // file can take; the count goes on, so the message can give the full number.
    if (feed.problems.size() < KEPT_UTF8_PROBLEMS) {
        problem.line = feed.line;
        problem.column = feed.column;
        feed.problems.push_back(problem);
    }
    ++feed.problem_count;
}

// Decodes `size` bytes at `at` into the reader (an ANSI reader, or a
// reader of colour codes before one). Returns false once the reader has
// stopped.
template <typename text_reader>
bool feed_utf8(utf8_feed& feed, text_reader& reader, const unsigned char* at, std::size_t size,
               bool last) {
    for (std::size_t i = 0; i < size;) {
        const unsigned char lead = at[i];
        if (lead < 0x80) {
            ++feed.column;
            if (lead == 0x0A) {
                ++feed.line;
                feed.column = 0;
            }
            feed.first = false;
            // ASCII goes through read, where control bytes and escape sequences act. Decoded
            // characters go through read_glyph below instead, so that they are drawn: U+2190 is
            // byte 0x1B in code page 437, and through read it would begin an escape sequence.
            if (!reader.read(at + i, 1)) return false;
            ++i;
            continue;
        }
        utf8_sequence found = decode_utf8_sequence(at + i, size - i);
        // This must come before the column is raised and `first` is cleared: the sequence is
        // decoded again from its start with the next load, and would otherwise be counted twice.
        // In the last load nothing can complete it, so it falls through and is noted as a problem.
        if (found.cut && !last) {
            std::memcpy(feed.carried, at + i, size - i);
            feed.carried_size = size - i;
            return true;
        }
        ++feed.column;
        bool mark = found.valid && feed.first && found.code_point == BYTE_ORDER_MARK;
        feed.first = false;
        if (mark) {
            // The mark is not a character of the text, so the one after it is still column 1.
            feed.column = 0;
            i += found.size;
            continue;
        }
        int byte = found.valid ? glyphs::cp437_byte(found.code_point) : -1;
        if (byte < 0) {
            utf8_problem problem;
            if (found.valid) {
                problem.code_point = found.code_point;
            } else {
                problem.size = static_cast<unsigned char>(found.size);
                std::memcpy(problem.bytes, at + i, found.size);
            }
            note_problem(feed, problem);
            byte = PROBLEM_CHAR;
        }
        i += found.size;
        if (!reader.read_glyph(static_cast<unsigned char>(byte))) return false;
    }
    return true;
}

// The warnings of a reading that succeeded.
void say_what_was_met(const std::string& name, const formats::ansi_reader& reader) {
    if (!reader.skipped().empty()) {
        // Starts from the sequences counted without a name: with 2 of those and named ones met 3
        // and 1 times, the total is 6 and the list ends in "others (2)".
        std::uint64_t total = reader.other_skipped();
        std::string names;
        for (const formats::ansi_skipped& skipped : reader.skipped()) {
            total += skipped.count;
            names += (names.empty() ? "" : ", ") + skipped.name + " (" +
                     std::to_string(skipped.count) + ")";
        }
        if (reader.other_skipped() > 0) {
            names += ", others (" + std::to_string(reader.other_skipped()) + ")";
        }
        complain_about(name, "warning: " + std::to_string(total) + " sequence" +
                                 (total == 1 ? "" : "s") +
                                 " skipped, doing nothing here: " + names);
    }
    if (reader.approximated_cells() > 0) {
        std::uint64_t cells = reader.approximated_cells();
        complain_about(name, "warning: " + std::to_string(cells) + " cell" +
                                 (cells == 1 ? "" : "s") +
                                 " drawn in a colour beyond the 16 of VGA, given the nearest");
    }
    if (reader.cut_short() > 0) {
        complain_about(name, "warning: a sequence cut short by the end of the data is dropped");
    }
    if (reader.strings_met(']') > 0) {
        complain_about(name,
                       "warning: the palette colours or title an ESC ] string sets are not used: "
                       "the cells keep the 16 colours of VGA");
    }
    if (reader.strings_met('P') > 0) {
        complain_about(name,
                       "warning: the glyphs or pictures an ESC P string carries are not drawn");
    }
}

// Says why the reading was refused: a drawing, or the height `record_rows`
// a record asked for, past the limits.
int say_refusal(const std::string& name, const formats::ansi_reader& reader,
                const canvas_limits& limits, std::uint64_t record_rows = 0) {
    // The reader counts rows from 0, the messages from 1.
    const std::string row = std::to_string(reader.refused_row() + 1);
    const std::string width = std::to_string(reader.width());
    const std::string holds = std::string("; ") + limits.holder + " holds at most ";
    // A nonzero `record_rows` means that the record's height was refused before any data was read,
    // so the message blames the record and not a place in the drawing.
    const std::string what = record_rows > 0 ? "its record says " + width + " x " + row + " cells"
                                             : "draws at row " + row;
    switch (reader.status()) {
        case formats::ansi_status::too_many_rows:
            complain_about(name, what + holds + std::to_string(limits.most.rows) + " rows");
            break;
        case formats::ansi_status::too_many_cells:
            complain_about(name, what + (record_rows > 0 ? "" : " of " + width + " cells") + holds +
                                     std::to_string(limits.most.cells) + " cells");
            break;
        default:
            complain_about(name, "no memory for the canvas, at row " + row);
    }
    return STATUS_FAILED;
}

// A bulletin board's colour codes (colour_codes.h), in code page 437 or
// UTF-8 text.
class colour_codes_canvas final : public canvas_codes {
  public:
    colour_codes_canvas(formats::colour_codes codes, formats::ansi_reader& reader)
        : coded_(codes, reader) {}
    bool read(const unsigned char* data, std::size_t size) override {
        return coded_.read(data, size);
    }
    bool takes_utf8() const override { return true; }
    bool read_glyph(unsigned char byte) override { return coded_.read_glyph(byte); }
    void finish() override { coded_.finish(); }

  private:
    formats::colour_code_reader coded_;
};

// A canvas_codes_maker is a plain function pointer and can carry no state, so the kind of codes is
// a template argument: each kind gets a function of its own.
template <formats::colour_codes codes>
std::unique_ptr<canvas_codes> codes_of(formats::ansi_reader& reader) {
    return std::make_unique<colour_codes_canvas>(codes, reader);
}

}  // namespace

int read_ansi_canvas(input_file& input, std::uint64_t width, bool ice, encoding text_encoding,
                     ansi_canvas& canvas, const canvas_limits& limits, canvas_codes_maker codes) {
    // Clears what an earlier reading left. On failure the caller can rely only on the record and
    // `short_of_memory`; the size and the cells are filled in at the very end.
    canvas = ansi_canvas{};
    if (int status = read_record(input, canvas.record)) return status;
    const bool found = canvas.record.status == formats::sauce_status::found;
    const formats::sauce_record& record = canvas.record.record;
    const bool character = found && record.data_type == formats::SAUCE_DATA_CHARACTER;
    std::uint64_t rows = 0;
    if (character) {
        // The caller's width wins, then the record's, then the default: with 0 asked and a TInfo1
        // of 132 the canvas is 132 wide. The height is taken from the record even when the width
        // is not, and the flag can turn iCE colours on but not off.
        if (width == 0) width = record.tinfo1;
        rows = record.tinfo2;
        ice = ice || formats::sauce_ice_colours(record.tflags);
    }
    if (width == 0) width = DEFAULT_WIDTH;
    // Stops the reading where the record's data ends, so that the record itself is not drawn as
    // text.
    std::uint64_t left = found ? canvas.record.data_size : input.size;

    formats::ansi_reader reader(static_cast<std::uint32_t>(width), ice, limits.most);
    if (!reader.want_rows(rows)) {
        canvas.short_of_memory = reader.status() == formats::ansi_status::no_memory;
        return say_refusal(input.name, reader, limits, rows);
    }
    // Declared after the reader it is made on, so it is destroyed before it.
    const std::unique_ptr<canvas_codes> own_codes = codes != nullptr ? codes(reader) : nullptr;
    std::vector<unsigned char> load(LOAD_SIZE + 4);
    utf8_feed feed;
    if (!platform::seek_to(input.file, 0)) {
        complain_about(input.name, "cannot seek: " + platform::error_text());
        return STATUS_FAILED;
    }
    for (bool reading = true; reading;) {
        std::size_t carried = feed.carried_size;
        // Suppose a three-byte sequence starts at offset 65535: the first load ends after its
        // first byte, which is carried here, and the next read lands at load.data() + 1, making
        // the sequence whole. The size is then zeroed because feed_utf8 sets it only when it
        // carries something.
        std::memcpy(load.data(), feed.carried, carried);
        feed.carried_size = 0;
        std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(left, LOAD_SIZE));
        std::int64_t got =
            want == 0 ? 0 : platform::read_load(input.file, load.data() + carried, want);
        if (got < 0) {
            complain_about(input.name, "read failed: " + platform::error_text());
            return STATUS_FAILED;
        }
        left -= static_cast<std::uint64_t>(got);
        // Ends on the expected size or on an early end of the file. Empty data still makes one
        // pass, with no bytes and without a call to read_load.
        const bool last = got == 0 || left == 0;
        const std::size_t size = carried + static_cast<std::size_t>(got);
        if (own_codes) {
            reading = text_encoding == encoding::utf8 && own_codes->takes_utf8()
                          ? feed_utf8(feed, *own_codes, load.data(), size, last)
                          : own_codes->read(load.data(), size);
        } else {
            reading = text_encoding == encoding::utf8
                          ? feed_utf8(feed, reader, load.data(), size, last)
                          : reader.read(load.data(), size);
        }
        if (last) break;
    }
    // The codes finish first, while the reader can still take what they give it.
    if (own_codes) own_codes->finish();
    reader.finish();
    if (reader.refused()) {
        canvas.short_of_memory = reader.status() == formats::ansi_status::no_memory;
        return say_refusal(input.name, reader, limits);
    }
    say_what_was_met(input.name, reader);
    if (feed.problem_count > 0) {
        complain_of_utf8_problems(input.name, feed.problems.data(), feed.problems.size(),
                                  feed.problem_count);
        return STATUS_FAILED;
    }
    canvas.width = width;
    canvas.rows = reader.rows();
    canvas.cells = reader.take_cells();
    canvas.ice = reader.ice();
    return STATUS_OK;
}

namespace {

// Keeps the whole canvas in memory from start on, so the other methods do no reading and cannot
// fail.
class canvas_reader final : public format_reader {
  public:
    explicit canvas_reader(canvas_codes_maker codes = nullptr) : codes_(codes) {}

    // Draws the text, laid out already, on its canvas, whose width, iCE
    // colours and cells are then the layout's.
    int start(screen_source& source) override {
        screen_layout& layout = source.layout;
        const source_request& request = source.request;
        if (int status = read_ansi_canvas(*source.input, layout.width, request.ice || layout.ice,
                                          request.text_encoding, canvas_, request.limits, codes_)) {
            // Lets the caller tell a want of memory from the other failures, which return the same
            // status.
            source.memory_short = canvas_.short_of_memory;
            return status;
        }
        layout.width = canvas_.width;
        layout.ice = canvas_.ice;
        // Two bytes to a cell: 4000 bytes of an 80 x 25 canvas are 2000 cells.
        layout.cells = canvas_.cells.size() / 2;
        return STATUS_OK;
    }

    bool next(screen_source& source, const unsigned char*& cells, std::size_t& count) override {
        // The one block holds every cell, so the end is marked along with it, and also when the
        // canvas is empty. The pointer given out is into canvas_ and lasts only as long as this
        // reader keeps it.
        source.at_end = true;
        if (canvas_.cells.empty()) return false;
        cells = canvas_.cells.data();
        count = canvas_.cells.size() / 2;
        return true;
    }

    // Nothing to rewind: the cells are still in canvas_, and next gives them from the first on
    // each call.
    bool again(screen_source&) override { return true; }

  private:
    canvas_codes_maker codes_;
    ansi_canvas canvas_;
};

}  // namespace

std::unique_ptr<format_reader> make_canvas_reader() { return std::make_unique<canvas_reader>(); }

std::unique_ptr<format_reader> make_canvas_reader_with(canvas_codes_maker codes) {
    return std::make_unique<canvas_reader>(codes);
}

// This reader and the two below differ only in the codes they name; the canvas, the record and the
// limits are handled alike.
std::unique_ptr<format_reader> make_pcboard_reader() {
    return make_canvas_reader_with(codes_of<formats::colour_codes::pcboard>);
}

std::unique_ptr<format_reader> make_pipe_reader() {
    return make_canvas_reader_with(codes_of<formats::colour_codes::pipe>);
}

std::unique_ptr<format_reader> make_ctrl_a_reader() {
    return make_canvas_reader_with(codes_of<formats::colour_codes::ctrl_a>);
}

}  // namespace txtcel::scrtool
