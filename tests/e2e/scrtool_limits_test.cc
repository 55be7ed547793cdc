// The built scrtool at the edges of its input and its resources: a pipe
// that brings more than one read takes, a device that never ends, cells
// that spell a record's ID, counts out of bounds, and too little memory.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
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
using testing::read_file;
using testing::run_result;
using testing::stdout_kind;
using testing::write_file;
using testing::xbin_file;

class scrtool_limits : public testing::scrtool_test {
  protected:
    // Runs scrtool under sh, for a redirection or a limit the test cannot
    // set up itself: "$0" is scrtool.
    run_result run_shell(const std::string& script) {
        return testing::run_binary("sh", dir.path(), {"-c", script, SCRTOOL_BINARY});
    }
};

// Row `n` of 80 cells: "row n" and blanks.
std::string numbered_row(int n) { return testing::row("row " + std::to_string(n), 7); }

// A pipe its writer made large holds more than the first read takes: the
// rest is read too, every row comes out.
TEST_F(scrtool_limits, reads_all_of_an_enlarged_pipe) {
    constexpr int ROWS = 3750;
    std::string screen;
    std::string expected;
    for (int n = 0; n < ROWS; ++n) {
        screen += numbered_row(n);
        expected += "row " + std::to_string(n) + "\n";
    }
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    if (fcntl(ends[1], F_SETPIPE_SZ, 1 << 20) < (1 << 20)) {
        close(ends[0]);
        close(ends[1]);
        GTEST_SKIP() << "a pipe cannot be made 1 MiB large here";
    }
    ASSERT_EQ(write(ends[1], screen.data(), screen.size()), static_cast<ssize_t>(screen.size()));
    close(ends[1]);
    const std::string from = " <&" + std::to_string(ends[0]);
    run_result text = run_shell("exec \"$0\" text" + from);
    close(ends[0]);
    EXPECT_EQ(text.status, 0) << text.err;
    EXPECT_EQ(text.out, expected);
}

// A character device that never ends is read on until the output can take
// no more: here a file size limit of 4 MiB on standard output.
TEST_F(scrtool_limits, reads_a_device_on_past_its_first_buffer) {
    for (const char* command : {"show --color=never", "text -e cp437"}) {
        SCOPED_TRACE(command);
        // ulimit -f counts blocks of 512 bytes in a POSIX shell.
        run_result r = run_shell(std::string("ulimit -f 8192 && exec \"$0\" ") + command +
                                 " /dev/zero > out.txt");
        EXPECT_EQ(r.status, 1) << r.err;
        EXPECT_EQ(r.err, "scrtool: -: write failed: File too large\n");
        EXPECT_EQ(fs::file_size(dir / "out.txt"), std::uintmax_t{4} << 20);
    }
}

