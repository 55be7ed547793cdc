// scrtool.exe under wine, as a user runs it from cmd or PowerShell: Windows
// paths and names, standard input and output as bytes, outputs replaced
// through a temporary file, and png left out of the build. SCRTOOL_PROGRAM
// names the program, TXTCEL_WRAPPER puts wine in front; the files are made
// in a folder of the wine prefix's drive C:.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "fifo.h"
#include "run_binary.h"
#include "screen_bytes.h"
#include "temp_dir.h"
#include "wine_console.h"

namespace txtcel {
namespace {

namespace fs = std::filesystem;
using testing::cells;
using testing::read_file;
using testing::row;
using testing::run_result;
using testing::write_file;
using names = std::vector<std::string>;

class scrtool_windows_run : public ::testing::Test {
  protected:
    std::string program;
    fs::path dir;
    std::string path;  // the folder as the program names it: C:\txtcel-...

    void SetUp() override {
        const char* chosen = std::getenv("SCRTOOL_PROGRAM");
        ASSERT_TRUE(chosen != nullptr && *chosen != '\0') << "SCRTOOL_PROGRAM names no program";
        program = chosen;
        const char* prefix = std::getenv("WINEPREFIX");
        ASSERT_TRUE(prefix != nullptr && *prefix != '\0')
            << "WINEPREFIX names no wine prefix: run the tests under scripts/with-wine";
        std::string pattern = (fs::path(prefix) / "drive_c" / "txtcel-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir = pattern;
        path = "C:\\" + dir.filename().string();
    }
    void TearDown() override {
        std::error_code ignored;
        fs::remove_all(dir, ignored);
    }

    run_result run(const std::vector<std::string>& arguments) {
        return testing::run_binary(program, dir, arguments);
    }
    run_result run(const std::vector<std::string>& arguments, const std::string& input) {
        return testing::run_binary(program, dir, arguments, testing::stdout_kind::pipe,
                                   RLIM_INFINITY, &input);
    }

    names files() { return testing::sorted_names(dir); }
};

// The output is written beside its target under another name and renamed
// over it at the end: the old screen stays whole until then, and nothing is
// left beside it.
TEST_F(scrtool_windows_run, makes_a_screen_at_a_windows_path_through_a_temporary_file) {
    fs::create_directory(dir / "docs");
    fs::copy_file(fs::path(TXTCEL_FIXTURES) / "menu.txt", dir / "docs" / "menu.txt");
    write_file(dir / "OUT.SCR", "the old screen");
    run_result r = run({"make", "-a", "30", "-o", path + "\\OUT.SCR", path + "\\DOCS\\MENU.TXT"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(read_file(dir / "OUT.SCR"), read_file(fs::path(TXTCEL_FIXTURES) / "menu-30.scr"));
    EXPECT_EQ(files(), (names{"OUT.SCR", "docs"}));
}

TEST_F(scrtool_windows_run, refuses_an_output_that_is_the_input_under_another_case) {
    write_file(dir / "a.scr", "AB");
    run_result r = run({"text", "-o", "A.SCR", "a.scr"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "scrtool: A.SCR: is the input file; give another output with -o\r\n");
    EXPECT_EQ(read_file(dir / "a.scr"), "AB");
    EXPECT_EQ(files(), names{"a.scr"});
}

// Several files: each output is named beside its input by Windows'
// separators, and compared with the inputs as a file, whatever the case of
// its name.
TEST_F(scrtool_windows_run, writes_several_files_beside_them_by_windows_names) {
    const std::string screen = cells("A", 7);
    fs::create_directory(dir / "art.v2");
    write_file(dir / "art.v2" / "MENU", screen);
    write_file(dir / "art.v2" / "LOGO", screen);
    write_file(dir / "art.ANS", "unrelated");
    run_result r = run({"ansi", "art.v2\\MENU", path + "\\art.v2\\LOGO"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(testing::sorted_names(dir / "art.v2"),
              (names{"LOGO", "LOGO.ANS", "MENU", "MENU.ANS"}));
    EXPECT_EQ(read_file(dir / "art.ANS"), "unrelated");

    // An existing output in another case is the input; so is a new one,
    // written once under two cases.
    write_file(dir / "MENU.SCR", screen);
    write_file(dir / "menu.ans", "art");
    write_file(dir / "new.scr", screen);
    write_file(dir / "NEW.BIN", screen);
    r = run({"ansi", "--blank-controls", "MENU.SCR", "menu.ans", "new.scr", "NEW.BIN"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err,
              "scrtool: MENU.SCR: its output MENU.ANS is one of the inputs; it is left out\r\n"
              "scrtool: menu.ans: its output menu.ans is one of the inputs; it is left out\r\n"
              "scrtool: NEW.BIN: its output NEW.ANS was written by this run already; it is left "
              "out\r\n");
    EXPECT_EQ(read_file(dir / "menu.ans"), "art");
    EXPECT_EQ(read_file(dir / "new.ans").substr(0, 4), "\x1b[0m");
    // A missing input is a new output's file in any case.
    write_file(dir / "a.scr", screen);
    r = run({"ansi", "a.scr", "A.ANS"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err,
              "scrtool: a.scr: its output a.ans is one of the inputs; it is left out\r\n"
              "scrtool: A.ANS: its output A.ANS is one of the inputs; it is left out\r\n");
    EXPECT_FALSE(fs::exists(dir / "a.ans"));
}

// Bytes that the C library's text mode would change (a LF made CR LF, a
// 0x1A taken for the end) pass as they are both ways.
TEST_F(scrtool_windows_run, reads_and_writes_the_standard_streams_as_bytes) {
    write_file(dir / "a.txt", "A\r\n");
    run_result r = run({"make", "-a", "10", "a.txt"});  // attribute 0x0A, a LF
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, row("A", 10));
    // The glyphs of 0x0D, 0x0A and 0x1A, in UTF-8.
    r = run({"text"}, cells("\r\n\x1a", 7));
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "\xE2\x99\xAA\xE2\x97\x99\xE2\x86\x92\n");
}

TEST_F(scrtool_windows_run, names_files_outside_ascii_by_their_utf16) {
    const std::string name =
        "\xC3\xB1"
        "and\xC3\xBA";
    write_file(dir / (name + ".txt"), "A\n");
    run_result r = run({"make", "-o", name + ".scr", name + ".txt"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(read_file(dir / (name + ".scr")), row("A", 7));
    r = run({"make", "missing " + name + ".txt"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err.rfind("scrtool: missing " + name + ".txt: cannot open: ", 0), 0u) << r.err;
}

TEST_F(scrtool_windows_run, writes_nul_as_it_is) {
    write_file(dir / "a.txt", "A\n");
    run_result r = run({"make", "-o", "NUL", "a.txt"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(files(), names{"a.txt"});
}

// A FIFO (or a device such as /dev/null) that wine reaches by a path is
// written as it is: a temporary file renamed over it would take its place.
TEST_F(scrtool_windows_run, writes_a_fifo_reached_by_a_path_as_it_is) {
    write_file(dir / "a.txt", "A\n");
    ASSERT_EQ(mkfifo((dir / "fifo").c_str(), 0600), 0);
    std::string read;
    std::thread reader([&] { read = read_file(dir / "fifo"); });
    run_result r = run({"make", "-o", path + "\\fifo", "a.txt"});
    testing::release_fifo(dir / "fifo");
    reader.join();
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(read, row("A", 7));
    struct stat status;
    ASSERT_EQ(stat((dir / "fifo").c_str(), &status), 0);
    EXPECT_TRUE(S_ISFIFO(status.st_mode));
    EXPECT_EQ(files(), (names{"a.txt", "fifo"}));
}

TEST_F(scrtool_windows_run, says_that_png_is_left_out_of_the_build) {
    run_result r = run({"--help"});
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.out.find("png"), std::string::npos);
    EXPECT_NE(r.out.find("Left out of this build"), std::string::npos) << r.out;
    write_file(dir / "a.scr", "AB");
    r = run({"png", "a.scr"});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "scrtool: png is left out of this build: drawing needs libansilove\r\n");
    EXPECT_EQ(files(), names{"a.scr"});
}

// The README's own example: a record added to a file and taken off again
// in place, the file replaced under its own name each time (the input is
// closed before the rename, which Windows refuses over an open file).
TEST_F(scrtool_windows_run, adds_and_strips_a_record_in_place) {
    const std::string screen = cells("AB", 0x1E);
    write_file(dir / "MENU.SCR", screen);
    run_result r = run({"sauce", "add", "--title", "Menu", "--date", "19940101", "MENU.SCR"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    std::string added = read_file(dir / "MENU.SCR");
    ASSERT_EQ(added.size(), screen.size() + 129) << added;  // EOF, then the record
    EXPECT_EQ(added.substr(0, screen.size() + 1), screen + "\x1a");
    EXPECT_EQ(added.substr(screen.size() + 1, 12), "SAUCE00Menu ");
    r = run({"sauce", "strip", path + "\\MENU.SCR"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(read_file(dir / "MENU.SCR"), screen);
    EXPECT_EQ(files(), names{"MENU.SCR"});
}

// A file with another hard link is rewritten in place: both names see the
// new bytes, and they stay one file.
TEST_F(scrtool_windows_run, rewrites_a_file_with_other_links_in_place) {
    const std::string screen = cells("AB", 0x1E);
    write_file(dir / "h1.scr", screen);
    fs::create_hard_link(dir / "h1.scr", dir / "h2.scr");
    run_result r = run({"sauce", "add", "--title", "Menu", "h1.scr"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    std::string added = read_file(dir / "h1.scr");
    EXPECT_EQ(added.size(), screen.size() + 129);
    EXPECT_EQ(read_file(dir / "h2.scr"), added);
    EXPECT_EQ(fs::hard_link_count(dir / "h1.scr"), 2u);
    r = run({"sauce", "strip", path + "\\H2.SCR"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(read_file(dir / "h1.scr"), screen);
    EXPECT_EQ(read_file(dir / "h2.scr"), screen);
    EXPECT_EQ(files(), (names{"h1.scr", "h2.scr"}));
}

// An output name as long as a folder entry holds still has a temporary file
// beside it: its name is cut short to fit.
TEST_F(scrtool_windows_run, writes_outputs_of_names_as_long_as_a_folder_holds) {
    write_file(dir / "a.txt", "A\n");
    for (std::size_t length : {241u, 242u, 250u, 255u}) {
        SCOPED_TRACE(length);
        const std::string name = std::string(length - 4, 'x') + ".scr";
        run_result r = run({"make", "-o", name, "a.txt"});
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(read_file(dir / name), row("A", 7));
        EXPECT_EQ(files(), (names{"a.txt", name}));
        fs::remove(dir / name);
    }
}

// A reader that closes its pipe early has what it wants: the run ends
// quietly, with the status a shell gives an end by SIGPIPE.
TEST_F(scrtool_windows_run, ends_quietly_when_its_reader_goes) {
    std::string screen;
    for (int r = 0; r < 2000; ++r) screen += cells(std::string(80, 'A'), 7);
    write_file(dir / "big.scr", screen);
    run_result r =
        testing::run_binary(program, dir, {"text", "big.scr"}, testing::stdout_kind::broken_pipe);
    EXPECT_EQ(r.status, 141);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(files(), names{"big.scr"});
}

// Wine replaces a read-only file where Windows refuses to: the program
// looks at the target's attributes itself. (Wine shows a file without
// write permission as read-only, for root too.)
TEST_F(scrtool_windows_run, refuses_to_replace_a_read_only_output) {
    write_file(dir / "a.txt", "A\n");
    write_file(dir / "a.scr", "AB");
    const std::vector<std::string> commands[] = {
        {"make", "-o", "RO.SCR", "a.txt"},
        {"xbin", "-o", "RO.SCR", "a.scr"},
        {"sauce", "add", "RO.SCR"},
    };
    for (const std::vector<std::string>& command : commands) {
        SCOPED_TRACE(command[0]);
        write_file(dir / "RO.SCR", "CD");
        fs::permissions(dir / "RO.SCR", fs::perms::owner_read | fs::perms::group_read);
        run_result r = run(command);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, "scrtool: RO.SCR: cannot create: Access denied\r\n");
        EXPECT_EQ(read_file(dir / "RO.SCR"), "CD");
        EXPECT_EQ(fs::status(dir / "RO.SCR").permissions() & fs::perms::all,
                  fs::perms::owner_read | fs::perms::group_read);
        EXPECT_EQ(files(), (names{"RO.SCR", "a.scr", "a.txt"}));
        fs::permissions(dir / "RO.SCR", fs::perms::owner_write, fs::perm_options::add);
    }
}

// Every line the program prints ends in CR LF, as a console program's lines
// do on Windows: its messages, its help and version, and sauce show.
TEST_F(scrtool_windows_run, ends_every_line_it_prints_in_cr_lf) {
    auto each_line_ends_in_cr_lf = [](const std::string& text) {
        for (std::size_t at = text.find('\n'); at != std::string::npos;
             at = text.find('\n', at + 1)) {
            if (at == 0 || text[at - 1] != '\r') return false;
        }
        return !text.empty() && text.back() == '\n';
    };
    run_result r = run({"--version"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out.rfind("scrtool ", 0), 0u) << r.out;
    EXPECT_TRUE(each_line_ends_in_cr_lf(r.out)) << r.out;
    for (const std::vector<std::string>& asked :
         {std::vector<std::string>{"--help"}, {"make", "--help"}, {"sauce", "show", "-h"}}) {
        r = run(asked);
        EXPECT_EQ(r.status, 0) << asked[0];
        EXPECT_NE(r.out.find("Usage"), std::string::npos) << r.out;
        EXPECT_TRUE(each_line_ends_in_cr_lf(r.out)) << r.out;
    }

    write_file(dir / "a.scr", "AB");
    r = run({"sauce", "add", "--comment", "one", "--comment", "two", "a.scr"});
    ASSERT_EQ(r.status, 0) << r.err;
    r = run({"sauce", "show", "a.scr"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("title: \r\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("\r\ncomment: two\r\n"), std::string::npos) << r.out;
    EXPECT_TRUE(each_line_ends_in_cr_lf(r.out)) << r.out;
    r = run({"sauce", "show", "--json", "a.scr"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out.find('\n'), r.out.size() - 1) << r.out;  // one line
    EXPECT_TRUE(each_line_ends_in_cr_lf(r.out)) << r.out;

    // A message of each kind: a usage error, a missing file, a warning.
    r = run({"make", "--bogus"});
    EXPECT_EQ(r.status, 2);
    EXPECT_TRUE(each_line_ends_in_cr_lf(r.err)) << r.err;
    r = run({"text", "missing.scr"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err.rfind("scrtool: missing.scr: cannot open: ", 0), 0u) << r.err;
    EXPECT_TRUE(each_line_ends_in_cr_lf(r.err)) << r.err;
}

// scrtool show turns on the console's terminal sequences and UTF-8 while
// it runs and gives the console back as it was: the probe before and after
// it finds the same console. (Wine's console passes escape sequences on
// with or without them turned on, so the colours prove nothing here.)
TEST_F(scrtool_windows_run, shows_in_a_console_and_gives_it_back_as_it_was) {
    const char* probe = std::getenv("TXTCEL_CONSOLE_PROBE");
    if (probe == nullptr || *probe == '\0') FAIL() << "TXTCEL_CONSOLE_PROBE names no probe";
    write_file(dir / "a.scr", cells("\x01"
                                    "A",
                                    0x1E));
    const std::string look = testing::on_drive_z(probe);
    testing::console_run r =
        testing::run_in_console(dir, look + " & " + testing::on_drive_z(program) +
                                         " show --color=always -w 2 a.scr & " + look);
    if (!r.started) GTEST_SKIP() << "no pseudo-terminal can be had here";
    const std::string before = r.screen.substr(0, r.screen.find('\n'));
    ASSERT_EQ(before.rfind("[code page ", 0), 0u) << r.raw;
    // The smiling face of 0x01, in UTF-8, and the letter, yellow on blue.
    EXPECT_EQ(r.screen, before +
                            "\n\xE2\x98\xBA"
                            "A\n" +
                            before + "\n");
    EXPECT_NE(r.raw.find("\x1b[0;93;44m"), std::string::npos) << r.raw;
}

// The file standard output was sent to is standard output by any name of
// it: what the shell wrote there first stays.
TEST_F(scrtool_windows_run, writes_through_standard_output_by_the_name_of_its_file) {
    write_file(dir / "m.scr", cells("Hi", 7));
    const std::string scrtool = testing::on_drive_z(program);
    testing::console_run r = testing::run_in_console(
        dir, "echo header>out.txt& " + scrtool + " text -o OUT.TXT m.scr >>out.txt");
    if (!r.started) GTEST_SKIP() << "no pseudo-terminal can be had here";
    EXPECT_EQ(read_file(dir / "out.txt"), "header\r\nHi\n") << r.raw;
    EXPECT_EQ(files(), (names{"m.scr", "out.txt"}));
}

// A console is a terminal by any of its names: no bytes go there.
TEST_F(scrtool_windows_run, refuses_to_write_bytes_to_a_console_by_its_names) {
    write_file(dir / "a.txt", "A\r\n");
    const std::string scrtool = testing::on_drive_z(program);
    testing::console_run r = testing::run_in_console(
        dir, scrtool + " make -o CON a.txt & " + scrtool + " make -o CONOUT$ a.txt & " + scrtool +
                 " make -o con.scr a.txt");
    if (!r.started) GTEST_SKIP() << "no pseudo-terminal can be had here";
    // The console is 80 columns wide: its line breaks are left out.
    std::string lines = r.screen;
    lines.erase(std::remove(lines.begin(), lines.end(), '\n'), lines.end());
    const std::string refusal =
        "scrtool: will not write binary data to a terminal: give -o FILE, or view a screen image "
        "with scrtool show";
    EXPECT_EQ(lines, refusal + refusal + refusal) << r.raw;
}

}  // namespace
}  // namespace txtcel
