// The built scrtool on real files and pipes in a temporary directory: the
// exit status, what goes to standard error, the bytes written, and the
// files left behind.
#include "scrtool_test.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <iconv.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "fifo.h"
#include "run_binary.h"
#include "screen_bytes.h"
#include "screen_model.h"
#include "skip.h"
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

// Code page 437 bytes as UTF-8, by glibc's converter: a reference that
// shares nothing with the program. Its IBM437 maps the bytes below 0x20 to
// control characters, so only text without them goes through it.
std::string cp437_to_utf8(const std::string& bytes) {
    iconv_t to_utf8 = iconv_open("UTF-8", "IBM437");
    // iconv_open says it failed with the handle (iconv_t)-1.
    EXPECT_NE(to_utf8, reinterpret_cast<iconv_t>(-1));  // NOLINT(performance-no-int-to-ptr)
    std::string in = bytes;
    std::string out(bytes.size() * 4, '\0');
    char* from = in.data();
    std::size_t from_left = in.size();
    char* to = out.data();
    std::size_t to_left = out.size();
    EXPECT_NE(iconv(to_utf8, &from, &from_left, &to, &to_left), static_cast<std::size_t>(-1));
    iconv_close(to_utf8);
    out.resize(out.size() - to_left);
    return out;
}

class scrtool_run : public testing::scrtool_test {
  protected:
    static void expect_failure(const run_result& r, int status, const std::string& err) {
        EXPECT_EQ(r.status, status);
        EXPECT_EQ(r.err, err);
    }
};

using names = std::vector<std::string>;

TEST_F(scrtool_run, makes_what_txtcel_makes_from_code_page_437) {
    const std::string fixture = read_file(fs::path(TXTCEL_FIXTURES) / "menu.txt");
    const std::string expected = read_file(fs::path(TXTCEL_FIXTURES) / "menu-30.scr");
    run_result r = run({"make", "-a", "30"}, fixture);  // a pipe
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, expected);
    write_file(dir / "menu.txt", fixture);
    r = run({"make", "-a", "yellow/blue", "-o", "MENU.SCR", "menu.txt"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(read_file(dir / "MENU.SCR"), expected);
    // The DOS text rules, as txtcel has them.
    const std::string text = "A\r\nlone\rCR\n\r\n" + std::string(100, 'x') +
                             "\nlast\x1a"
                             "gone";
    EXPECT_EQ(run({"make"}, text).out, model_screen(text, 7));
}

TEST_F(scrtool_run, makes_the_same_screen_from_utf8) {
    const std::string fixture = read_file(fs::path(TXTCEL_FIXTURES) / "menu.txt");
    std::string utf8 = cp437_to_utf8(fixture);
    ASSERT_NE(utf8, fixture) << "the fixture has box-drawing characters";
    run_result r = run({"make", "-e", "utf-8", "-a", "30"}, "\xEF\xBB\xBF" + utf8);  // a BOM
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, read_file(fs::path(TXTCEL_FIXTURES) / "menu-30.scr"));
}

TEST_F(scrtool_run, takes_glyphs_of_line_end_bytes_as_plain_cells) {
    struct glyph_case {
        const char* name;
        std::string utf8;
        std::string screen;
    } const cases[] = {
        {"right arrow is 0x1A and ends nothing", "a\u2192b",
         cells("a\x1a"
               "b",
               7)},
        {"inverse circle is 0x0A", "\u25d9\n", row("\n", 7)},
        {"eighth note is 0x0D, even before a LF", "\u266a\n", row("\r", 7)},
        {"smiley is 0x01, tab stays 0x09", "\u263a\tx", cells("\x01\tx", 7)},
        {"alternatives of a glyph", "\u03b2\u2126\u03bc\u2208", cells("\xe1\xea\xe6\xee", 7)},
        {"U+001A ends the text, nothing after it is checked", "ok\x1a\xff\xc5\x91", cells("ok", 7)},
        {"CR LF is one line end, a lone CR a cell", "a\r\nb\rc", row("a", 7) + cells("b\rc", 7)},
    };
    for (const glyph_case& c : cases) {
        run_result r = run({"make", "-e", "utf-8"}, c.utf8);
        EXPECT_EQ(r.status, 0) << c.name;
        EXPECT_EQ(r.out, c.screen) << c.name;
    }
}

TEST_F(scrtool_run, lists_text_it_cannot_map_with_places_and_writes_nothing) {
    write_file(dir / "bad.txt",
               "a\xc5\x91"
               "b\n\xff\xe2\x82"
               "c\n");
    write_file(dir / "OUT.SCR", "old");
    run_result r = run({"make", "-e", "utf-8", "-o", "OUT.SCR", "bad.txt"});
    expect_failure(r, 1,
                   "scrtool: bad.txt:1:2: U+0151 has no code page 437 glyph\n"
                   "scrtool: bad.txt:2:1: invalid UTF-8 sequence FF\n"
                   "scrtool: bad.txt:2:2: invalid UTF-8 sequence E2 82\n");
    EXPECT_EQ(read_file(dir / "OUT.SCR"), "old");
    EXPECT_EQ(files(), (names{"OUT.SCR", "bad.txt"}));

    // Ten are listed, then how many more there are.
    r = run({"make", "-e", "utf-8", "-o", "OUT.SCR"}, std::string(25, '\xff'));
    EXPECT_EQ(r.status, 1);
    std::string expected;
    for (int column = 1; column <= 10; ++column) {
        expected += "scrtool: -:1:" + std::to_string(column) + ": invalid UTF-8 sequence FF\n";
    }
    EXPECT_EQ(r.err, expected + "scrtool: -: and 15 more problems\n");
}

