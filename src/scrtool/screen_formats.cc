#include "scrtool/screen_formats.h"

#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <string>

#include "formats/ice_draw.h"
#include "formats/sauce.h"
#include "formats/tundra.h"
#include "formats/xbin.h"
#include "platform/scrtool_file.h"
#include "scrtool/format_readers.h"
#include "scrtool/screen_layout.h"

namespace txtcel::scrtool {
namespace {

constexpr record_type ANSI_RECORDS[] = {{formats::SAUCE_DATA_CHARACTER, formats::SAUCE_FILE_ANSI}};
const char* const ANSI_ENDINGS[] = {".ans"};
constexpr record_type ASCII_RECORDS[] = {
    {formats::SAUCE_DATA_CHARACTER, formats::SAUCE_FILE_ASCII}};
const char* const ASCII_ENDINGS[] = {".asc", ".nfo", ".diz", ".txt"};
constexpr record_type BINARY_TEXT[] = {{formats::SAUCE_DATA_BINARY_TEXT, 0, true}};
const char* const BIN_ENDINGS[] = {".bin"};
// Colour codes of bulletin boards. SAUCE has a type for PCBoard's alone;
// the others are written as plain text, which their names win over.
constexpr std::uint8_t SAUCE_FILE_PCBOARD = 4;
constexpr record_type PCBOARD_RECORD = {formats::SAUCE_DATA_CHARACTER, SAUCE_FILE_PCBOARD};
const char* const PCBOARD_ENDINGS[] = {".pcb"};
const char* const PIPE_ENDINGS[] = {".pip"};
const char* const CTRL_A_ENDINGS[] = {".msg"};
constexpr record_type AVATAR_RECORD = {formats::SAUCE_DATA_CHARACTER, formats::SAUCE_FILE_AVATAR};
const char* const AVATAR_ENDINGS[] = {".avt"};
constexpr std::string_view NO_MAGIC;
constexpr std::string_view XBIN_MAGIC("XBIN\x1A", formats::XBIN_ID_SIZE);
constexpr record_type TUNDRA_RECORD = {formats::SAUCE_DATA_CHARACTER, formats::TUNDRA_FILE_TYPE};
constexpr record_type TUNDRA_RECORDS[] = {TUNDRA_RECORD};
const char* const TUNDRA_ENDINGS[] = {".tnd"};
constexpr std::string_view TUNDRA_MAGIC(formats::TUNDRA_MAGIC, formats::TUNDRA_HEADER_SIZE);
const char* const ADF_ENDINGS[] = {".adf"};
const char* const IDF_ENDINGS[] = {".idf"};
constexpr std::string_view IDF_MAGIC(
    "\x04"
    "1.4",
    formats::IDF_ID_SIZE);
constexpr std::string_view IDF_OLDER_MAGIC(
    "\x04"
    "1.3",
    formats::IDF_ID_SIZE);

// --- The table ---

// Every format; a new one goes at the end, as the fuzz target's seeds
// choose a row by its place. A new one is a name in screen_format; a
// reader of its cells (format_readers.h: text drawn on a
// canvas, as in ansi_canvas.cc, or cells read from the file, as in
// cell_readers.cc); its lay_out (screen_layout.h), which takes what its
// record, its first bytes and -w say; and its row here, which says how it
// is recognised, whether a pipe is spooled for it, and what its record is.
// Every subcommand then reads it, and --from takes its name; the manual's
// list of formats says how it is recognised. Its tests are its cases of
// recognition (screen_formats_test.cc), a file of it for every subcommand
// (every_format_test.cc) and seeds of it for the screen fuzz target.
// clang-format off
const format_row ROWS[] = {
    // format, --from, what messages call it,
    //   records that say it, the start of its files, its name endings,
    //   whether the name wins over a record of text,
    //   its lay_out, a pipe spooled, its own font,
    //   how its record says its size, the record sauce add writes, its reader,
    //   other bytes its files may start with
    {screen_format::image, "screen", "a screen image",
     nullptr, 0, NO_MAGIC, nullptr, 0, false,
     lay_out_image, false, false,
     record_kind::binary_text, BINARY_TEXT[0], make_image_reader},
    {screen_format::xbin, "xbin", "an XBin file",
     nullptr, 0, XBIN_MAGIC, nullptr, 0, false,
     lay_out_xbin, false, true,
     record_kind::xbin, {formats::SAUCE_DATA_XBIN, 0}, make_xbin_reader},
    {screen_format::ansi, "ansi", "ANSI art",
     ANSI_RECORDS, std::size(ANSI_RECORDS), NO_MAGIC, ANSI_ENDINGS, std::size(ANSI_ENDINGS), false,
     lay_out_ansi, true, false,
     record_kind::character, ANSI_RECORDS[0], make_canvas_reader},
    {screen_format::ascii, "ascii", "plain text",
     ASCII_RECORDS, std::size(ASCII_RECORDS), NO_MAGIC, ASCII_ENDINGS, std::size(ASCII_ENDINGS),
     false,
     lay_out_ansi, true, false,
     record_kind::character, ASCII_RECORDS[0], make_canvas_reader},
    {screen_format::bin, "bin", "binary text",
     BINARY_TEXT, std::size(BINARY_TEXT), NO_MAGIC, BIN_ENDINGS, std::size(BIN_ENDINGS), false,
     lay_out_bin, false, false,
     record_kind::binary_text, BINARY_TEXT[0], make_image_reader},
    {screen_format::tundra, "tundra", "a TundraDraw file",
     TUNDRA_RECORDS, std::size(TUNDRA_RECORDS), TUNDRA_MAGIC, TUNDRA_ENDINGS, std::size(TUNDRA_ENDINGS), false,
     lay_out_tundra, true, false,
     record_kind::character, TUNDRA_RECORD, make_tundra_reader},
    {screen_format::pcboard, "pcboard", "a PCBoard file",
     &PCBOARD_RECORD, 1, NO_MAGIC, PCBOARD_ENDINGS, std::size(PCBOARD_ENDINGS), true,
     lay_out_ansi, true, false,
     record_kind::character, PCBOARD_RECORD, make_pcboard_reader},
    {screen_format::pipe, "pipe", "a file of pipe codes",
     nullptr, 0, NO_MAGIC, PIPE_ENDINGS, std::size(PIPE_ENDINGS), true,
     lay_out_ansi, true, false,
     record_kind::character, ASCII_RECORDS[0], make_pipe_reader},
    {screen_format::ctrl_a, "ctrl-a", "a file of Ctrl-A codes",
     nullptr, 0, NO_MAGIC, CTRL_A_ENDINGS, std::size(CTRL_A_ENDINGS), true,
     lay_out_ansi, true, false,
     record_kind::character, ASCII_RECORDS[0], make_ctrl_a_reader},
    {screen_format::adf, "adf", "an ArtWorx file",
     nullptr, 0, NO_MAGIC, ADF_ENDINGS, std::size(ADF_ENDINGS), true,
     lay_out_adf, true, true,
     record_kind::character, ANSI_RECORDS[0], make_adf_reader},
    {screen_format::idf, "idf", "an iCE Draw file",
     nullptr, 0, IDF_MAGIC, IDF_ENDINGS, std::size(IDF_ENDINGS), true,
     lay_out_idf, true, true,
     record_kind::character, ANSI_RECORDS[0], make_idf_reader, IDF_OLDER_MAGIC},
    {screen_format::avatar, "avatar", "an Avatar file",
     &AVATAR_RECORD, 1, NO_MAGIC, AVATAR_ENDINGS, std::size(AVATAR_ENDINGS), true,
     lay_out_ansi, true, false,
     record_kind::character, AVATAR_RECORD, make_avatar_reader},
};
// clang-format on

// What an input that nothing else claims is.
constexpr screen_format UNCLAIMED = screen_format::image;

bool said_by_record(const format_row& row, const formats::sauce_reading& reading) {
    if (reading.status != formats::sauce_status::found) return false;
    return std::any_of(row.records, row.records + row.record_count, [&reading](record_type type) {
        return type.data_type == reading.record.data_type &&
               (type.any_file_type || type.file_type == reading.record.file_type);
    });
}

bool starts_with(std::string_view magic, const unsigned char* head, std::size_t size) {
    return !magic.empty() && size >= magic.size() &&
           std::equal(magic.begin(), magic.end(), head,
                      [](char a, unsigned char b) { return static_cast<unsigned char>(a) == b; });
}

bool starts_with_magic(const format_row& row, const unsigned char* head, std::size_t size) {
    return starts_with(row.magic, head, size) || starts_with(row.other_magic, head, size);
}

}  // namespace

const format_row* format_rows(std::size_t& count) {
    count = std::size(ROWS);
    return ROWS;
}

const format_row& format_row_of(screen_format format) {
    for (const format_row& row : ROWS) {
        if (row.format == format) return row;
    }
    platform::write_standard_error("scrtool: internal error: a format has no row in the table\n");
    std::abort();
}

bool named_as(const format_row& row, std::string_view name) {
    return std::any_of(row.endings, row.endings + row.ending_count, [name](std::string_view end) {
        return name.size() >= end.size() &&
               std::equal(end.begin(), end.end(), name.end() - end.size(), [](char a, char b) {
                   return a == (b >= 'A' && b <= 'Z' ? static_cast<char>(b - 'A' + 'a') : b);
               });
    });
}

const format_row& recognise_format(std::string_view name, const formats::sauce_reading& record,
                                   const unsigned char* head, std::size_t size) {
    for (const format_row& row : ROWS) {
        if (starts_with_magic(row, head, size)) return row;
    }
    const bool text_record = record.status != formats::sauce_status::found ||
                             (record.record.data_type == formats::SAUCE_DATA_CHARACTER &&
                              (record.record.file_type == formats::SAUCE_FILE_ASCII ||
                               record.record.file_type == formats::SAUCE_FILE_ANSI));
    for (const format_row& row : ROWS) {
        if (row.name_over_text_record && text_record && named_as(row, name)) return row;
    }
    for (const format_row& row : ROWS) {
        if (said_by_record(row, record)) return row;
    }
    for (const format_row& row : ROWS) {
        if (named_as(row, name)) return row;
    }
    return format_row_of(UNCLAIMED);
}

}  // namespace txtcel::scrtool