// "SAUCE00" short of the last 128 bytes is data: the cells S, U, E and 0
// in the attributes 0x41, 0x43, 0x30 and 0x07 spell it.
TEST_F(scrtool_limits, takes_the_bytes_of_a_record_id_in_the_cells_as_cells) {
    const std::string screen =
        testing::row("A", 7) + std::string("SAUCE00\x07", 8) + testing::cells("end", 7);
    write_file(dir / "in.scr", screen);
    const std::string expected = "A\nSUE0end\n";
    run_result r = run({"text", "-e", "cp437", "-o", "out.txt", "in.scr"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(read_file(dir / "out.txt"), expected);
    r = testing::run_binary(SCRTOOL_BINARY, dir.path(), {"text", "-e", "cp437"}, stdout_kind::pipe,
                            RLIM_INFINITY, &screen);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, expected);
}

// Counts are decimal digits within their bounds, refused as usage errors
// before anything is written, naming what was given.
TEST_F(scrtool_limits, refuses_counts_out_of_bounds_naming_them) {
    write_file(dir / "in.scr", testing::row("A", 7));
    struct refusal {
        std::vector<std::string> arguments;
        std::string message;
    } const cases[] = {
        {{"bogus"}, "unknown subcommand 'bogus' (see scrtool --help)"},
        {{"sauce", "bogus", "in.scr"},
         "unknown subcommand 'sauce bogus' (see scrtool sauce --help)"},
        {{"sauce", "add", "--width", "-2", "-o", "out", "in.scr"},
         "--width: '-2' is not a number: give decimal digits (see scrtool --help)"},
        {{"show", "-w", "-2", "-o", "out", "in.scr"},
         "--width: '-2' is not a number: give decimal digits (see scrtool --help)"},
        {{"text", "-w", "1e3", "-o", "out", "in.scr"},
         "--width: '1e3' is not a number: give decimal digits (see scrtool --help)"},
        {{"make", "--rows", "-1", "-o", "out", "in.scr"},
         "--rows: '-1' is not a number: give decimal digits (see scrtool --help)"},
        {{"make", "--rows", "65536", "-o", "out", "in.scr"},
         "--rows: Value 65536 not in range 1 to 65535 (see scrtool --help)"},
        {{"make", "--rows", "1099511627776", "-o", "out", "in.scr"},
         "--rows: Value 1099511627776 not in range 1 to 65535 (see scrtool --help)"},
    };
    for (const refusal& c : cases) {
        SCOPED_TRACE(c.message);
        run_result r = run(c.arguments);
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.err, "scrtool: " + c.message + "\n");
        EXPECT_EQ(files(), std::vector<std::string>{"in.scr"});
    }
    run_result r = run({"make", "--rows", "65535", "-o", "out", "in.scr"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(fs::file_size(dir / "out"), std::uintmax_t{65535} * 160);
}

// A SAUCE record with no credits, as for an XBin file of its own.
std::string sauce_tail() {
    testing::sauce_fields record;
    record.data_type = 6;
    record.file_type = 0;
    return testing::sauce_tail(record);
}

// What an XBin file says that a screen image cannot is kept in a record
// --extract adds, or warned of as lost.
TEST_F(scrtool_limits, keeps_or_warns_of_what_extract_cannot_carry) {
    const std::string cells_132 = testing::cells(std::string(132, 'x'), 0x9E);
    testing::xbin_parts with_a_palette;
    with_a_palette.flags = testing::XBIN_PALETTE;
    with_a_palette.palette = std::string(48, '\x3f');
    with_a_palette.cells = testing::row("A", 7);
    struct extract_case {
        const char* name;
        std::string xbin;
        std::vector<std::string> options;
        std::string err;
        std::string width;  // the record's, as sauce show prints it; empty: no record
        std::string ice;
    } const cases[] = {
        {"80 wide and blinking: nothing to keep",
         xbin_file(80, 1, 0, testing::row("A", 7)),
         {},
         "",
         "",
         ""},
        {"132 wide and non-blink",
         xbin_file(132, 1, testing::XBIN_NON_BLINK, cells_132),
         {},
         "scrtool: in.xb: a SAUCE record is added, as otherwise its width of 132 cells and its iCE "
         "colours are lost\n",
         "132",
         "true"},
        {"non-blink alone",
         xbin_file(80, 1, testing::XBIN_NON_BLINK, testing::row("A", 0x9E)),
         {},
         "scrtool: in.xb: a SAUCE record is added, as otherwise its iCE colours are lost\n",
         "80",
         "true"},
        {"--no-sauce",
         xbin_file(132, 1, testing::XBIN_NON_BLINK, cells_132),
         {"--no-sauce"},
         "scrtool: in.xb: warning: its width of 132 cells and its iCE colours are lost, with "
         "--no-sauce\n",
         "",
         ""},
        {"a width no record holds",
         xbin_file(511, 1, 0, testing::cells(std::string(511, 'y'), 7)),
         {},
         "scrtool: in.xb: warning: its width of 511 cells is lost: SAUCE width 511 cannot be "
         "recorded: a screen image's width must be even, from 2 to 510\n",
         "",
         ""},
        {"a width no record holds, with a record and non-blink",
         xbin_file(3, 1, testing::XBIN_NON_BLINK, testing::cells("abc", 0x9E)) + sauce_tail(),
         {},
         "scrtool: in.xb: warning: its SAUCE record is not carried over, so its width of 3 cells "
         "and its iCE colours are lost: SAUCE width 3 cannot be recorded: a screen image's width "
         "must be even, from 2 to 510\n",
         "",
         ""},
        {"a palette",
         xbin_file(with_a_palette),
         {},
         "scrtool: in.xb: warning: its palette is not kept: a screen image has none\n",
         "",
         ""},
    };
    for (const extract_case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove(dir / "out.scr");
        write_file(dir / "in.xb", c.xbin);
        std::vector<std::string> arguments = {"xbin", "--extract", "-o", "out.scr"};
        arguments.insert(arguments.end(), c.options.begin(), c.options.end());
        arguments.push_back("in.xb");
        run_result r = run(arguments);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.err, c.err);
        run_result show = run({"sauce", "show", "out.scr"});
        if (c.width.empty()) {
            EXPECT_EQ(show.status, 1) << "a record was written";
            continue;
        }
        EXPECT_EQ(show.status, 0) << show.err;
        EXPECT_NE(show.out.find("\nwidth: " + c.width + "\n"), std::string::npos) << show.out;
        EXPECT_NE(show.out.find("\nice colours: " + c.ice + "\n"), std::string::npos) << show.out;
        EXPECT_NE(show.out.find("\ndata type: 5\n"), std::string::npos) << show.out;
    }
}

// Under a limit on the address space, from the lowest at which the program
// is loaded up to one where it succeeds, every run of each subcommand either
// does its work or says in one line that memory ran out, with status 1, the
// target as it was and no temporary file left: never an abort.
TEST_F(scrtool_limits, reports_a_lack_of_memory_in_every_subcommand) {
#if defined(TXTCEL_SANITIZED)
    GTEST_SKIP() << "a sanitized program cannot start under an address space limit";
#endif
    if (!testing::detail::wrapper_words().empty()) {
        GTEST_SKIP() << "a program under a checker cannot start under an address space limit";
    }
    const std::string screen = testing::row("A", 0x1E) + testing::row("B", 7);
    write_file(dir / "in.txt", "A line\n");
    write_file(dir / "in.scr", screen);
    ASSERT_EQ(run({"xbin", "-o", "in.xb", "in.scr"}).status, 0);
    ASSERT_EQ(run({"sauce", "add", "-o", "rec.scr", "in.scr"}).status, 0);
    const std::string old_bytes = "the old bytes";
    struct subcommand {
        std::vector<std::string> arguments;
        const char* target;  // its bytes stay, or are the run's output
    } const subcommands[] = {
        {{"make", "-o", "out", "in.txt"}, "out"},
        {{"show", "--color=always", "-o", "out", "in.scr"}, "out"},
        {{"text", "-o", "out", "in.scr"}, "out"},
        {{"xbin", "-o", "out", "in.scr"}, "out"},
        {{"xbin", "--extract", "-o", "out", "in.xb"}, "out"},
        {{"sauce", "show", "-o", "out", "rec.scr"}, "out"},
        {{"sauce", "add", "-o", "out", "in.scr"}, "out"},
        {{"sauce", "strip", "-o", "out", "rec.scr"}, "out"},
        {{"png", "-o", "out", "in.scr"}, "out"},
    };
    const rlim_t step = rlim_t{64} * 1024;
    const rlim_t most = rlim_t{1} << 30;
    for (const subcommand& command : subcommands) {
        SCOPED_TRACE(command.arguments[0] + " " + command.arguments[1]);
        fs::remove(dir / "out");
        run_result done = run(command.arguments);
        if (command.arguments[0] == "png" && done.status == 2) continue;  // built without it
        ASSERT_EQ(done.status, 0) << done.err;
        const std::string result = read_file(dir / "out");
        const std::vector<std::string> names = files();
        // Below the lowest limit the loader fails, as for any program: from
        // the first run it loads on, the steps are finer.
        rlim_t limit = step;
        auto loaded = [](const run_result& r) {
            return r.err.find("error while loading shared libraries") == std::string::npos;
        };
        int successes = 0;
        int refusals = 0;
        bool judged = false;
        // png loads its drawing library, tens of MB, so it is tried more
        // coarsely.
        const rlim_t stride = command.arguments[0] == "png" ? step * 4 : step / 4;
        for (; limit < most && successes < 3; limit += judged ? stride : step) {
            write_file(dir / "out", old_bytes);
            run_result r = testing::run_binary(SCRTOOL_BINARY, dir.path(), command.arguments,
                                               stdout_kind::pipe, limit);
            // Runs are judged from the first that reaches the program's own
            // code; the loader's own failure is not the program's, near that
            // limit as below it.
            bool own = r.status == 0 || r.err.rfind("scrtool: ", 0) == 0;
            if ((!judged && !own) || !loaded(r)) continue;
            judged = true;
            SCOPED_TRACE(limit);
            EXPECT_EQ(r.signal, 0);
            if (r.status == 0) {
                ++successes;
                EXPECT_EQ(read_file(dir / "out"), result);
            } else {
                ++refusals;
                EXPECT_EQ(r.status, 1) << r.err;
                EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
                EXPECT_EQ(r.err.rfind("scrtool: ", 0), 0u) << r.err;
                EXPECT_NE(r.err.find("memory"), std::string::npos) << r.err;
                EXPECT_EQ(read_file(dir / "out"), old_bytes);
            }
            EXPECT_EQ(files(), names) << "a temporary file was left";
        }
        EXPECT_EQ(successes, 3);
        EXPECT_GT(refusals, 0) << "no limit was tight enough to refuse";
    }
}

}  // namespace
}  // namespace txtcel