TEST_F(scrtool_run, reads_attributes_as_numbers_or_colour_names) {
    struct attribute_case {
        const char* argument;
        int attribute;  // -1: refused
    } const cases[] = {
        {"0", 0},
        {"255", 255},
        {"0x1F", 0x1F},
        {"0X1f", 0x1F},
        {"yellow/blue", 0x1E},
        {"WHITE", 0x0F},
        {"light-gray/black", 7},
        {"Light-Grey", 7},
        {"black/white", 0xF0},  // a bright background is bit 7
        {"dark-grey/light-blue", 0x98},
        {"256", -1},
        {"-1", -1},
        {"0x100", -1},
        {"0x", -1},
        {"pink", -1},
        {"yellow/", -1},
        {"/blue", -1},
        {"1f", -1},
        {"", -1},
        {"yellow/blue/red", -1},
    };
    for (const attribute_case& c : cases) {
        run_result r = run({"make", "-a", c.argument}, "A");
        if (c.attribute < 0) {
            EXPECT_EQ(r.status, 2) << c.argument;
            EXPECT_NE(r.err.find("light-magenta yellow white"), std::string::npos)
                << "the message lists the colours: " << r.err;
            EXPECT_EQ(r.out, "");
        } else {
            EXPECT_EQ(r.status, 0) << c.argument;
            EXPECT_EQ(r.out, cells("A", static_cast<unsigned char>(c.attribute))) << c.argument;
        }
    }
}

TEST_F(scrtool_run, fills_a_screen_of_so_many_rows) {
    run_result r = run({"make", "--rows", "25"}, "Title\r\n\r\nlast");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out.size(), 4000u);
    EXPECT_EQ(r.out,
              row("Title", 7) + row("", 7) + cells("last", 7) + testing::blanks(25 * 80 - 164, 7));
    // Exactly full is fine; one cell more needs another row.
    EXPECT_EQ(run({"make", "--rows", "2"}, std::string(160, 'x')).out.size(), 320u);
    write_file(dir / "long.txt", std::string(161, 'x'));
    r = run({"make", "--rows", "2", "-o", "OUT.SCR", "long.txt"});
    expect_failure(r, 1, "scrtool: long.txt: the text needs 3 rows, more than --rows 2\n");
    EXPECT_EQ(files(), names{"long.txt"});
    EXPECT_EQ(run({"make", "--rows", "0"}, "x").status, 2);
}

