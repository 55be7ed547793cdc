// What a screen is, decided in one place for every subcommand that reads
// one: from the input (a regular file or a pipe's first bytes), any SAUCE
// record at its end, its first bytes and -w, its format (by the table of
// formats), the size of its data, its width, its iCE colours, its letters,
// its font and its palette. The format's reader (screen_source.h) then
// reads the data as the layout says.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "conversion/constants.h"
#include "formats/colours.h"
#include "formats/sauce.h"
#include "formats/xbin.h"
#include "glyphs/glyphs.h"
#include "scrtool/screen_formats.h"
#include "scrtool/streams.h"

namespace txtcel::scrtool {

// The width of a screen whose input says none: a display row.
constexpr std::uint64_t DEFAULT_WIDTH = ROW_CELLS;
// The widest row -w takes: the most an XBin file can say.
constexpr std::uint64_t MAX_WIDTH = formats::XBIN_MAX_WIDTH;
constexpr unsigned NARROW_LETTER = 8;
constexpr unsigned WIDE_LETTER = 9;  // with the ninth column of the line-drawing characters

// A font a file carries: its glyphs' bitmaps, a byte a pixel row, 8 pixels
// wide.
struct carried_font {
    std::vector<unsigned char> bitmaps;  // height bytes a glyph, glyph after glyph
    unsigned height = 0;
    unsigned characters = 256;  // 256, or 512
};

struct screen_layout {
    const format_row* row = nullptr;  // its format
    // The record at the end of the input, read before it (sauce_status::none
    // for a pipe, whose record is only found at its end).
    formats::sauce_reading record;
    // The bytes of the format's data: all of the input but a record. Not
    // known for a pipe that is still to be read.
    std::optional<std::uint64_t> data_size;
    // The cells it holds, when they are known before they are read: a
    // regular file's screen image, an XBin file's header, a drawn canvas.
    std::optional<std::uint64_t> cells;
    // The width the rows are shown at: -w, else what the input says, else
    // DEFAULT_WIDTH.
    std::uint64_t width = DEFAULT_WIDTH;
    bool ice = false;                          // bit 7 is a bright background, not blink
    unsigned letter_width = NARROW_LETTER;     // from a record's letter spacing
    std::string font_name;                     // a record's font name (TInfoS); empty for none
    std::optional<formats::xbin_header> xbin;  // an XBin file's header
    std::optional<std::array<formats::rgb, 16>> palette;  // the file's own colours, once read
    // The file's own font: its height and characters once it is laid out,
    // its bitmaps once its reader has started.
    std::optional<carried_font> font;
    // What its character bytes are: ISO-8859-1 where the record's font is
    // an Amiga's (character_set_of_font), else code page 437.
    glyphs::character_set characters = glyphs::character_set::cp437;

