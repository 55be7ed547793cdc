#include "scrtool/screen_formats.h"

#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <string>

#include "formats/sauce.h"
#include "formats/xbin.h"
#include "platform/scrtool_file.h"
#include "scrtool/format_readers.h"
#include "scrtool/screen_layout.h"

namespace txtcel::scrtool {
namespace {

// The bytes a screen image of `most_cells` cells takes.
std::uint64_t most_image_bytes(const screen_layout&, std::uint64_t most_cells) {
    return 2 * most_cells;
}

// The most bytes an XBin file's cells can take, whatever they are: a
// compressed run of one cell for every cell, its count byte and the cell,
// after its header, palette and font.
std::uint64_t most_xbin_bytes(const screen_layout& layout, std::uint64_t) {
    constexpr std::uint64_t MOST_BYTES_A_CELL = 3;
    return layout.xbin->cells_offset + MOST_BYTES_A_CELL * layout.xbin->cell_count();
}

// Text is drawn on a canvas, whose own limits bound it, not its bytes.
std::uint64_t any_bytes(const screen_layout&, std::uint64_t) { return UINT64_MAX; }

const record_type ANSI_RECORDS[] = {
    {formats::SAUCE_DATA_CHARACTER, formats::SAUCE_FILE_ASCII},
    {formats::SAUCE_DATA_CHARACTER, formats::SAUCE_FILE_ANSI},
};
const char* const ANSI_ENDINGS[] = {".ans"};
constexpr std::string_view XBIN_MAGIC("XBIN\x1A", formats::XBIN_ID_SIZE);

// --- The table ---

// Every format, in the order of the manual's list. A new one is a name in
// screen_format, a reader of its cells (format_readers.h; one that draws
// text on a canvas, or one that reads cells from a file as the others do
// here), its lay_out (screen_layout.h), which takes what its record and
// first bytes say, and its row here: how it is recognised, whether a pipe
// is spooled for it, and what its record is. Every subcommand then reads
// it; its tests are a case of the table's tests and of the subcommands'.
const format_row ROWS[] = {
    {screen_format::image,
     "screen",
     "a screen image",
     nullptr,
     0,
     {},
     nullptr,
     0,
     lay_out_image,
     false,
     false,
     most_image_bytes,
     record_kind::binary_text,
     make_image_reader},
    {screen_format::xbin, "xbin", "an XBin file", nullptr, 0, XBIN_MAGIC, nullptr, 0, lay_out_xbin,
     false, true, most_xbin_bytes, record_kind::xbin, make_xbin_reader},
    {screen_format::ansi,
     "ansi",
     "ANSI art",
     ANSI_RECORDS,
     std::size(ANSI_RECORDS),
     {},
     ANSI_ENDINGS,
     std::size(ANSI_ENDINGS),
     lay_out_ansi,
     true,
     false,
     any_bytes,
     record_kind::character,
     make_canvas_reader},
};

// What an input that nothing else claims is.
constexpr screen_format UNCLAIMED = screen_format::image;

bool said_by_record(const format_row& row, const formats::sauce_reading& reading) {
    if (reading.status != formats::sauce_status::found) return false;
    return std::any_of(row.records, row.records + row.record_count, [&reading](record_type type) {
        return type.data_type == reading.record.data_type &&
               type.file_type == reading.record.file_type;
    });
}

bool starts_with_magic(const format_row& row, const unsigned char* head, std::size_t size) {
    return !row.magic.empty() && size >= row.magic.size() &&
           std::equal(row.magic.begin(), row.magic.end(), head,
                      [](char a, unsigned char b) { return static_cast<unsigned char>(a) == b; });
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

const format_row* format_named(std::string_view name) {
    for (const format_row& row : ROWS) {
        if (name == row.name) return &row;
    }
    return nullptr;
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
        if (said_by_record(row, record)) return row;
    }
    for (const format_row& row : ROWS) {
        if (starts_with_magic(row, head, size)) return row;
    }
    for (const format_row& row : ROWS) {
        if (named_as(row, name)) return row;
    }
    return format_row_of(UNCLAIMED);
}

}  // namespace txtcel::scrtool
