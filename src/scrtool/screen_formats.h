// The table of formats: one row a format a screen comes in, holding all
// that a subcommand needs to know of it. Every subcommand reads screens
// through it (see screen_source.h) and none branches on the format.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>

namespace txtcel::formats {
struct sauce_reading;
}

namespace txtcel::scrtool {

// The formats, one name a row of the table. A name here without its row is
// a fault that format_row_of reports, ending the run, wherever the format
// is asked for; the table's tests ask for every row.
enum class screen_format {
    image,   // a screen image: bare cells, 2 bytes each, a row after another
    xbin,    // an XBin file: a header, its palette and font, the cells
    ansi,    // ANSI art: text with escape sequences, drawn on a canvas
    bin,     // binary text: a screen image under its field's name, 160 cells a row
    ascii,   // plain text, drawn on a canvas as ANSI art is
    tundra,  // a TundraDraw file: a header, characters, positions and 24-bit colours
    // Text with a bulletin board's colour codes, drawn on a canvas as ANSI
    // art is.
    pcboard,  // PCBoard's @X codes
    pipe,     // pipe codes: |00 to |31
    ctrl_a,   // Ctrl-A codes
    adf,      // an ArtWorx file: a palette, a font, 80-wide cells
    idf,      // an iCE Draw file: a header, coded cells, a font and a palette
    avatar,   // Avatar art: text with Avatar's codes and ANSI's, drawn on a canvas
};

// What --from chose: a format, or none to find it from the input.
using format_choice = std::optional<screen_format>;

struct screen_layout;
struct layout_start;
class format_reader;

// How a SAUCE record says the size of a format's data, as sauce add
// writes it: its DataType and FileType are the row's `written`.
enum class record_kind {
    binary_text,  // BinaryText: the width in FileType
    xbin,         // XBin: the width and the height in TInfo1 and TInfo2
    character,    // Character: the width and the rows in TInfo1 and TInfo2
};

// A SAUCE record's DataType and FileType; with `any_file_type`, a record
// of the DataType whatever its FileType says (BinaryText's is its width).
struct record_type {
    std::uint8_t data_type;
    std::uint8_t file_type;
    bool any_file_type = false;
};

// Its fields stand in the order a row of the table reads, not packed: the
// table has a row a format.
struct format_row {  // NOLINT(clang-analyzer-optin.performance.Padding)
    screen_format format;
    const char* name;    // its name for --from
    const char* called;  // what messages call a file of it: "an XBin file"
    // How it is recognised, in the order find_format asks (see there).
    const record_type* records;  // records that say a file is of it; none: null
    std::size_t record_count;
    std::string_view magic;      // the bytes a file of it starts with; empty for none
    const char* const* endings;  // name endings in lower case, any case matching
    std::size_t ending_count;
    // Whether its name's ending wins over a record of Character ASCII or
    // ANSi, which the field's editors write on files of formats SAUCE has
    // no type for.
    bool name_over_text_record;
    // Lays out a file of it: its width, iCE colours, letters, font and
    // palette, from its record, its first bytes and -w. Returns STATUS_OK,
    // or STATUS_FAILED after saying why.
    int (*lay_out)(const layout_start& start, screen_layout& layout);
    // Whether a pipe is spooled to a file before it is read: a format read
    // from its end first, or drawn whole.
    bool spooled;
    // Whether it is drawn in a font of its own (or else the VGA font), so
    // that --font cannot choose another.
    bool own_font;
    record_kind record;
    record_type written;  // the DataType and FileType sauce add writes
    // A new reader of its cells.
    std::unique_ptr<format_reader> (*reader)();
    // Other bytes a file of it may start with instead; empty for none.
    std::string_view other_magic = {};
};

// --- Interface ---

// The table's rows, in the order the formats are listed.
const format_row* format_rows(std::size_t& count);

// The row of `format`. Every format has one; a format without its row is
// a fault of the table, reported and ended at once.
const format_row& format_row_of(screen_format format);

// Whether `name` ends in one of the row's endings, in any case.
bool named_as(const format_row& row, std::string_view name);

// The format of the input named `name` ("-" for a pipe), with the record
// `record` and the first `size` bytes at `head`. The bytes it starts with
// come first (an XBin file is known by its ID, even when the rest of its
// header is corrupt); then a name ending that wins over a record of
// Character ASCII or ANSi (name_over_text_record), when the record is
// none or such; then a record that says a format, as what the file's own
// maker said; then the ending of its name; an input that none of them
// claims is a screen image.
const format_row& recognise_format(std::string_view name, const formats::sauce_reading& record,
                                   const unsigned char* head, std::size_t size);

}  // namespace txtcel::scrtool
