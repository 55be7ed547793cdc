// txtcel.exe as a user runs it from cmd or PowerShell: Windows paths, names
// outside ASCII, device names, and messages that end in CR LF. The program
// runs under wine (TXTCEL_PROGRAM names it, TXTCEL_WRAPPER puts wine in
// front), on files in a folder of the wine prefix's drive C:, so that it is
// given C:\ paths as it would be on Windows.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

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

const std::string LENGTH_WARNING = "Error determining file length: using default 2,000 bytes.";

// The upper case the program gives names: the letters a to z only.
std::string upper(std::string text) {
    for (char& c : text) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return text;
}

class windows_run : public ::testing::Test {
  protected:
    fs::path prefix;   // the wine prefix
    fs::path dir;      // the test's folder, as Linux names it
    std::string path;  // the same folder as the program names it: C:\txtcel-...

    void SetUp() override {
        const char* chosen = std::getenv("WINEPREFIX");
        ASSERT_TRUE(chosen != nullptr && *chosen != '\0')
            << "WINEPREFIX names no wine prefix: run the tests under scripts/with-wine";
        prefix = chosen;
        std::string pattern = (prefix / "drive_c" / "txtcel-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir = pattern;
        path = "C:\\" + dir.filename().string();
    }
    void TearDown() override {
        std::error_code ignored;
        fs::remove_all(dir, ignored);
    }

    // A name in the folder, as the program is given it.
    std::string windows_name(const std::string& relative) const { return path + "\\" + relative; }

    run_result run(const std::vector<std::string>& arguments, const fs::path& in = {}) {
        run_result r = testing::run_binary(testing::program_under_test(TXTCEL_BINARY),
                                           in.empty() ? dir : in, arguments);
        EXPECT_EQ(r.err, "") << "nothing goes to standard error";
        EXPECT_EQ(r.signal, 0);
        return r;
    }

    void expect_failure(const run_result& r, const std::string& message) {
        EXPECT_EQ(r.status, 255);
        EXPECT_EQ(r.out, message + "\r\n");
    }

    // The names in a folder, sorted.
    names files(const fs::path& in) { return testing::sorted_names(in); }
};

TEST_F(windows_run, converts_a_file_named_by_its_windows_path) {
    fs::create_directories(dir / "docs");
    fs::create_directory(dir / "elsewhere");
    fs::copy_file(fs::path(TXTCEL_FIXTURES) / "menu.txt", dir / "docs" / "menu.txt");
    const std::string screen = read_file(fs::path(TXTCEL_FIXTURES) / "menu-30.scr");
    // Each writes DOCS\MENU.SCR beside the input, wherever the run is.
    for (const std::string& argument :
         {windows_name("DOCS\\MENU.TXT"), windows_name("docs\\menu.txt"),
          "c" + windows_name("docs\\menu.txt").substr(1),
          "\\\\?\\" + windows_name("docs\\menu.txt")}) {
        SCOPED_TRACE(argument);
        fs::remove(dir / "docs" / "MENU.SCR");
        run_result r = run({argument, "30"}, dir / "elsewhere");
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(read_file(dir / "docs" / "MENU.SCR"), screen);
        EXPECT_EQ(files(dir / "docs"), (names{"MENU.SCR", "menu.txt"}));
        EXPECT_EQ(files(dir / "elsewhere"), names{});
    }
}

// A relative name is read from the current folder; the naming rule knows
// only '\' and ':' as separators, but Windows takes '/' as one too.
TEST_F(windows_run, names_the_output_of_a_relative_path_by_the_dos_rule) {
    struct naming_case {
        std::string input;     // as Linux names it
        std::string argument;  // as the program is given it
        std::string output;    // the file made, as Linux names it
    } const cases[] = {
        {"docs/notes.txt", "docs\\notes.txt", "docs/NOTES.SCR"},
        {"docs/abcdefghijk.txt", "docs\\abcdefghijk.txt", "docs/ABCDEFGH.SCR"},
        {"docs/menu.txt", "docs/menu.txt", "docs/MENU.SCR"},            // DOCS/MENU.SCR
        {"sub/abcdefghij.txt", "sub/abcdefghij.txt", "sub/ABCDE.SCR"},  // SUB/ABCDE.SCR
        {"my.dir/x.txt", "my.dir\\x.txt", "MY.SCR"},  // the first '.' ends the name
        {"docs/x.txt", ".\\docs\\x.txt", ".SCR"},     // even the first character
    };
    fs::create_directories(dir / "docs");
    fs::create_directories(dir / "sub");
    fs::create_directories(dir / "my.dir");
    for (const naming_case& c : cases) {
        SCOPED_TRACE(c.argument);
        write_file(dir / c.input, "A\r\n");
        run_result r = run({c.argument});
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(read_file(dir / c.output), row("A", 7));
    }
}

TEST_F(windows_run, prints_its_messages_in_cr_lf_lines) {
    write_file(dir / "a.txt", "A");
    write_file(dir / "x.txt", "A");
    fs::create_directory(dir / "X.SCR");
    fs::create_directory(dir / "docs");
    struct message_case {
        std::vector<std::string> arguments;
        std::string message;
    } const cases[] = {
        {{}, "usage: txtcel infile attribute"},
        {{"a:\\x.txt"}, "Cannot find file A:\\X.TXT."},  // a drive that is not there
        {{windows_name("nothere.txt")},
         "Cannot find file " + upper(windows_name("NOTHERE.TXT")) + "."},
        {{"docs"}, "Cannot find file DOCS."},
        {{"missing \xC3\xB1"
          "and\xC3\xBA.txt"},
         "Cannot find file MISSING \xC3\xB1"
         "AND\xC3\xBA.TXT."},  // UTF-8, a to z upper-cased
        {{"a.txt", "0"}, "Bad attribute."},
        {{"a.txt", "\t+ 14"}, "Bad attribute."},
        {{"x.txt"}, "Error opening output file X.SCR."},
    };
    for (const message_case& c : cases) {
        SCOPED_TRACE(c.message);
        expect_failure(run(c.arguments), c.message);
    }
    EXPECT_EQ(files(dir), (names{"X.SCR", "a.txt", "docs", "x.txt"}));
}

// Names are not told apart by case: the output found under another case is
// the one replaced, and keeps its name.
TEST_F(windows_run, replaces_an_output_whose_name_differs_only_in_case) {
    write_file(dir / "a.txt", "AB");
    write_file(dir / "a.scr", std::string(5000, 'o'));
    EXPECT_EQ(run({"a.txt"}).status, 0);
    EXPECT_EQ(read_file(dir / "a.scr"), cells("AB", 7));
    EXPECT_EQ(files(dir), (names{"a.scr", "a.txt"}));
}

TEST_F(windows_run, refuses_an_output_that_is_the_input_itself) {
    const std::string text = "precious\r\n";
    fs::create_directory(dir / "docs");
    write_file(dir / "docs" / "menu.scr", text);
    fs::create_hard_link(dir / "docs" / "menu.scr", dir / "HARD.SCR");
    fs::create_hard_link(dir / "docs" / "menu.scr", dir / "hard.txt");
    struct refusal {
        std::string argument;
        std::string output;
    } const cases[] = {
        {"docs\\menu.scr", "DOCS\\MENU.SCR"},  // the input's own name in capitals
        {"hard.txt", "HARD.SCR"},              // a hard link to it
    };
    for (const refusal& c : cases) {
        expect_failure(run({c.argument}), "Error opening output file " + c.output + ".");
        EXPECT_EQ(read_file(dir / "docs" / "menu.scr"), text) << c.argument;
    }
}

// NUL as the output is written as it is. As the input it reads as empty;
// it is no disk file, so its length is unknown and the warning is printed.
TEST_F(windows_run, writes_to_nul_and_reads_from_it) {
    fs::create_directory(dir / "nul.dir");
    write_file(dir / "nul.dir" / "x.txt", "Hello\r\n");
    run_result r = run({"nul.dir\\x.txt"});  // NUL.SCR
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "");
    r = run({"nul"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, LENGTH_WARNING + "\r\n");
    EXPECT_EQ(files(dir), names{"nul.dir"});
}

// Wine's device COM9 (or LPT9) is whatever its link in the prefix names: here
// a file of the test, never a real port. A run that wrote to the device
// would leave its bytes there.
class device_link {
  public:
    device_link(const fs::path& prefix, const std::string& device, const fs::path& target)
        : link_(prefix / "dosdevices" / device) {
        std::error_code ignored;
        fs::remove(link_, ignored);
        fs::create_symlink(target, link_);
    }
    ~device_link() {
        std::error_code ignored;
        fs::remove(link_, ignored);
    }
    device_link(const device_link&) = delete;
    device_link& operator=(const device_link&) = delete;

