// scrtool's file formats end to end: the SAUCE record that sauce add
// writes, byte by byte; sauce show and strip; XBin files made by xbin and
// read back by show, text and xbin --extract; and corrupt files, each with
// its message.
#include <gtest/gtest.h>
#include <signal.h>

#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "format_bytes.h"
#include "run_binary.h"
#include "screen_bytes.h"
#include "scrtool_test.h"
#include "temp_dir.h"

namespace txtcel {
namespace {

namespace fs = std::filesystem;
using testing::cells;
using testing::read_file;
using testing::row;
using testing::run_result;
using testing::sauce_tail;
using testing::write_file;
using testing::xbin_file;
using testing::xbin_file_header;

// A record as sauce add writes it, dated 20261222: for a screen image of
// 80 cells a row in the VGA font.
testing::sauce_fields as_sauce_add_writes() {
    testing::sauce_fields fields;
    fields.date = "20261222";
    fields.font_name = "IBM VGA";
    return fields;
}

using formats_run = testing::scrtool_test;

// Two full rows of 80 cells and a third of only 3: 163 cells of two bytes, 326 bytes. The short
// last row shows that a record is put right after the data, with no filling up to a whole row.
const std::string SCREEN = row("Title", 0x1E) + row("", 0x1E) + cells("end", 0x4F);

TEST_F(formats_run, sauce_add_writes_the_record_byte_by_byte) {
    write_file(dir / "a.scr", SCREEN);
    run_result r = run({"sauce", "add", "--title", "Main menu \u263a", "--author", "Ann", "--group",
                        "Group", "--date", "20261222", "--comment", "one", "--comment", "two",
                        "--ice", "--width", "40", "a.scr"});
    ASSERT_EQ(r.status, 0) << r.err;
    testing::sauce_fields expected = as_sauce_add_writes();
    expected.title = "Main menu \x01";
    expected.author = "Ann";
    expected.group = "Group";
    expected.file_size = SCREEN.size();  // the cells alone
    expected.file_type = 20;
    expected.comments = {"one", "two"};
    expected.tflags = 1;
    EXPECT_EQ(read_file(dir / "a.scr"), SCREEN + sauce_tail(expected));
    // A second record is refused unless it replaces the first.
    r = run({"sauce", "add", "a.scr"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "scrtool: a.scr: has a SAUCE record already; give --replace to replace it\n");
    r = run({"sauce", "add", "--replace", "--date", "20000229", "a.scr", "-o", "b.scr"});
    EXPECT_EQ(r.status, 0) << r.err;
    testing::sauce_fields plain = as_sauce_add_writes();
    plain.date = "20000229";
    plain.file_size = SCREEN.size();
    EXPECT_EQ(read_file(dir / "b.scr"), SCREEN + sauce_tail(plain));
}

TEST_F(formats_run, sauce_add_dates_a_record_today_and_keeps_the_file_a_link) {
    write_file(dir / "target.scr", SCREEN);
    // Narrower than the usual mode of a new file, so that a rewrite which does not keep the
    // permissions is noticed below.
    fs::permissions(dir / "target.scr", fs::perms::owner_read | fs::perms::owner_write);
    fs::create_symlink("target.scr", dir / "link.scr");
    char today[9];
    std::time_t now = std::time(nullptr);
    std::strftime(today, sizeof today, "%Y%m%d", std::localtime(&now));
    ASSERT_EQ(run({"sauce", "add", "link.scr"}).status, 0);
    std::string file = read_file(dir / "target.scr");
    // Skips the cells, the 0x1A and the 82 bytes of ID, title, author and group that stand before
    // the date.
    EXPECT_EQ(file.substr(SCREEN.size() + 1 + 82, 8), today);
    EXPECT_TRUE(fs::is_symlink(dir / "link.scr"));
    EXPECT_EQ(fs::status(dir / "target.scr").permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
    // From a pipe to standard output.
    EXPECT_EQ(run({"sauce", "add", "--date", "20261222", "-"}, SCREEN).out.size(),
              SCREEN.size() + 129);
}

// Texts are one character over their limit of 35, 20, 20 or 64. The font name may have 21,
// although its field has 22 bytes, as one is left for a closing NUL. An odd width cannot be
// halved, and 512 / 2 = 256 does not fit one byte.
TEST_F(formats_run, sauce_add_refuses_what_a_field_cannot_hold_and_changes_nothing) {
    write_file(dir / "a.scr", SCREEN);
    struct refusal {
        std::vector<std::string> options;
        const char* why;
    } const refusals[] = {
        {{"--title", std::string(36, 't')}, "a title of 36"},
        {{"--author", std::string(21, 'a')}, "an author of 21"},
        {{"--group", std::string(21, 'g')}, "a group of 21"},
        {{"--comment", std::string(65, 'c')}, "a comment of 65"},
        {{"--title", "\u0151"}, "a character without a glyph"},
        {{"--date", "20260230"}, "no such day"},
        {{"--date", "2026122"}, "seven digits"},
        {{"--width", "81"}, "an odd width"},
        {{"--width", "512"}, "a width over 510"},
        {{"--font", std::string(22, 'f')}, "a font name of 22"},
    };
    for (const refusal& c : refusals) {
        std::vector<std::string> arguments = {"sauce", "add"};
        arguments.insert(arguments.end(), c.options.begin(), c.options.end());
        arguments.push_back("a.scr");
        run_result r = run(arguments);
        EXPECT_EQ(r.status, 2) << c.why;
        // Searching backwards from position 0 can only match at the very start, so this tests for
        // a prefix. The same idiom is used throughout.
        EXPECT_EQ(r.err.rfind("scrtool: ", 0), 0u) << c.why;
        // Without -o the input is also the target, so a refusal that came after writing had begun
        // would show here.
        EXPECT_EQ(read_file(dir / "a.scr"), SCREEN) << c.why;
    }
    std::vector<std::string> many = {"sauce", "add"};
    for (int i = 0; i < 256; ++i) {
        many.push_back("--comment");
        many.push_back("c");
    }
    many.push_back("a.scr");
    EXPECT_EQ(run(many).status, 2);
    // 255 lines are the most, and fit.
    many.erase(many.begin() + 2, many.begin() + 4);
    EXPECT_EQ(run(many).status, 0);
    EXPECT_EQ(read_file(dir / "a.scr").size(), SCREEN.size() + 1 + 5 + std::size_t{255} * 64 + 128);
}

TEST_F(formats_run, sauce_show_prints_fields_and_warns_of_a_wrong_file_size) {
    testing::sauce_fields f = as_sauce_add_writes();
    f.title = "Hi";
    f.file_size = SCREEN.size() + 1;  // counts the 0x1A, a common slip
    write_file(dir / "a.scr", SCREEN + sauce_tail(f));
    run_result r = run({"sauce", "show", "a.scr"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "scrtool: a.scr: warning: the record's FileSize is " +
                         std::to_string(SCREEN.size() + 1) + " bytes, but the data is " +
                         std::to_string(SCREEN.size()) + "\n");
    EXPECT_NE(r.out.find("title: Hi\n"), std::string::npos);
    EXPECT_NE(r.out.find("width: 80\n"), std::string::npos);
    EXPECT_NE(r.out.find("data type: 5\n"), std::string::npos);
    r = run({"sauce", "show", "--json", "a.scr"});
    EXPECT_EQ(r.out.rfind("{\"title\": \"Hi\", ", 0), 0u) << r.out;
    // Stripped, the cells are left byte for byte; then there is no record.
    EXPECT_EQ(run({"sauce", "strip", "a.scr"}).status, 0);
    EXPECT_EQ(read_file(dir / "a.scr"), SCREEN);
    for (const char* command : {"show", "strip"}) {
        r = run({"sauce", command, "a.scr"});
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, "scrtool: a.scr: has no SAUCE record\n");
    }
}

TEST_F(formats_run, corrupt_records_are_refused_with_their_fault) {
    testing::sauce_fields f = as_sauce_add_writes();
    f.comments.assign(200, "x");  // with no comment block before the record
    struct corrupt_case {
        const char* name;
        std::string bytes;
    } const cases[] = {
        {"a SAUCE ID with a short file", testing::sauce_record_bytes(f).substr(0, 57)},
        {"a comment count past the file's start", testing::sauce_record_bytes(f)},
    };
    for (const corrupt_case& c : cases) {
        write_file(dir / "bad.scr", c.bytes);
        for (const std::vector<std::string>& command :
             {std::vector<std::string>{"sauce", "show", "bad.scr"},
              std::vector<std::string>{"show", "bad.scr"},
              std::vector<std::string>{"text", "bad.scr"}}) {
            run_result r = run(command);
            EXPECT_EQ(r.status, 1) << c.name;
            EXPECT_EQ(r.err.rfind("scrtool: bad.scr: ", 0), 0u) << c.name << ": " << r.err;
            EXPECT_EQ(r.out, "") << c.name;
        }
    }
}

TEST_F(formats_run, show_and_text_honour_a_record) {
    testing::sauce_fields f = as_sauce_add_writes();
    f.file_type = 2;  // 4 cells a row
    f.file_size = 12;
    write_file(dir / "a.scr", cells("abcdef", 7) + sauce_tail(f));
    EXPECT_EQ(run({"text", "a.scr"}).out, "abcd\nef\n");
    EXPECT_EQ(run({"text", "-w", "3", "a.scr"}).out, "abc\ndef\n");
    EXPECT_EQ(run({"show", "--color=never", "a.scr"}).out, "abcd\nef\n");
    // From a pipe the record is held back and never shown, at 80 a row.
    std::string piped = read_file(dir / "a.scr");
    EXPECT_EQ(run({"text"}, piped).out, "abcdef\n");
    // A large image through a pipe: the record is found at its very end.
    std::string large = std::string(300000, 'x');
    std::string screen = cells(large, 7);
    f.file_size = screen.size();
    std::string expected;
    for (int line = 0; line < 5; ++line) expected += large.substr(0, 60000) + "\n";
    run_result r = run({"text", "-w", "60000"}, screen + sauce_tail(f));
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(r.out == expected) << r.out.size() << " bytes of text";
}

TEST_F(formats_run, only_a_binary_text_record_says_how_an_image_is_shown) {
    // A record of another kind (Character, ANSiMation: not read as ANSI
    // art) with a width and iCE: the cells are still those of a screen
    // image of 80 a row, blinking.
    testing::sauce_fields f = as_sauce_add_writes();
    f.data_type = 1;
    f.file_type = 2;
    f.tinfo1 = 4;
    f.tflags = 1;
    f.file_size = 12;
    write_file(dir / "c.scr", cells("abcdef", 0x9E) + sauce_tail(f));
    EXPECT_EQ(run({"text", "c.scr"}).out, "abcdef\n");
    run_result r = run({"show", "--color=always", "c.scr"});
    EXPECT_EQ(r.out.rfind("\x1b[0;93;44;5mabcdef", 0), 0u) << r.out;
    r = run({"xbin", "-o", "c.xb", "c.scr"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(read_file(dir / "c.xb").substr(0, 11), xbin_file_header(80, 1, 0));
}

TEST_F(formats_run, xbin_writes_the_header_and_rows_and_carries_the_record) {
    write_file(dir / "a.scr", cells("abcde", 0x1E));  // 3 cells a row: the last row is filled
    run_result r = run({"xbin", "-w", "3", "-o", "a.xb", "a.scr"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(read_file(dir / "a.xb"), xbin_file(3, 2, 0, cells("abcde ", 0x1E)));
    EXPECT_EQ(run({"text", "a.xb"}).out, "abc\nde\n");
    // Compressed, with iCE: the same cells.
    ASSERT_EQ(run({"xbin", "-w", "3", "--compress", "--ice", "-o", "c.xb", "a.scr"}).status, 0);
    std::string compressed = read_file(dir / "c.xb");
    EXPECT_EQ(compressed.substr(0, 11), xbin_file_header(3, 2, 0x0C));
    EXPECT_EQ(run({"xbin", "--extract", "c.xb"}).out, cells("abcde ", 0x1E));
    EXPECT_EQ(run({"show", "--color=never", "c.xb"}).out, "abc\nde \n");
    // A record is carried over as the XBin file's: DataType 6, its size.
    testing::sauce_fields f = as_sauce_add_writes();
    f.title = "T";
    f.file_size = 10;
    write_file(dir / "r.scr", cells("abcde", 0x1E) + sauce_tail(f));
    ASSERT_EQ(run({"xbin", "-w", "3", "-o", "r.xb", "r.scr"}).status, 0);
    testing::sauce_fields carried = f;
    carried.data_type = 6;
    carried.file_type = 0;
    carried.tinfo1 = 3;
    carried.tinfo2 = 2;
    carried.file_size = 11 + 12;
    EXPECT_EQ(read_file(dir / "r.xb"),
              xbin_file(3, 2, 0, cells("abcde ", 0x1E)) + sauce_tail(carried));
    // The width comes from the record when no -w is given; from a pipe.
    f.file_type = 1;
    EXPECT_EQ(run({"xbin"}, cells("abcd", 7) + sauce_tail(f)).out.substr(0, 11),
              xbin_file_header(2, 2, 0));
}

TEST_F(formats_run, xbin_refuses_images_it_cannot_hold) {
    write_file(dir / "empty.scr", "");
    run_result r = run({"xbin", "-o", "x.xb", "empty.scr"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "scrtool: empty.scr: is empty: an XBin file holds at least one cell\n");
    // One row more than the 16-bit height can say. The same file at 2 cells a row has 32768 rows
    // and is taken.
    write_file(dir / "tall.scr", cells(std::string(65536, 'x'), 7));
    r = run({"xbin", "-w", "1", "-o", "x.xb", "tall.scr"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "scrtool: tall.scr: has 65536 rows of 1 cells; XBin holds at most 65535\n");
    // Checked before the run that succeeds, which writes to the same name.
    EXPECT_FALSE(fs::exists(dir / "x.xb"));
    EXPECT_EQ(run({"xbin", "-w", "2", "-o", "x.xb", "tall.scr"}).status, 0);
}

TEST_F(formats_run, reads_xbin_with_a_palette_a_font_and_a_record) {
    // Palette: colour 1 is pure red; a font of 16 x 256 bytes; compressed
    // rows: a run of 3 cells 'A' 0x01 and a plain cell.
    testing::xbin_parts xbin;
    xbin.width = 4;
    xbin.flags = testing::XBIN_PALETTE | testing::XBIN_FONT | testing::XBIN_COMPRESSED;
    xbin.palette = std::string(48, '\0');
    xbin.palette[3] = '\x3f';
    xbin.font = std::string(std::size_t{16} * 256, '\x55');
    xbin.cells = std::string(
        "\xc2"
        "A\x01"
        "\x00"
        "B\x07",
        6);
    const std::string file = xbin_file(xbin);
    testing::sauce_fields f = as_sauce_add_writes();
    f.data_type = 6;
    f.file_type = 0;
    write_file(dir / "p.xb", file + sauce_tail(f));
    EXPECT_EQ(run({"text", "p.xb"}).out, "AAAB\n");
    run_result r = run({"show", "--color=always", "--truecolor", "p.xb"});
    EXPECT_EQ(r.out.rfind("\x1b[0;38;2;255;0;0;48;2;0;0;0mAAA", 0), 0u) << r.out;
}

TEST_F(formats_run, corrupt_xbin_files_are_refused_with_their_fault) {
    struct corrupt_case {
        const char* name;
        std::string bytes;
        const char* names_field;  // a word the message must hold
        bool in_header;           // the header alone shows the fault
    } const cases[] = {
        {"a height that disagrees with the data", xbin_file(2, 3, 0, cells("ab", 7)), "height",
         false},
        {"a run-length stream cut short",
         xbin_file(4, 1, testing::XBIN_COMPRESSED,
                   "\xc3"
                   "A"),
         "run", false},
        {"a width of 0", xbin_file_header(0, 1, 0), "width", true},
        {"a header cut short", xbin_file_header(1, 1, 0).substr(0, 6), "header", true},
        {"a font cut short", xbin_file_header(1, 1, testing::XBIN_FONT) + std::string(100, 'f'),
         "font", true},
    };
    const std::string file_lead = "scrtool: bad.xb: ";
    for (const corrupt_case& c : cases) {
        write_file(dir / "bad.xb", c.bytes);
        for (const char* command : {"show", "text"}) {
            run_result r = run({command, "bad.xb"});
            EXPECT_EQ(r.status, 1) << c.name;
            EXPECT_EQ(r.err.rfind(file_lead, 0), 0u) << c.name << ": " << r.err;
            EXPECT_NE(r.err.find(c.names_field), std::string::npos) << c.name << ": " << r.err;
            // From a pipe too, with the same fault.
            run_result piped = run({command}, c.bytes);
            EXPECT_EQ(piped.status, 1) << c.name;
            EXPECT_EQ(piped.err, "scrtool: -: " + r.err.substr(file_lead.size())) << c.name;
        }
        // A record is never added to a file with the XBin ID whose header
        // is at fault: it is no screen image either.
        if (c.in_header) {
            run_result r = run({"sauce", "add", "-o", "out.xb", "bad.xb"});
            EXPECT_EQ(r.status, 1) << c.name;
            EXPECT_EQ(r.err.rfind(file_lead, 0), 0u) << c.name << ": " << r.err;
            EXPECT_NE(r.err.find(c.names_field), std::string::npos) << c.name << ": " << r.err;
            EXPECT_FALSE(fs::exists(dir / "out.xb")) << c.name;
        }
    }
}

}  // namespace
}  // namespace txtcel
