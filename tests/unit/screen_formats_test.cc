// The table of formats: each row found by its format, and the format of an
// input recognised from its first bytes, its record and its name, in that
// order.
#include "scrtool/screen_formats.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <string_view>

#include "format_bytes.h"
#include "formats/sauce.h"
#include "scrtool/screen_source.h"

namespace txtcel::scrtool {
namespace {

TEST(format_table, finds_each_row_by_its_format) {
    std::size_t count = 0;
    const format_row* rows = format_rows(count);
    // One row a format of screen_format: a new format is a new row.
    ASSERT_EQ(count, 12u);
    std::set<std::string> names;
    for (std::size_t i = 0; i < count; ++i) {
        const format_row& row = rows[i];
        EXPECT_EQ(&format_row_of(row.format), &row) << row.name;
        EXPECT_TRUE(names.insert(row.name).second) << row.name << " named twice";
        EXPECT_NE(row.lay_out, nullptr) << row.name;
        EXPECT_NE(row.reader, nullptr) << row.name;
        EXPECT_NE(row.reader(), nullptr) << row.name;
    }
}

// A record of `data_type` and `file_type`, found; or none.
formats::sauce_reading record_of(int data_type, int file_type) {
    formats::sauce_reading reading;
    if (data_type < 0) return reading;
    reading.status = formats::sauce_status::found;
    reading.record.data_type = static_cast<std::uint8_t>(data_type);
    reading.record.file_type = static_cast<std::uint8_t>(file_type);
    return reading;
}

TEST(format_table, recognises_a_format_by_its_start_then_its_record_then_its_name) {
    const std::string xbin = testing::xbin_file_header(4, 1, 0);
    const std::string cells = "A\x07";
    const std::string tundra("\x18TUNDRA24A", 10);
    const std::string idf = std::string(
                                "\x04"
                                "1.4") +
                            std::string(8, '\0');
    const std::string idf_older = std::string(
                                      "\x04"
                                      "1.3") +
                                  std::string(8, '\0');
    struct recognition {
        const char* name;
        int data_type;  // -1: no record
        int file_type;
        std::string head;
        screen_format format;
    } const cases[] = {
        {"art.scr", -1, 0, cells, screen_format::image},
        {"art.ans", -1, 0, cells, screen_format::ansi},
        {"ART.AnS", -1, 0, cells, screen_format::ansi},
        {"art.ansi", -1, 0, cells, screen_format::image},
        {"ans", -1, 0, cells, screen_format::image},
        // Records say plain text, ANSI art and binary text, whatever a
        // name says; ANSiMation and XBin records decide nothing.
        {"art.scr", 1, 0, cells, screen_format::ascii},
        {"art.ans", 1, 0, cells, screen_format::ascii},
        {"art.scr", 1, 1, cells, screen_format::ansi},
        {"art.nfo", 1, 1, cells, screen_format::ansi},
        {"art.scr", 1, 2, cells, screen_format::image},
        {"art.ans", 5, 40, cells, screen_format::bin},
        {"art.scr", 5, 0, cells, screen_format::bin},
        {"art.scr", 6, 0, cells, screen_format::image},
        {"ART.BIN", -1, 0, cells, screen_format::bin},
        {"file_id.diz", -1, 0, cells, screen_format::ascii},
        {"README.TXT", -1, 0, cells, screen_format::ascii},
        {"art.asc", -1, 0, cells, screen_format::ascii},
        {"group.nfo", 6, 0, cells, screen_format::ascii},
        // The start over the record and the name.
        {"art.ans", -1, 0, xbin, screen_format::xbin},
        {"art.ans", 6, 0, xbin, screen_format::xbin},
        {"art.xb", 1, 1, xbin, screen_format::xbin},
        {"-", -1, 0, xbin, screen_format::xbin},
        {"art.xb", -1, 0, xbin.substr(0, 4), screen_format::image},
        {"art.xb", -1, 0, "", screen_format::image},
        // TundraDraw: by its header, a Character record of FileType 8, or
        // its name; the header over an ANSi record, and not when cut.
        {"art.scr", -1, 0, tundra, screen_format::tundra},
        {"art.ans", 1, 1, tundra, screen_format::tundra},
        {"art.scr", 1, 8, cells, screen_format::tundra},
        {"art.tnd", -1, 0, cells, screen_format::tundra},
        {"art.tnd", 5, 40, cells, screen_format::bin},
        {"ART.TND", -1, 0, cells, screen_format::tundra},
        {"art.tnd", 1, 1, cells, screen_format::ansi},
        {"art.scr", -1, 0, tundra.substr(0, 8), screen_format::image},
        // Bulletin boards' colour codes: PCBoard by its record or its name,
        // which wins over a record of plain text or ANSi; pipe and Ctrl-A
        // codes by their names alone.
        {"art.scr", 1, 4, cells, screen_format::pcboard},
        {"art.pcb", -1, 0, cells, screen_format::pcboard},
        {"ART.PCB", 1, 0, cells, screen_format::pcboard},
        {"art.pcb", 1, 1, cells, screen_format::pcboard},
        {"art.pcb", 1, 2, cells, screen_format::pcboard},
        {"art.pcb", 6, 0, xbin, screen_format::xbin},
        {"art.ans", 1, 4, cells, screen_format::pcboard},
        {"menu.pip", -1, 0, cells, screen_format::pipe},
        {"menu.pip", 1, 0, cells, screen_format::pipe},
        {"menu.msg", -1, 0, cells, screen_format::ctrl_a},
        {"MENU.MSG", 1, 1, cells, screen_format::ctrl_a},
        // ArtWorx and iCE Draw files, which SAUCE has no type for, carry
        // records of Character ASCII or ANSi: their names win over those.
        {"art.adf", -1, 0, cells, screen_format::adf},
        {"ART.Adf", 1, 1, cells, screen_format::adf},
        {"art.adf", 1, 0, cells, screen_format::adf},
        {"art.adf", 1, 2, cells, screen_format::adf},
        {"art.adf", -1, 0, xbin, screen_format::xbin},
        {"art.idf", 1, 1, cells, screen_format::idf},
        {"art.IDF", -1, 0, cells, screen_format::idf},
        // iCE Draw's start, of either version, over any record and name.
        {"art.ans", -1, 0, idf, screen_format::idf},
        {"art.adf", 1, 1, idf, screen_format::idf},
        {"-", 5, 40, idf, screen_format::idf},
        {"art.scr", -1, 0, idf_older, screen_format::idf},
        {"art.scr", -1, 0,
         "\x04"
         "1.5",
         screen_format::image},
        {"art.scr", -1, 0, idf.substr(0, 3), screen_format::image},
        // An Avatar file by its record, and by a name that wins over a
        // record of text.
        {"art.scr", 1, 5, cells, screen_format::avatar},
        {"art.avt", -1, 0, cells, screen_format::avatar},
        {"ART.AVT", 1, 0, cells, screen_format::avatar},
        {"art.avt", 1, 1, cells, screen_format::avatar},
        {"art.avt", 5, 40, cells, screen_format::bin},
        {"art.avt", -1, 0, xbin, screen_format::xbin},
        {"art.ans", 1, 5, cells, screen_format::avatar},
    };
    for (const recognition& c : cases) {
        const auto* head = reinterpret_cast<const unsigned char*>(c.head.data());
        const format_row& row =
            recognise_format(c.name, record_of(c.data_type, c.file_type), head, c.head.size());
        EXPECT_EQ(row.format, c.format) << c.name << " with a record " << c.data_type << "/"
                                        << c.file_type << ", " << c.head.size() << " bytes";
    }
}

}  // namespace
}  // namespace txtcel::scrtool