TEST_F(scrtool_run, writes_through_a_temporary_file_and_keeps_links_and_permissions) {
    write_file(dir / "a.txt", "A\n");
    write_file(dir / "target.scr", "old");
    fs::permissions(dir / "target.scr", fs::perms::owner_read | fs::perms::owner_write);
    fs::create_symlink("target.scr", dir / "link.scr");
    run_result r = run({"make", "-o", "link.scr", "a.txt"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(fs::is_symlink(dir / "link.scr"));
    EXPECT_EQ(read_file(dir / "target.scr"), row("A", 7));
    EXPECT_EQ(fs::status(dir / "target.scr").permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(files(), (names{"a.txt", "link.scr", "target.scr"}));
    // A new file gets the permissions of a new file under the umask.
    EXPECT_EQ(run({"make", "-o", "new.scr", "a.txt"}).status, 0);
    mode_t mask = umask(0);
    umask(mask);
    EXPECT_EQ(static_cast<mode_t>(fs::status(dir / "new.scr").permissions() & fs::perms::all),
              0666 & ~mask);
}

TEST_F(scrtool_run, refuses_an_output_that_is_the_input_and_reports_failed_writes) {
    write_file(dir / "a.scr", "AB");
    fs::create_hard_link(dir / "a.scr", dir / "hard.scr");
    for (const char* output : {"a.scr", "hard.scr", "./a.scr"}) {
        run_result r = run({"text", "-o", output, "a.scr"});
        expect_failure(r, 1,
                       std::string("scrtool: ") + output +
                           ": is the input file; give another output with -o\n");
        EXPECT_EQ(read_file(dir / "a.scr"), "AB");
    }
    // A device is written directly, never renamed over: /dev/full through a
    // link fails its write, and the link stays.
    fs::create_symlink("/dev/full", dir / "full");
    write_file(dir / "a.txt", "A\n");
    for (const std::vector<std::string>& command :
         {std::vector<std::string>{"make", "-o", "full", "a.txt"},
          std::vector<std::string>{"text", "-o", "full", "a.scr"},
          std::vector<std::string>{"show", "-o", "full", "a.scr"}}) {
        run_result r = run(command);
        expect_failure(r, 1, "scrtool: full: write failed: No space left on device\n");
        EXPECT_TRUE(fs::is_symlink(dir / "full"));
    }
    fs::create_symlink("/dev/null", dir / "null");
    EXPECT_EQ(run({"make", "-o", "null", "a.txt"}).status, 0);
    expect_failure(run({"make", "missing.txt"}), 1,
                   "scrtool: missing.txt: cannot open: No such file or directory\n");
    // /proc/self/mem opens and fails its first read.
    fs::create_symlink("/proc/self/mem", dir / "mem");
    run_result r = run({"make", "-o", "OUT.SCR", "mem"});
    expect_failure(r, 1, "scrtool: mem: read failed: Input/output error\n");
    EXPECT_FALSE(fs::exists(dir / "OUT.SCR"));
}

TEST_F(scrtool_run, refuses_a_size_that_is_not_whole_cells) {
    write_file(dir / "odd.scr", "ABC");
    for (const char* command : {"show", "text"}) {
        expect_failure(run({command, "odd.scr"}), 1,
                       "scrtool: odd.scr: 3 bytes is not a whole number of 2-byte cells\n");
        // From a pipe the size is known at the end.
        run_result r = run({command}, std::string(300001, 'x'));
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, "scrtool: -: 300001 bytes is not a whole number of 2-byte cells\n");
    }
}

TEST_F(scrtool_run, shows_glyphs_and_colours_row_by_row) {
    const std::string screen = cells("\x01\xc9\xcd", 0x1E) + cells("A", 0x9C) + cells("B", 0x07);
    // Five cells at 3 a row: a full row and a last row that is not full.
    run_result r = run({"show", "-w", "3", "--color=never"}, screen);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "\u263a\u2554\u2550\nAB\n");
    r = run({"show", "-w", "3", "--color=always"}, screen);
    EXPECT_EQ(r.out,
              "\x1b[0;93;44m\u263a\u2554\u2550\x1b[0m\n"   // yellow on blue
              "\x1b[0;91;44;5mA\x1b[0;37;40mB\x1b[0m\n");  // bit 7 blinks; light grey on black
    r = run({"show", "-w", "3", "--color=always", "--ice"}, screen);
    EXPECT_NE(r.out.find("\x1b[0;91;104mA"), std::string::npos) << "a bright background";
    r = run({"show", "-w", "3", "--color=always", "--truecolor"}, screen);
    EXPECT_NE(r.out.find("\x1b[0;38;2;255;255;85;48;2;0;0;170m"), std::string::npos);
    // Without a terminal, auto colours nothing.
    EXPECT_EQ(run({"show", "-w", "3"}, screen).out, "\u263a\u2554\u2550\nAB\n");
    EXPECT_EQ(run({"show"}, "").out, "");
}

TEST_F(scrtool_run, writes_the_text_back_without_trailing_blanks) {
    // Both 0x20 and 0x00 are drawn blank; the last row is not full.
    const std::string screen = row("Hi", 7) + cells(std::string("x\0 \0", 4), 7) +
                               testing::blanks(76, 7) + cells("\xc9\xcd", 7);
    EXPECT_EQ(run({"text"}, screen).out, "Hi\nx\n\u2554\u2550\n");
    EXPECT_EQ(run({"text", "--crlf"}, screen).out, "Hi\r\nx\r\n\u2554\u2550\r\n");
    EXPECT_EQ(run({"text", "-e", "cp437"}, screen).out, "Hi\nx\n\xc9\xcd\n");
    EXPECT_EQ(run({"text", "-w", "1"}, cells("ab", 7)).out, "a\nb\n");
    // Bytes DOS text cannot carry are refused with their place.
    run_result r = run({"text", "-e", "cp437"}, row("ok", 7) + cells("ab\x1a", 7));
    expect_failure(r, 1, "scrtool: -:2:3: the cell 0x1A cannot be written as code page 437 text\n");
}

// Text of printable characters whose lines are shorter than 80 and end in
// no blank comes back from its screen, and makes the same screen again.
TEST_F(scrtool_run, round_trips_generated_text_in_both_encodings) {
    std::mt19937 random(2026);
    std::string cp437;
    for (int line = 0; line < 300; ++line) {
        std::size_t length = random() % 80;
        std::string text;
        for (std::size_t i = 0; i < length; ++i) {
            int c;
            do {
                c = static_cast<int>(random() % 256);
            } while (c < 0x20 || c == 0x7F);
            text += static_cast<char>(c);
        }
        while (!text.empty() && (text.back() == ' ' || text.back() == '\xff')) text.pop_back();
        cp437 += text + "\n";
    }
    const std::string utf8 = cp437_to_utf8(cp437);
    struct encoding_case {
        const char* encoding;
        const std::string& text;
    } const cases[] = {{"cp437", cp437}, {"utf-8", utf8}};
    for (const encoding_case& c : cases) {
        SCOPED_TRACE(c.encoding);
        run_result screen = run({"make", "-e", c.encoding, "-a", "0x4F"}, c.text);
        ASSERT_EQ(screen.status, 0) << screen.err;
        run_result text = run({"text", "-e", c.encoding}, screen.out);
        ASSERT_EQ(text.status, 0) << text.err;
        EXPECT_EQ(text.out, c.text);
        EXPECT_EQ(run({"make", "-e", c.encoding, "-a", "0x4F"}, text.out).out, screen.out);
    }
}

TEST_F(scrtool_run, answers_help_version_and_bad_usage) {
    run_result r = run({"--version"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "scrtool " TXTCEL_VERSION "\n");
    // Every subcommand, and each of sauce's, has its own help.
    const std::vector<std::string> commands[] = {
        {"make"},         {"show"},           {"text"}, {"sauce"}, {"sauce", "show"},
        {"sauce", "add"}, {"sauce", "strip"}, {"xbin"}, {"png"},   {"ansi"},
    };
    for (std::vector<std::string> command : commands) {
        std::string usage = "Usage: scrtool";
        for (const std::string& word : command) usage += " " + word;
        SCOPED_TRACE(usage);
        command.push_back("--help");
        r = run(command);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.err, "");
        EXPECT_NE(r.out.find(usage + " [OPTIONS]"), std::string::npos) << r.out;
    }
    struct usage_case {
        std::vector<std::string> arguments;
    } const bad[] = {{{}},
                     {{"frobnicate"}},
                     {{"make", "--no-such-option"}},
                     {{"make", "-e", "latin1"}},
                     {{"show", "-w", "0"}},
                     {{"show", "--color=sometimes"}},
                     {{"text", "-w", "65536"}}};
    for (const usage_case& c : bad) {
        r = run(c.arguments);
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.err.rfind("scrtool: ", 0), 0u) << r.err;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    }
}