  private:
    fs::path link_;
};

TEST_F(windows_run, refuses_a_device_name_as_the_output) {
    write_file(dir / "port", "");
    device_link com9(prefix, "com9", dir / "port");
    device_link lpt9(prefix, "lpt9", dir / "port");
    struct device_case {
        std::string folder;  // holds x.txt, whose output is named after it
        std::string output;
    } const cases[] = {{"com9.dir", "COM9.SCR"},
                       {"lpt9.dir", "LPT9.SCR"},
                       {"Com9 .dir", "COM9 .SCR"}};  // blanks before the extension count not
    for (const device_case& c : cases) {
        fs::create_directory(dir / c.folder);
        write_file(dir / c.folder / "x.txt", "A\r\n");
        expect_failure(run({c.folder + "\\x.txt"}), "Error opening output file " + c.output + ".");
    }
    EXPECT_EQ(read_file(dir / "port"), "") << "the device was written";
    // A name that only begins like a device's is a file.
    for (const char* name : {"com10", "console", "nul1"}) {
        write_file(dir / (std::string(name) + ".txt"), "A");
        EXPECT_EQ(run({std::string(name) + ".txt"}).status, 0) << name;
        EXPECT_EQ(read_file(dir / (upper(name) + ".SCR")), cells("A", 7)) << name;
    }
}

// The bound of 8 characters (9 without a separator) counts UTF-16 units; a
// character beyond U+FFFF is two of them.
TEST_F(windows_run, names_files_outside_ascii_by_their_utf16) {
    const std::string SMILE = "\xF0\x9F\x98\x80";
    struct naming_case {
        std::string input;  // as Linux names it, and the program is given it
        std::string output;
    } const cases[] = {
        {"\xC3\xB1"
         "and\xC3\xBA.txt",
         "\xC3\xB1"
         "AND\xC3\xBA.SCR"},
        {"\xC3\xB1"
         "and\xC3\xBA"
         "esgrande.txt",
         "\xC3\xB1"
         "AND\xC3\xBA"
         "ESGR.SCR"},
        {"\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E\xE3\x81\xAE\xE3\x83\x86\xE3\x82\xAD\xE3\x82\xB9"
         "\xE3\x83\x88\xE3\x83\x95\xE3\x82\xA1\xE3\x82\xA4\xE3\x83\xAB.txt",
         "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E\xE3\x81\xAE\xE3\x83\x86\xE3\x82\xAD\xE3\x82\xB9"
         "\xE3\x83\x88\xE3\x83\x95.SCR"},
        {SMILE + SMILE + SMILE + SMILE + SMILE + ".txt", SMILE + SMILE + SMILE + SMILE + ".SCR"},
    };
    for (const naming_case& c : cases) {
        SCOPED_TRACE(c.output);
        write_file(dir / c.input, "A\r\n");
        run_result r = run({c.input});
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(read_file(dir / c.output), row("A", 7));
    }
    fs::create_directory(dir / "docs");
    write_file(dir / "docs" /
                   "\xC3\xB1"
                   "and\xC3\xBA"
                   "esgrande.txt",
               "A");
    EXPECT_EQ(run({"docs\\\xC3\xB1"
                   "and\xC3\xBA"
                   "esgrande.txt"})
                  .status,
              0);
    EXPECT_EQ(read_file(dir / "docs" /
                        "\xC3\xB1"
                        "AND\xC3\xBA"
                        "ESG.SCR"),
              cells("A", 7));
}

// A named pipe as the input (\\?\pipe\NAME), whose output is the pipe
// NAME.SCR: txtcel_pipe_host serves both and runs the program between them.
TEST_F(windows_run, reads_a_pipe_in_full_after_the_length_warning) {
    const char* host = std::getenv("TXTCEL_PIPE_HOST");
    if (host == nullptr || *host == '\0') FAIL() << "TXTCEL_PIPE_HOST names no pipe host";
    char name[16];
    std::snprintf(name, sizeof name, "p%07x", static_cast<unsigned>(getpid()) & 0xFFFFFFFu);
    write_file(dir / "feed.txt", "AB\r\nCD");  // ended by the pipe's end alone
    run_result r = testing::run_binary(
        host, dir,
        {name, windows_name("feed.txt"), std::string(name) + ".scr", windows_name("PIPE.OUT"),
         testing::on_drive_z(testing::program_under_test(TXTCEL_BINARY)),
         std::string("\\\\?\\pipe\\") + name});
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, LENGTH_WARNING + "\r\n");
    EXPECT_EQ(read_file(dir / "PIPE.OUT"), row("AB", 7) + cells("CD", 7));
}

