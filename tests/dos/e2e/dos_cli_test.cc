// TXTCEL.COM as a user runs it on DOS: DOS paths and drives, names in any
// case, device names, a full disk and a read-only drive, and messages that
// end in CR LF. The program runs in DOSBox (TXTCEL_WRAPPER names
// scripts/with-dosbox, TXTCEL_PROGRAM the program), with the test's folder
// as drive C:. DOSBox shows a long host name by an alias, so every name here
// is an 8.3 name. No test opens CON, AUX, a COM or LPT port, and none reads
// NUL, which DOSBox answers with bytes for ever.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "run_binary.h"
#include "screen_bytes.h"
#include "screen_model.h"
#include "temp_dir.h"

namespace txtcel {
namespace {

namespace fs = std::filesystem;
using testing::cells;
using testing::model_screen;
using testing::read_file;
using testing::row;
using testing::run_result;
using testing::write_file;
using names = std::vector<std::string>;

std::string from_environment(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

class dos_run : public ::testing::Test {
  protected:
    testing::temp_dir dir;
    const std::string dosbox = from_environment("TXTCEL_WRAPPER");
    const std::string program = from_environment("TXTCEL_PROGRAM");

    void SetUp() override {
        ASSERT_NE(dosbox, "") << "TXTCEL_WRAPPER names no scripts/with-dosbox";
        ASSERT_NE(program, "") << "TXTCEL_PROGRAM names no TXTCEL.COM";
    }

    // Runs the program in DOSBox on the folder, with the script's options
    // (a small disk, a CD-ROM drive) first. run_binary puts the script in
    // front of the words.
    run_result run(const std::vector<std::string>& arguments,
                   const std::vector<std::string>& options = {}) {
        std::vector<std::string> words = options;
        words.push_back(program);
        words.insert(words.end(), arguments.begin(), arguments.end());
        run_result r = testing::run_binary(
            words.front(), dir.path(), std::vector<std::string>(words.begin() + 1, words.end()));
        EXPECT_EQ(r.err, "") << "DOSBox ran the program to its end";
        return r;
    }

    names files(const fs::path& in) { return testing::sorted_names(in); }

    void expect_failure(const run_result& r, const std::string& message) {
        EXPECT_EQ(r.status, 255);
        EXPECT_EQ(r.out, message + "\r\n");
    }
};

TEST_F(dos_run, converts_the_fixture_beside_the_input) {
    fs::copy_file(fs::path(TXTCEL_FIXTURES) / "menu.txt", dir / "menu.txt");
    run_result r = run({"menu.txt", "30"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(read_file(dir / "MENU.SCR"), read_file(fs::path(TXTCEL_FIXTURES) / "menu-30.scr"));
}

std::string every_byte() {
    std::string bytes;
    for (int value = 0; value < 256; ++value) {
        if (value != 0x1A) bytes += static_cast<char>(value);
    }
    return bytes + "\r\n\x1A" + "after the end";
}

struct text_case {
    const char* label;
    std::string text;
};

void PrintTo(const text_case& c, std::ostream* os) { *os << c.label; }

const text_case TEXTS[] = {
    {"cr_lf", "one\r\ntwo\r\n"},
    {"lone_cr", "a\rb\r\n\r"},
    {"end_marker",
     "A\x1A"
     "B\r\n"},
    {"columns_80", std::string(80, 'x') + "\r\n"},
    {"columns_81", std::string(81, 'x') + "\r\ny"},
    {"every_byte", every_byte()},
};

class dos_conversion : public dos_run, public ::testing::WithParamInterface<text_case> {};

TEST_P(dos_conversion, gives_the_screen_of_the_text) {
    write_file(dir / "text.txt", GetParam().text);
    run_result r = run({"text.txt", "31"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(read_file(dir / "TEXT.SCR"), model_screen(GetParam().text, 31));
}

INSTANTIATE_TEST_SUITE_P(texts, dos_conversion, ::testing::ValuesIn(TEXTS),
                         [](const auto& info) { return std::string(info.param.label); });

// Several megabytes: more than a 16-bit count or a segment holds, in many
// loads and writes.
TEST_F(dos_run, converts_a_file_of_several_megabytes) {
    std::string text;
    for (int i = 0; text.size() < 3'000'000; ++i) {
        text += "line " + std::to_string(i) + std::string(static_cast<std::size_t>(i % 97), '.') +
                (i % 5 == 0 ? "\n" : "\r\n");
    }
    write_file(dir / "big.txt", text);
    run_result r = run({"big.txt"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "");
    EXPECT_TRUE(read_file(dir / "BIG.SCR") == model_screen(text, 7));
}

// DOS splits the command tail at blanks and tabs, as the attribute rule
// expects of a DOS program.
TEST_F(dos_run, reads_the_attribute_as_a_dos_program_would) {
    write_file(dir / "a.txt", "A");
    struct {
        std::string argument;
        int attribute;
    } const cases[] = {{"14", 14}, {"+14", 14}, {"14abc", 14}, {"65550", 14}, {"-65535", 1}};
    for (const auto& c : cases) {
        run_result r = run({"a.txt", c.argument, "extra"});
        EXPECT_EQ(r.status, 0) << c.argument;
        EXPECT_EQ(read_file(dir / "A.SCR"), cells("A", static_cast<unsigned char>(c.attribute)))
            << c.argument;
    }
    EXPECT_EQ(run({"a.txt"}).status, 0);
    EXPECT_EQ(read_file(dir / "A.SCR"), cells("A", 7));
    fs::remove(dir / "A.SCR");
    for (const char* bad : {"0", "256", "-7", "abc", "0x1F"}) {
        expect_failure(run({"a.txt", bad}), "Bad attribute.");
    }
    EXPECT_EQ(files(dir.path()), names{"a.txt"});
}

TEST_F(dos_run, prints_the_usage_without_arguments) {
    expect_failure(run({}), "usage: txtcel infile attribute");
    EXPECT_EQ(files(dir.path()), names{});
}

TEST_F(dos_run, names_a_missing_input_in_upper_case) {
    expect_failure(run({"readme.txt", "abc"}), "Cannot find file README.TXT.");
    expect_failure(run({"Q:\\X.TXT"}), "Cannot find file Q:\\X.TXT.");  // no such drive
    expect_failure(run({"c:\\nodir\\x.txt"}), "Cannot find file C:\\NODIR\\X.TXT.");
    EXPECT_EQ(files(dir.path()), names{});
}

TEST_F(dos_run, refuses_a_directory_as_input) {
    fs::create_directory(dir / "docs");
    expect_failure(run({"docs"}), "Cannot find file DOCS.");
    EXPECT_EQ(files(dir.path()), names{"docs"});
}

TEST_F(dos_run, writes_beside_the_input_on_dos_paths_in_any_case) {
    fs::create_directory(dir / "docs");
    write_file(dir / "docs" / "menu.txt", "Menu\r\n");
    EXPECT_EQ(run({"C:\\DOCS\\MENU.TXT", "30"}).status, 0);
    EXPECT_EQ(read_file(dir / "docs" / "MENU.SCR"), row("Menu", 30));
    EXPECT_EQ(run({"c:docs\\Menu.Txt"}).status, 0);  // the same file, named otherwise
    EXPECT_EQ(read_file(dir / "docs" / "MENU.SCR"), row("Menu", 7));
    EXPECT_EQ(run({"\\docs\\menu.txt", "14"}).status, 0);
    EXPECT_EQ(read_file(dir / "docs" / "MENU.SCR"), row("Menu", 14));
    EXPECT_EQ(files(dir / "docs"), (names{"MENU.SCR", "menu.txt"}));
    EXPECT_EQ(files(dir.path()), names{"docs"});
}

// The output would be the input: refused before it is truncated, whatever
// the name's case or path. DOS 3 and later name a file themselves; on DOS 2
// the program finds the name from the current drive and folder.
TEST_F(dos_run, never_writes_over_its_input_on_dos_2_or_later) {
    fs::create_directory(dir / "docs");
    write_file(dir / "docs" / "MENU.SCR", "keep me");
    write_file(dir / "ABCDEFGH.SCR", "keep me too");
    struct {
        const char* argument;
        const char* output;
    } const cases[] = {{"docs\\menu.scr", "DOCS\\MENU.SCR"},
                       {"DOCS\\MENU.SCR", "DOCS\\MENU.SCR"},
                       {"C:\\docs\\Menu.Scr", "C:\\DOCS\\MENU.SCR"},
                       {"abcdefgh.scr", "ABCDEFGH.SCR"},
                       // Nine characters: DOS cuts ABCDEFGHI to ABCDEFGH.
                       {"abcdefghi.scr", "ABCDEFGHI.SCR"}};
    for (const auto& c : cases) {
        expect_failure(run({c.argument}),
                       std::string("Error opening output file ") + c.output + ".");
    }
    EXPECT_EQ(read_file(dir / "docs" / "MENU.SCR"), "keep me");
    EXPECT_EQ(read_file(dir / "ABCDEFGH.SCR"), "keep me too");
}

// A folder named after a device gives its files an output named after it:
// NUL takes the screen and leaves no file; the others are refused before
// they are opened.
TEST_F(dos_run, writes_to_nul_and_refuses_other_devices) {
    for (const char* folder : {"nul.d", "con.d", "prn.d", "clock$.d"}) {
        fs::create_directory(dir / folder);
        write_file(dir / folder / "x.txt", "X\r\n");
    }
    run_result r = run({"nul.d\\x.txt"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "");
    expect_failure(run({"con.d\\x.txt"}), "Error opening output file CON.SCR.");
    expect_failure(run({"prn.d\\x.txt"}), "Error opening output file PRN.SCR.");
    expect_failure(run({"clock$.d\\x.txt"}), "Error opening output file CLOCK$.SCR.");
    EXPECT_EQ(files(dir.path()), (names{"clock$.d", "con.d", "nul.d", "prn.d"}));
}

// A full disk takes what fits: the write that does not fit fails, and what
// was written stays.
TEST_F(dos_run, keeps_what_fitted_on_a_full_disk) {
    std::string text;
    for (int i = 0; text.size() < 400'000; ++i) text += "row " + std::to_string(i) + "\r\n";
    write_file(dir / "big.txt", text);
    run_result r = run({"big.txt"}, {"--disk-size", "1m"});
    expect_failure(r, "Error writing output file.");
    std::string written = read_file(dir / "BIG.SCR");
    std::string screen = model_screen(text, 7);
    EXPECT_GT(written.size(), 0u);
    EXPECT_LT(written.size(), screen.size());
    EXPECT_TRUE(written == screen.substr(0, written.size()));
    EXPECT_EQ(read_file(dir / "big.txt"), text);
}

// A host disk that fills within its last few KB: DOSBox says every write
// took all its bytes, and what did not fit is lost when the file is
// closed. The output's length, asked before the close, is short.
TEST_F(dos_run, says_so_when_the_disk_kept_less_than_dos_said) {
    // Of the 256 pages of a 1 MiB disk, the filler takes 254 and the text
    // one: the screen of 6,400 bytes finds one page.
    write_file(dir / "fill.bin", std::string(std::size_t{254} * 4096, 'f'));
    std::string text;
    for (int i = 0; i < 40; ++i) text += "row " + std::to_string(i) + "\r\n";
    write_file(dir / "t.txt", text);
    run_result r = run({"t.txt"}, {"--disk-size", "1m"});
    expect_failure(r, "Error closing files.");
    std::string written = read_file(dir / "T.SCR");
    std::string screen = model_screen(text, 7);
    EXPECT_LT(written.size(), screen.size());
    EXPECT_TRUE(written == screen.substr(0, written.size()));
}

// An expanded memory manager brings the device EMMXXXX0, which no list of
// DOS's devices names: DOS says what it is once it is open.
TEST_F(dos_run, refuses_a_device_that_a_driver_brings_as_the_output) {
    fs::create_directory(dir / "emmxxxx0.d");
    write_file(dir / "emmxxxx0.d" / "x.txt", "X\r\n");
    expect_failure(run({"emmxxxx0.d\\x.txt"}, {"--ems"}),
                   "Error opening output file EMMXXXX0.SCR.");
    EXPECT_EQ(files(dir.path()), names{"emmxxxx0.d"});
    // Without expanded memory the name is a file's.
    EXPECT_EQ(run({"emmxxxx0.d\\x.txt"}).status, 0);
    EXPECT_EQ(read_file(dir / "EMMXXXX0.SCR"), row("X", 7));
}

// The start-up's processor test lets a 386 through (an 8086 or 286, which
// it stops, no emulator here offers).
TEST_F(dos_run, runs_on_a_386) {
    fs::copy_file(fs::path(TXTCEL_FIXTURES) / "menu.txt", dir / "menu.txt");
    run_result r = run({"menu.txt", "30"}, {"--cputype", "386"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(read_file(dir / "MENU.SCR"), read_file(fs::path(TXTCEL_FIXTURES) / "menu-30.scr"));
}

TEST_F(dos_run, says_which_output_a_read_only_drive_refuses) {
    fs::create_directory(dir / "cd");
    write_file(dir / "cd" / "menu.txt", "Menu\r\n");
    run_result r = run({"D:\\MENU.TXT"}, {"--cdrom", (dir / "cd").string()});
    expect_failure(r, "Error opening output file D:\\MENU.SCR.");
    EXPECT_EQ(files(dir / "cd"), names{"menu.txt"});
}

}  // namespace
}  // namespace txtcel