// A named value is checked by its names alone: CLI11's own mapping would
// also take the number a name stands for.
TEST_F(scrtool_run, refuses_a_choice_by_its_names) {
    struct choice_case {
        std::vector<std::string> arguments;
        const char* message;
    } const cases[] = {
        {{"show", "--color=2"}, "--color: 2 not in {always,auto,never}"},
        {{"show", "--color=sometimes"}, "--color: sometimes not in {always,auto,never}"},
        {{"make", "-e", "1"}, "--encoding: 1 not in {cp437,utf-8}"},
        {{"text", "-e", "latin1"}, "--encoding: latin1 not in {cp437,utf-8}"},
    };
    for (const choice_case& c : cases) {
        SCOPED_TRACE(c.message);
        run_result r = run(c.arguments, "");
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.err, std::string("scrtool: ") + c.message + " (see scrtool --help)\n");
        EXPECT_EQ(r.out, "");
    }
}

// A shell command in the test's directory, $SCRTOOL standing for the
// program (under TXTCEL_WRAPPER's checker when it is set and `checked`: a
// checker may not start without standard error), the built one unless
// `binary` names a copy. Returns the exit status; what the command prints
// goes to files it names.
int run_shell(const fs::path& directory, const std::string& command, bool checked = true,
              const std::string& binary = SCRTOOL_BINARY) {
    std::string program;
    if (checked) {
        for (const std::string& word : testing::detail::wrapper_words()) program += word + " ";
    }
    program += binary;
    setenv("SCRTOOL", program.c_str(), 1);
    int status = std::system(("cd '" + directory.string() + "' && " + command).c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A name of the process's own descriptor is that descriptor: what the shell
// put there before and after stays, an appended log is kept, and a pipe is
// written, with no temporary file and nothing renamed.
TEST_F(scrtool_run, writes_through_a_name_of_its_own_descriptor) {
    write_file(dir / "m.txt", "Hi\n");
    ASSERT_EQ(run({"make", "-o", "m.scr", "m.txt"}).status, 0);
    const std::string screen = row("Hi", 7);
    struct descriptor_case {
        const char* command;  // NAME stands for the output's name
        std::string expected;
    } const cases[] = {
        {"{ echo header; $SCRTOOL text -o NAME m.scr; echo footer; } > out.txt",
         "header\nHi\nfooter\n"},
        {"echo log > out.txt; $SCRTOOL text -o NAME m.scr >> out.txt", "log\nHi\n"},
        {"$SCRTOOL text -o NAME m.scr | cat > out.txt", "Hi\n"},
        {"echo log > out.txt; $SCRTOOL make -o NAME m.txt >> out.txt", "log\n" + screen},
        {"$SCRTOOL make -o NAME m.txt | cat > out.txt", screen},
        {"{ echo header; $SCRTOOL sauce strip -o NAME m.scr 2>&1; } > out.txt",
         "header\nscrtool: m.scr: has no SAUCE record\n"},
    };
    // Any name of it is it, however it is spelled.
    for (const char* name :
         {"/dev/stdout", "/dev/fd/1", "/proc/self/fd/1", "/dev//stdout", "//dev/stdout",
          "/dev/./stdout", "/dev/fd/./1", "/proc/thread-self/fd/1"}) {
        for (const descriptor_case& c : cases) {
            std::string command = c.command;
            command.replace(command.find("NAME"), 4, name);
            SCOPED_TRACE(command);
            bool fails = command.find("strip") != std::string::npos;
            EXPECT_EQ(run_shell(dir.path(), command), fails ? 1 : 0);
            EXPECT_EQ(read_file(dir / "out.txt"), c.expected);
            EXPECT_EQ(files(), (names{"m.scr", "m.txt", "out.txt"}));
        }
    }
    // Standard error, and a descriptor of its own number.
    EXPECT_EQ(run_shell(dir.path(),
                        "echo log > out.txt; $SCRTOOL text -o /dev/stderr m.scr "
                        "2>> out.txt"),
              0);
    EXPECT_EQ(read_file(dir / "out.txt"), "log\nHi\n");
    EXPECT_EQ(run_shell(dir.path(),
                        "echo log > out.txt; $SCRTOOL text -o /dev/fd/7 m.scr "
                        "7>> out.txt"),
              0);
    EXPECT_EQ(read_file(dir / "out.txt"), "log\nHi\n");
    // The file standard output was sent to, by its own name, is standard
    // output too.
    EXPECT_EQ(run_shell(dir.path(),
                        "{ echo header; $SCRTOOL text -o ./out.txt m.scr; echo footer; } > "
                        "out.txt"),
              0);
    EXPECT_EQ(read_file(dir / "out.txt"), "header\nHi\nfooter\n");
    // Standard input is written only where it may be: /dev/null read as
    // the input stays an output of its own.
    EXPECT_EQ(run_shell(dir.path(), "$SCRTOOL make -o /dev/null m.txt < /dev/null"), 0);
    // The input itself, reached through its descriptor, is refused.
    EXPECT_EQ(run_shell(dir.path(),
                        "$SCRTOOL text -e cp437 -o /dev/fd/7 m.scr 7>> m.scr "
                        "2> err.txt"),
              1);
    EXPECT_EQ(read_file(dir / "err.txt"),
              "scrtool: /dev/fd/7: is the input file; give another output with -o\n");
    EXPECT_EQ(read_file(dir / "m.scr"), screen);
}

// A standard stream closed before the run is no output and no input: the
// run fails with one message, where it would write to /dev/null unseen.
TEST_F(scrtool_run, fails_on_a_closed_standard_stream) {
    write_file(dir / "m.txt", "Hi\n");
    ASSERT_EQ(run({"make", "-o", "m.scr", "m.txt"}).status, 0);
    ASSERT_EQ(run({"sauce", "add", "-o", "s.scr", "m.scr"}).status, 0);
    const std::vector<std::string> commands[] = {
        {"make", "m.txt"},
        {"text", "m.scr"},
        {"show", "m.scr"},
        {"xbin", "m.scr"},
        {"sauce", "show", "s.scr"},
        {"sauce", "strip", "-o", "-", "s.scr"},
        {"text", "-o", "/dev/stdout", "m.scr"},
        {"make", "-o", "/proc/self/fd/1", "m.txt"},
    };
    for (const std::vector<std::string>& command : commands) {
        SCOPED_TRACE(command[0] + " " + command[1]);
        run_result r =
            testing::run_binary(SCRTOOL_BINARY, dir.path(), command, testing::stdout_kind::closed);
        auto o = std::find(command.begin(), command.end(), "-o");
        std::string name = o == command.end() ? "-" : *(o + 1);
        expect_failure(r, 1, "scrtool: " + name + ": cannot write: Bad file descriptor\n");
    }
    EXPECT_EQ(files(), (names{"m.scr", "m.txt", "s.scr"}));
    // Standard error closed, and a descriptor that is not open.
    EXPECT_EQ(run_shell(dir.path(), "$SCRTOOL text -o /dev/stderr m.scr 2>&-", false), 1);
    EXPECT_EQ(run_shell(dir.path(), "$SCRTOOL text -o /dev/fd/7 m.scr 2> err.txt"), 1);
    EXPECT_EQ(read_file(dir / "err.txt"),
              "scrtool: /dev/fd/7: cannot write: Bad file descriptor\n");
    // Standard input closed.
    EXPECT_EQ(run_shell(dir.path(), "$SCRTOOL make -o out.scr <&- 2> err.txt"), 1);
    EXPECT_EQ(read_file(dir / "err.txt"), "scrtool: -: cannot open: Bad file descriptor\n");
    EXPECT_FALSE(fs::exists(dir / "out.scr"));
}

// Every name of a file with hard links sees the new bytes: the file is
// rewritten in place, and stays the same file.
TEST_F(scrtool_run, rewrites_a_file_with_other_links_in_place) {
    write_file(dir / "h1.scr", cells("AB", 7));
    fs::create_hard_link(dir / "h1.scr", dir / "h2.scr");
    struct stat before;
    ASSERT_EQ(stat((dir / "h1.scr").c_str(), &before), 0);
    run_result r = run({"sauce", "add", "--title", "Linked", "h1.scr"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    struct stat after;
    ASSERT_EQ(stat((dir / "h2.scr").c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_nlink, 2u);
    EXPECT_EQ(read_file(dir / "h1.scr"), read_file(dir / "h2.scr"));
    EXPECT_NE(run({"sauce", "show", "h2.scr"}).out.find("title: Linked\n"), std::string::npos);
    EXPECT_EQ(read_file(dir / "h2.scr").size(), 4u + 128u + 1u);  // the cells, EOF and record
    // And back, shorter than before: nothing of the longer file stays.
    EXPECT_EQ(run({"sauce", "strip", "h2.scr"}).status, 0);
    EXPECT_EQ(read_file(dir / "h1.scr"), cells("AB", 7));
    EXPECT_EQ(files(), (names{"h1.scr", "h2.scr"}));
}

// A name of 255 bytes, the most a directory entry holds, is written
// through a temporary name that fits.
TEST_F(scrtool_run, writes_an_output_whose_name_is_as_long_as_names_go) {
    write_file(dir / "m.txt", "Hi\n");
    for (std::size_t length : {247, 248, 255}) {
        const std::string name = std::string(length - 4, 'n') + ".scr";
        SCOPED_TRACE(length);
        run_result r = run({"make", "-o", name, "m.txt"});
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(read_file(dir / name), row("Hi", 7));
        r = run({"sauce", "add", name});
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(files(), (names{"m.txt", name}));
        fs::remove(dir / name);
    }
}

// A name's control bytes are shown as '?': a name cannot move the cursor or
// forge a line of its own.
TEST_F(scrtool_run, shows_control_bytes_of_names_as_question_marks) {
    const std::string forged = "a\x1b[31mb\nscrtool: c\x7f";
    write_file(dir / "m.txt", "Hi\n");
    expect_failure(run({"make", forged + ".txt"}), 1,
                   "scrtool: a?[31mb?scrtool: c?.txt: cannot open: No such file or directory\n");
    expect_failure(run({"make", "-o", forged + "/x.scr", "m.txt"}), 1,
                   "scrtool: a?[31mb?scrtool: c?/x.scr: cannot create: No such file or "
                   "directory\n");
    write_file(dir / (forged + ".txt"), "\xff");
    expect_failure(run({"make", "-e", "utf-8", forged + ".txt"}), 1,
                   "scrtool: a?[31mb?scrtool: c?.txt:1:1: invalid UTF-8 sequence FF\n");
}

// What the command line was given is quoted as a name is shown, whoever
// quotes it: an option's value or an unknown option cannot forge a line.
TEST_F(scrtool_run, shows_control_bytes_of_option_values_as_question_marks) {
    write_file(dir / "m.txt", "Hi\n");
    const std::string forged = "x\x1b[2J\nscrtool: y\x7f";
    const std::string shown = "x?[2J?scrtool: y?";
    struct option_case {
        std::vector<std::string> arguments;
        std::string message;  // the start of the one line said
    } const cases[] = {
        {{"make", "-a", forged, "m.txt"}, "bad attribute '" + shown + "': give 0..255"},
        {{"show", "--from", forged, "m.txt"},
         "--from: " + shown + " not in {ansi,avatar,screen,xbin}"},
        {{"make", "-e", forged, "m.txt"}, "--encoding: " + shown + " not in {cp437,utf-8}"},
        {{"text", "-w", forged, "m.txt"}, "--width: '" + shown + "' is not a number"},
        // CLI11's own words, about an option or a file too many.
        {{"make", "--" + forged, "m.txt"}, "The following argument was not expected: --" + shown},
        {{"make", "m.txt", forged}, "The following argument was not expected: " + shown},
#ifdef SCRTOOL_PNG
        {{"png", "--font", forged, "m.txt"}, "--font: no font '" + shown + "'; the fonts are "},
#endif
    };
    for (const option_case& c : cases) {
        SCOPED_TRACE(c.message);
        run_result r = run(c.arguments);
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.err.rfind("scrtool: " + c.message, 0), 0u) << r.err;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
        EXPECT_EQ(r.err.find_first_of("\x1b\x7f"), std::string::npos) << r.err;
    }
}

// Help and the version that cannot be written are a failure, said once, as
// for any output.
TEST_F(scrtool_run, fails_when_help_or_the_version_cannot_be_written) {
    const std::vector<std::string> commands[] = {
        {"--help"}, {"--version"}, {"sauce", "--help"}, {"png", "--help"}};
    const struct {
        testing::stdout_kind kind;
        const char* message;
    } outputs[] = {
        {testing::stdout_kind::closed, "scrtool: -: cannot write: Bad file descriptor\n"},
        {testing::stdout_kind::full_device, "scrtool: -: write failed: No space left on device\n"},
    };
    for (const std::vector<std::string>& command : commands) {
        for (const auto& output : outputs) {
            SCOPED_TRACE(command[0] + " " + output.message);
            expect_failure(testing::run_binary(SCRTOOL_BINARY, dir.path(), command, output.kind), 1,
                           output.message);
        }
        // A reader that has gone is no failure to report.
        testing::run_result r = testing::run_binary(SCRTOOL_BINARY, dir.path(), command,
                                                    testing::stdout_kind::broken_pipe);
        EXPECT_EQ(r.signal, SIGPIPE) << command[0];
        EXPECT_EQ(r.err, "") << command[0];
    }
}

// The tests as another user: nobody, by setpriv. They need root.
class other_user_run : public scrtool_run {
  protected:
    void SetUp() override {
        scrtool_run::SetUp();
        if (geteuid() != 0) TXTCEL_SKIP("the tests as another user need root");
        if (std::system("command -v setpriv > /dev/null") != 0) {
            TXTCEL_SKIP("setpriv is not installed");
        }
        // Every user may enter and write the directory, as in /tmp.
        fs::permissions(dir.path(), fs::perms::all);
        // The user runs a copy of the program, beside the test's directory:
        // the build may lie where it cannot go, as in a clone in a folder
        // of mode 0700.
        fs::permissions(programs.path(), fs::perms::owner_all | fs::perms::group_read |
                                             fs::perms::group_exec | fs::perms::others_read |
                                             fs::perms::others_exec);
        fs::copy_file(SCRTOOL_BINARY, program);
        if (run_shell(dir.path(), AS_NOBODY + "test -x '" + program.string() + "' -a -w .",
                      false) != 0) {
            FAIL() << "the other user cannot reach " << dir.path() << " and " << programs.path()
                   << ": give TMPDIR a directory every user may enter";
        }
    }

    static constexpr uid_t NOBODY = 65534;

    int as_nobody(const std::string& command) {
        return run_shell(dir.path(), AS_NOBODY + command, true, program.string());
    }

  private:
    inline static const std::string AS_NOBODY =
        "setpriv --reuid=65534 --regid=65534 --clear-groups ";
    testing::temp_dir programs;
    fs::path program = programs / "scrtool";
};

// A file the user may not write is not replaced, though the directory
// would let a rename through.
TEST_F(other_user_run, refuses_a_file_the_user_may_not_write) {
    write_file(dir / "m.txt", "Hi\n");
    fs::permissions(dir / "m.txt", fs::perms::all);
    write_file(dir / "ROOTS.SCR", "root's");
    ASSERT_EQ(chmod((dir / "ROOTS.SCR").c_str(), 0444), 0);
    EXPECT_EQ(as_nobody("$SCRTOOL make -o ROOTS.SCR m.txt 2> err.txt"), 1);
    EXPECT_EQ(read_file(dir / "err.txt"), "scrtool: ROOTS.SCR: cannot create: Permission denied\n");
    EXPECT_EQ(read_file(dir / "ROOTS.SCR"), "root's");
    struct stat status;
    ASSERT_EQ(stat((dir / "ROOTS.SCR").c_str(), &status), 0);
    EXPECT_EQ(status.st_uid, 0u);
    EXPECT_EQ(status.st_mode & 07777, 0444u);
    EXPECT_EQ(files(), (names{"ROOTS.SCR", "err.txt", "m.txt"}));
    // One the user may write, but whose owner it cannot give away, is
    // rewritten in place and stays root's.
    ASSERT_EQ(chmod((dir / "ROOTS.SCR").c_str(), 0666), 0);
    EXPECT_EQ(as_nobody("$SCRTOOL make -o ROOTS.SCR m.txt 2> err.txt"), 0);
    EXPECT_EQ(read_file(dir / "err.txt"), "");
    EXPECT_EQ(read_file(dir / "ROOTS.SCR"), row("Hi", 7));
    ASSERT_EQ(stat((dir / "ROOTS.SCR").c_str(), &status), 0);
    EXPECT_EQ(status.st_uid, 0u);
    EXPECT_EQ(status.st_mode & 07777, 0666u);
}

// A file of another user that root replaces stays that user's, with its
// permissions, so that its owner can still read it.
TEST_F(other_user_run, keeps_the_owner_and_group_of_a_replaced_file) {
    write_file(dir / "theirs.scr", cells("AB", 7));
    ASSERT_EQ(chown((dir / "theirs.scr").c_str(), NOBODY, NOBODY), 0);
    ASSERT_EQ(chmod((dir / "theirs.scr").c_str(), 0640), 0);
    run_result r = run({"sauce", "add", "--title", "T", "theirs.scr"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(run({"sauce", "strip", "theirs.scr"}).status, 0);
    struct stat status;
    ASSERT_EQ(stat((dir / "theirs.scr").c_str(), &status), 0);
    EXPECT_EQ(status.st_uid, NOBODY);
    EXPECT_EQ(status.st_gid, NOBODY);
    EXPECT_EQ(status.st_mode & 07777, 0640u);
    EXPECT_EQ(as_nobody("cat theirs.scr > /dev/null"), 0);
    EXPECT_EQ(read_file(dir / "theirs.scr"), cells("AB", 7));
    EXPECT_EQ(files(), names{"theirs.scr"});
}

// A writable file in a directory the user may not write is rewritten in
// place, from a temporary file in TMPDIR, and stays root's.
TEST_F(other_user_run, rewrites_in_place_a_file_in_a_directory_it_may_not_write) {
    write_file(dir / "m.txt", "Hi\n");
    fs::permissions(dir / "m.txt", fs::perms::all);
    fs::create_directory(dir / "roots");
    ASSERT_EQ(chmod((dir / "roots").c_str(), 0755), 0);
    write_file(dir / "roots/OUT.SCR", "root's");
    ASSERT_EQ(chmod((dir / "roots/OUT.SCR").c_str(), 0666), 0);
    fs::create_directory(dir / "tmp");
    fs::permissions(dir / "tmp", fs::perms::all);
    EXPECT_EQ(as_nobody("env TMPDIR=tmp $SCRTOOL make -o roots/OUT.SCR m.txt 2> err.txt"), 0);
    EXPECT_EQ(read_file(dir / "err.txt"), "");
    EXPECT_EQ(read_file(dir / "roots/OUT.SCR"), row("Hi", 7));
    struct stat status;
    ASSERT_EQ(stat((dir / "roots/OUT.SCR").c_str(), &status), 0);
    EXPECT_EQ(status.st_uid, 0u);
    EXPECT_EQ(status.st_mode & 07777, 0666u);
    EXPECT_EQ(testing::sorted_names(dir / "roots"), names{"OUT.SCR"});
    EXPECT_EQ(testing::sorted_names(dir / "tmp"), names{});
    // A file it may not write is still refused.
    ASSERT_EQ(chmod((dir / "roots/OUT.SCR").c_str(), 0644), 0);
    EXPECT_EQ(as_nobody("env TMPDIR=tmp $SCRTOOL make -o roots/OUT.SCR m.txt 2> err.txt"), 1);
    EXPECT_EQ(read_file(dir / "err.txt"),
              "scrtool: roots/OUT.SCR: cannot create: Permission denied\n");
    EXPECT_EQ(testing::sorted_names(dir / "tmp"), names{});
}

// A replaced file keeps its access control list and extended attributes, as
// it is rewritten in place; the list's mask stays the mask, and the group's
// own bits are not widened to it.
TEST_F(scrtool_run, keeps_the_access_list_and_attributes_of_a_replaced_file) {
    if (std::system("command -v setfacl > /dev/null && command -v setfattr > /dev/null") != 0) {
        TXTCEL_SKIP("setfacl and setfattr (Debian packages acl and attr) are not installed");
    }
    write_file(dir / "m.txt", "Hi\n");
    write_file(dir / "f.scr", cells("AB", 7));
    ASSERT_EQ(chmod((dir / "f.scr").c_str(), 0640), 0);
    if (run_shell(dir.path(),
                  "setfacl -m u:65534:rw,g::r,m::rw f.scr && setfattr -n user.note -v kept f.scr",
                  false) != 0) {
        TXTCEL_SKIP("the file system takes no access control list or user attribute");
    }
    const std::string show = "getfacl -n f.scr > acl.txt 2>&1; getfattr -d f.scr >> acl.txt 2>&1";
    ASSERT_EQ(run_shell(dir.path(), show, false), 0);
    const std::string before = read_file(dir / "acl.txt");
    ASSERT_NE(before.find("user:65534:rw-"), std::string::npos) << before;
    ASSERT_NE(before.find("user.note=\"kept\""), std::string::npos) << before;
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{"sauce", "add", "--title", "T", "f.scr"},
          std::vector<std::string>{"sauce", "strip", "f.scr"},
          std::vector<std::string>{"make", "-o", "f.scr", "m.txt"}}) {
        SCOPED_TRACE(arguments[0] + " " + arguments[1]);
        run_result r = run(arguments);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.err, "");
        ASSERT_EQ(run_shell(dir.path(), show, false), 0);
        EXPECT_EQ(read_file(dir / "acl.txt"), before);
        EXPECT_EQ(files(), (names{"acl.txt", "f.scr", "m.txt"}));
    }
    EXPECT_EQ(read_file(dir / "f.scr"), row("Hi", 7));
}

// A signal that ends a run removes its temporary file; the target keeps its
// bytes, and the status is the signal's.
TEST_F(scrtool_run, removes_its_temporary_file_when_ended_by_a_signal) {
    ASSERT_EQ(mkfifo((dir / "pipe").c_str(), 0600), 0);
    write_file(dir / "OUT.SCR", "old");
    for (int signal_number : {SIGINT, SIGTERM, SIGHUP}) {
        SCOPED_TRACE(signal_number);
        pid_t child = fork();
        if (child == 0) {
            if (chdir(dir.path().c_str()) != 0) _exit(127);
            signal(signal_number, SIG_DFL);
            execl(SCRTOOL_BINARY, SCRTOOL_BINARY, "make", "-o", "OUT.SCR", "pipe", nullptr);
            _exit(127);
        }
        int fifo = open((dir / "pipe").c_str(), O_WRONLY);
        ASSERT_GE(fifo, 0);
        ASSERT_EQ(write(fifo, "some text\n", 10), 10);
        // Wait for the temporary file, then end the run.
        for (int tries = 0; tries < 3000 && files().size() < 3; ++tries) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        EXPECT_EQ(files().size(), 3u) << "the temporary file beside OUT.SCR";
        kill(child, signal_number);
        int status = 0;
        waitpid(child, &status, 0);
        close(fifo);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal_number);
        EXPECT_EQ(files(), (names{"OUT.SCR", "pipe"}));
        EXPECT_EQ(read_file(dir / "OUT.SCR"), "old");
    }
}

// A signal that the run was started ignoring (as nohup starts it ignoring
// SIGHUP, and a shell its background jobs SIGINT) stays ignored: the run
// goes on to write its output.
TEST_F(scrtool_run, keeps_ignoring_the_signals_it_was_started_ignoring) {
    ASSERT_EQ(mkfifo((dir / "pipe").c_str(), 0600), 0);
    for (int signal_number : {SIGINT, SIGTERM, SIGHUP}) {
        SCOPED_TRACE(signal_number);
        write_file(dir / "OUT.SCR", "old");
        pid_t child = fork();
        if (child == 0) {
            if (chdir(dir.path().c_str()) != 0) _exit(127);
            signal(signal_number, SIG_IGN);
            execl(SCRTOOL_BINARY, SCRTOOL_BINARY, "make", "-o", "OUT.SCR", "pipe", nullptr);
            _exit(127);
        }
        // The pipe opens once the run reads it, its handlers set by then.
        int fifo = open((dir / "pipe").c_str(), O_WRONLY);
        ASSERT_GE(fifo, 0);
        ASSERT_EQ(kill(child, signal_number), 0);
        // A run that the signal ended has closed the pipe: not this test's end.
        void (*pipe_action)(int) = signal(SIGPIPE, SIG_IGN);
        EXPECT_EQ(write(fifo, "Hi\n", 3), 3);
        signal(SIGPIPE, pipe_action);
        close(fifo);
        int status = 0;
        waitpid(child, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
        EXPECT_EQ(read_file(dir / "OUT.SCR"), row("Hi", 7));
        EXPECT_EQ(files(), (names{"OUT.SCR", "pipe"}));
    }
}

// A reader that closes its pipe early (as `head -n 1` does) has what it
// wants: the run ends quietly, by SIGPIPE as a shell expects, in every
// subcommand that writes standard output, and leaves no file behind.
TEST_F(scrtool_run, ends_quietly_by_sigpipe_when_its_reader_goes) {
    std::string screen;
    const std::string letters = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    for (int r = 0; r < 2000; ++r) screen += cells(std::string(80, letters[r % 26]), 7);
    write_file(dir / "big.scr", screen);
    write_file(dir / "big.txt", std::string(400000, 'x'));
    const std::vector<std::vector<std::string>> commands = {
        {"text", "big.scr"},
        {"text", "-e", "cp437", "big.scr"},
        {"make", "big.txt"},
        {"make", "-e", "utf-8", "big.txt"},
        {"ansi", "big.scr"},
        {"xbin", "big.scr"},
        {"sauce", "add", "-o", "-", "big.scr"},
        {"text", "-o", "/dev/stdout", "big.scr"},
    };
    for (const auto& arguments : commands) {
        SCOPED_TRACE(arguments[0] + " " + arguments[1]);
        run_result r = testing::run_binary(SCRTOOL_BINARY, dir.path(), arguments,
                                           testing::stdout_kind::broken_pipe);
        EXPECT_EQ(r.signal, SIGPIPE);
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(files(), (names{"big.scr", "big.txt"}));
    }
}

// A run started with SIGPIPE ignored has been asked to hear of a broken
// pipe as a failed write: it says so and fails, as cat(1) then does.
TEST_F(scrtool_run, reports_a_broken_pipe_when_started_ignoring_sigpipe) {
    std::string screen;
    for (int r = 0; r < 2000; ++r) screen += cells(std::string(80, 'A'), 7);
    write_file(dir / "big.scr", screen);
    run_result r = testing::run_binary("sh", dir.path(),
                                       {"-c", "trap '' PIPE && exec \"$0\" text big.scr",
                                        testing::program_under_test(SCRTOOL_BINARY)},
                                       testing::stdout_kind::broken_pipe);
    EXPECT_EQ(r.signal, 0);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "scrtool: -: write failed: Broken pipe\n");
    EXPECT_EQ(files(), names{"big.scr"});
}

}  // namespace
}  // namespace txtcel