    screen_format format() const { return row->format; }
};

// What a format's lay_out is given: the input's name, its first bytes, the
// size an XBin header is checked against (UINT64_MAX for a pipe still to
// be read) and -w (0 for none), with the layout's record and data size set.
struct layout_start {
    const std::string& name;
    const unsigned char* head;
    std::size_t head_size;
    std::uint64_t size;
    std::uint64_t width;
};

// What an XBin file of the layout carries between its header and its
// cells: its palette (6 bits a channel) and its font, where the layout has
// them, with the header's flags and font height for them (the VGA font's
// 16 when there is no font).
struct xbin_extras {
    std::vector<unsigned char> bytes;
    std::uint8_t flags = 0;
    unsigned font_height = formats::XBIN_WRITTEN_FONT_HEIGHT;
};

// --- Interface ---

// The palette and font of an XBin file that keeps the layout's.
xbin_extras xbin_extras_of(const screen_layout& layout);

// What the bytes drawn in the font a record names (its TInfoS) are: an
// Amiga font's name begins "Amiga " ("Amiga Topaz 1", "Amiga MicroKnight+",
// ...), and the Amiga's character set is ISO-8859-1 in every font; any
// other name, or none, is a PC's, code page 437.
glyphs::character_set character_set_of_font(std::string_view font_name);

// The width of letters a found record's letter spacing says: WIDE_LETTER
// for 9 pixels, else NARROW_LETTER.
unsigned record_letter_width(const formats::sauce_reading& reading);

// The width a record says, for a screen image (BinaryText: twice its
// FileType), an XBin file or ANSI art (Character: its TInfo1). Returns 0
// when it says none.
std::uint64_t record_width(const formats::sauce_record& record);

// Reads what a regular file carries at its end. Returns STATUS_OK with
// `reading` set (sauce_status::none when there is no record), or
// STATUS_FAILED after saying why: a failed read or a corrupt record.
int read_record(input_file& input, formats::sauce_reading& reading);

// Returns STATUS_OK when `size` bytes are whole cells of a screen image,
// or STATUS_FAILED after saying, with the input's `name`, that they are not.
int check_whole_cells(const std::string& name, std::uint64_t size);

// How each format is laid out, for its row of the table: from the
// layout's record, the first bytes and -w, as layout_start gives them.
// Each returns STATUS_OK, or STATUS_FAILED after saying why.
//
// A screen image: only a BinaryText record says how wide its rows are and
// how they are shown; a record of another kind is still kept out of the
// cells. Its size must be whole cells.
int lay_out_image(const layout_start& start, screen_layout& layout);
// Binary text: a screen image whose width, when neither its record nor -w
// says one, is 160 cells, as the field's readers take it; but a size of
// whole rows of 80 cells that is not whole rows of 160 is read 80 wide,
// with a note.
int lay_out_bin(const layout_start& start, screen_layout& layout);
// An XBin file: its header says its width and its iCE colours, and holds
// its palette when the first bytes reach that far.
int lay_out_xbin(const layout_start& start, screen_layout& layout);
// ANSI art: its canvas is -w cells wide, else as wide as a Character
// record's TInfo1 says, else DEFAULT_WIDTH, and the record says its iCE
// colours and letters. Its height is known only once it is drawn.
int lay_out_ansi(const layout_start& start, screen_layout& layout);
// A TundraDraw file: its header is checked, and its rows are 80 cells
// wide unless -w says otherwise.
int lay_out_tundra(const layout_start& start, screen_layout& layout);
// An ArtWorx file: 80 cells a row (or -w), iCE colours and a font of its
// own; its size must hold its palette, its font and whole cells.
int lay_out_adf(const layout_start& start, screen_layout& layout);
// An iCE Draw file: its header says its width (x2 + 1; or -w), with iCE
// colours and a font of its own; its size must hold its font and palette.
int lay_out_idf(const layout_start& start, screen_layout& layout);

// Describes the screen of a regular file whose record `record` is read
// already (by read_record), at `width` cells a row (0: as the file says),
// in the format `from` chose, else the one recognise_format finds. Reads
// the file's first bytes. Returns STATUS_OK, or
// STATUS_FAILED after saying why: a failed read, a corrupt XBin header, or
// a screen image that is not whole cells. ANSI art is only laid out: its
// canvas is read by read_ansi_canvas (ansi_canvas.h).
int describe_file(input_file& input, const formats::sauce_reading& record, std::uint64_t width,
                  screen_layout& layout, format_choice from = std::nullopt);

// Describes the screen of a pipe from its first `size` bytes at `head`: at
// least XBIN_HEADER_SIZE, unless the pipe has ended there (`ended`). Its
// record and the size of its data are found at its end, so whole cells are
// for its reader to check then. Returns STATUS_OK, or STATUS_FAILED after
// saying why.
// A pipe's record is at its end: it is found to be a format by its first
// bytes, or by the name of a named pipe.
int describe_pipe(const input_file& input, const unsigned char* head, std::size_t size, bool ended,
                  std::uint64_t width, screen_layout& layout, format_choice from = std::nullopt);

}  // namespace txtcel::scrtool