// In a console the names in messages are UTF-8 while txtcel runs (a console
// reading them in its own code page would show other letters), and the
// console gets its code page back when it ends: the probe before and after
// it finds the same console.
TEST_F(windows_run, writes_utf8_to_a_console_and_gives_its_code_page_back) {
    const char* probe = std::getenv("TXTCEL_CONSOLE_PROBE");
    if (probe == nullptr || *probe == '\0') FAIL() << "TXTCEL_CONSOLE_PROBE names no probe";
    const std::string look = testing::on_drive_z(probe);
    testing::console_run r = testing::run_in_console(
        dir, look + " & " + testing::on_drive_z(testing::program_under_test(TXTCEL_BINARY)) +
                 " missing-\xC3\xB1.txt & " + look);
    if (!r.started) GTEST_SKIP() << "no pseudo-terminal can be had here";
    const std::string before = r.screen.substr(0, r.screen.find('\n'));
    ASSERT_EQ(before.rfind("[code page ", 0), 0u) << r.raw;
    EXPECT_EQ(before.find("code page 65001"), std::string::npos)
        << "the console is in UTF-8 already, so nothing shows the change";
    EXPECT_EQ(r.screen, before + "\nCannot find file MISSING-\xC3\xB1.TXT.\n" + before + "\n");
}

}  // namespace
}  // namespace txtcel
