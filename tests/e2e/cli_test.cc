// The built program on real files in a temporary directory: what a user
// sees on standard output, the exit status, and the files left behind.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "fifo.h"
#include "read_gate.h"
#include "run_binary.h"
#include "screen_bytes.h"
#include "screen_model.h"
#include "temp_dir.h"

namespace txtcel {
namespace {

namespace fs = std::filesystem;
using testing::blanks;
using testing::cells;
using testing::model_screen;
using testing::read_file;
using testing::row;
using testing::run_result;
using testing::stdout_kind;
using testing::write_file;

class txtcel_run : public ::testing::Test {
  protected:
    testing::temp_dir dir;

    // A test thread writing to a FIFO the program left must see the write
    // fail, not end the test by a signal.
    void SetUp() override { signal(SIGPIPE, SIG_IGN); }

    run_result run(const std::vector<std::string>& arguments, stdout_kind out = stdout_kind::pipe,
                   rlim_t address_space = RLIM_INFINITY) {
        run_result r = testing::run_binary(testing::program_under_test(TXTCEL_BINARY), dir.path(),
                                           arguments, out, address_space);
        EXPECT_EQ(r.err, "") << "nothing goes to standard error";
        EXPECT_EQ(r.signal, 0) << "the program must not die by a signal";
        return r;
    }

    // The names in the directory, sorted.
    std::vector<std::string> files() { return testing::sorted_names(dir.path()); }

    void expect_failure(const run_result& r, const std::string& message) {
        EXPECT_EQ(r.status, 255);
        EXPECT_EQ(r.out, message + "\n");
    }
};

using names = std::vector<std::string>;

TEST_F(txtcel_run, converts_the_fixture_beside_the_input) {
    fs::copy_file(fs::path(TXTCEL_FIXTURES) / "menu.txt", dir / "menu.txt");
    run_result r = run({"menu.txt", "30"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(read_file(dir / "MENU.SCR"), read_file(fs::path(TXTCEL_FIXTURES) / "menu-30.scr"));
}

TEST_F(txtcel_run, uses_attribute_7_by_default_and_ignores_extra_arguments) {
    write_file(dir / "a.txt", "A\r\n");
    EXPECT_EQ(run({"a.txt"}).status, 0);
    EXPECT_EQ(read_file(dir / "A.SCR"), row("A", 7));
    EXPECT_EQ(run({"a.txt", "14", "extra", "more"}).status, 0);
    EXPECT_EQ(read_file(dir / "A.SCR"), row("A", 14));
}

TEST_F(txtcel_run, replaces_an_existing_output_and_leaves_the_input_alone) {
    write_file(dir / "a.txt", "AB");
    write_file(dir / "A.SCR", std::string(5000, 'o'));
    EXPECT_EQ(run({"a.txt"}).status, 0);
    EXPECT_EQ(read_file(dir / "A.SCR"), cells("AB", 7));
    EXPECT_EQ(read_file(dir / "a.txt"), "AB");
}

TEST_F(txtcel_run, converts_an_empty_input_to_an_empty_screen) {
    write_file(dir / "empty", "");
    EXPECT_EQ(run({"empty"}).status, 0);
    EXPECT_EQ(read_file(dir / "EMPTY.SCR"), "");
}

TEST_F(txtcel_run, prints_the_usage_without_arguments) {
    expect_failure(run({}), "usage: txtcel infile attribute");
    EXPECT_EQ(files(), names{});
}

TEST_F(txtcel_run, names_a_missing_input_in_upper_case) {
    expect_failure(run({"readme.txt"}), "Cannot find file README.TXT.");
    expect_failure(run({"readme.txt", "abc"}), "Cannot find file README.TXT.");
    EXPECT_EQ(files(), names{});
}

TEST_F(txtcel_run, refuses_a_directory_as_input) {
    fs::create_directory(dir / "docs");
    expect_failure(run({"docs"}), "Cannot find file DOCS.");
    EXPECT_EQ(files(), names{"docs"});
}

TEST_F(txtcel_run, refuses_an_unreadable_input) {
    if (geteuid() == 0) GTEST_SKIP() << "root reads every file";
    write_file(dir / "secret.txt", "x");
    fs::permissions(dir / "secret.txt", fs::perms::none);
    expect_failure(run({"secret.txt"}), "Cannot find file SECRET.TXT.");
}

TEST_F(txtcel_run, refuses_a_bad_attribute_and_creates_nothing) {
    write_file(dir / "a.txt", "A");
    for (const std::string& bad : std::vector<std::string>{
             "0", "256", "-7", "abc", "0x1F", "", "65536", "- 14", "\n14", std::string(60, '9')}) {
        expect_failure(run({"a.txt", bad}), "Bad attribute.");
    }
    EXPECT_EQ(files(), names{"a.txt"});
}

TEST_F(txtcel_run, reads_the_attribute_as_a_dos_program_would) {
    write_file(dir / "a.txt", "A");
    struct {
        std::string argument;
        int attribute;
    } const cases[] = {{"14", 14},    {" +14", 14},  {"14abc", 14},
                       {"\t14", 14},  {"1 4", 1},    {"255", 255},
                       {"65550", 14}, {"-65535", 1}, {"-" + std::string(60, '9'), 1}};
    for (const auto& c : cases) {
        run_result r = run({"a.txt", c.argument});
        EXPECT_EQ(r.status, 0) << c.argument;
        EXPECT_EQ(read_file(dir / "A.SCR"), cells("A", static_cast<unsigned char>(c.attribute)))
            << c.argument;
    }
}

TEST_F(txtcel_run, refuses_an_output_that_is_the_input_itself) {
    const std::string text = "precious\r\n";
    write_file(dir / "MENU.SCR", text);
    fs::create_hard_link(dir / "MENU.SCR", dir / "HARD.SCR");
    fs::create_symlink("MENU.SCR", dir / "LINK.SCR");
    for (std::string input : {"MENU.SCR", "hard.txt", "link"}) {
        if (input == "hard.txt") fs::create_hard_link(dir / "MENU.SCR", dir / input);
        if (input == "link") fs::create_symlink("MENU.SCR", dir / input);
        std::string output = input == "MENU.SCR" ? "MENU.SCR"
                             : input == "link"   ? "LINK.SCR"
                                                 : "HARD.SCR";
        expect_failure(run({input}), "Error opening output file " + output + ".");
        EXPECT_EQ(read_file(dir / "MENU.SCR"), text) << input;
    }
}

TEST_F(txtcel_run, writes_to_a_device_named_as_the_output) {
    write_file(dir / "a.txt", "Hello\r\n");
    fs::create_symlink("/dev/null", dir / "A.SCR");
    EXPECT_EQ(run({"a.txt"}).status, 0);
}

TEST_F(txtcel_run, names_an_output_it_cannot_create) {
    fs::create_directory(dir / "docs");
    write_file(dir / "docs" / "menu.txt", "A");
    // '/' is no separator: the name is DOCS/MENU.SCR, and there is no DOCS.
    expect_failure(run({"docs/menu.txt"}), "Error opening output file DOCS/MENU.SCR.");
    write_file(dir / "x.txt", "A");
    fs::create_directory(dir / "X.SCR");
    expect_failure(run({"x.txt"}), "Error opening output file X.SCR.");
    EXPECT_EQ(files(), (names{"X.SCR", "docs", "x.txt"}));
}

TEST_F(txtcel_run, keeps_a_long_derived_name_whole) {
    const std::string directory_part(120, 'd');
    write_file(dir / (directory_part + "\\menu.txt"), "A");
    EXPECT_EQ(run({directory_part + "\\menu.txt"}).status, 0);
    EXPECT_EQ(read_file(dir / (std::string(120, 'D') + "\\MENU.SCR")), cells("A", 7));
}

TEST_F(txtcel_run, never_pads_long_lines) {
    for (std::size_t length : {80, 32768, 65536, 65546, 70000}) {
        write_file(dir / "long.txt", std::string(length, 'x') + "\r\nA\r\n");
        EXPECT_EQ(run({"long.txt"}).status, 0);
        EXPECT_EQ(read_file(dir / "LONG.SCR"), cells(std::string(length, 'x'), 7) + row("A", 7))
            << length;
    }
}

TEST_F(txtcel_run, reads_a_pipe_in_full_after_the_length_warning) {
    ASSERT_EQ(mkfifo((dir / "pipe").c_str(), 0600), 0);
    pid_t writer = fork();
    if (writer == 0) {
        int fd = open((dir / "pipe").c_str(), O_WRONLY);
        std::string text =
            "AB\r\nC\x1a"
            "D";
        ssize_t ignored = write(fd, text.data(), text.size());
        (void)ignored;
        _exit(0);
    }
    run_result r = run({"pipe"});
    waitpid(writer, nullptr, 0);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "Error determining file length: using default 2,000 bytes.\n");
    EXPECT_EQ(read_file(dir / "PIPE.SCR"), row("AB", 7) + cells("C", 7));
}

TEST_F(txtcel_run, reports_a_full_disk_at_the_close_or_inside_the_loop) {
    fs::create_symlink("/dev/full", dir / "SMALL.SCR");
    write_file(dir / "small.txt", "A\r\n");
    expect_failure(run({"small.txt"}), "Error closing files.");

    fs::create_symlink("/dev/full", dir / "LARGE.SCR");
    write_file(dir / "large.txt", std::string(100000, '\n'));  // 16 MB of cells
    expect_failure(run({"large.txt"}), "Error writing output file.");
}

TEST_F(txtcel_run, reports_an_input_that_fails_to_read) {
    // /proc/self/mem opens, cannot seek to its end and fails its first read.
    fs::create_symlink("/proc/self/mem", dir / "mem");
    expect_failure(run({"mem"}),
                   "Error determining file length: using default 2,000 bytes.\n"
                   "Error reading input file.");
    EXPECT_EQ(read_file(dir / "MEM.SCR"), "");
}

TEST_F(txtcel_run, exits_with_its_own_status_when_standard_output_is_gone) {
    write_file(dir / "a.txt", "A");
    for (stdout_kind kind : {stdout_kind::closed, stdout_kind::broken_pipe}) {
        EXPECT_EQ(run({"a.txt"}, kind).status, 0);
        EXPECT_EQ(read_file(dir / "A.SCR"), cells("A", 7));
        EXPECT_EQ(run({"missing"}, kind).status, 255);
        EXPECT_EQ(run({}, kind).status, 255);
    }
    EXPECT_EQ(files(), (names{"A.SCR", "a.txt"}));
}

// Each failure leaves the input as it was, its bytes and its time of change.
TEST_F(txtcel_run, leaves_the_input_untouched_whatever_fails) {
    const std::string text = "keep\r\n" + std::string(100000, '\n');
    struct failing_run {
        std::string input;
        std::string setup;  // what stands at the output's name
        std::vector<std::string> more_arguments;
    } const runs[] = {
        {"full.txt", "/dev/full", {}},    // the disk fills inside the loop
        {"nodir/a.txt", "missing", {}},   // NODIR/A.SCR cannot be created
        {"x.txt", "directory", {}},       // X.SCR is a directory
        {"bad.txt", "nothing", {"256"}},  // a bad attribute
    };
    fs::create_directory(dir / "nodir");
    for (const failing_run& f : runs) {
        write_file(dir / f.input, text);
        if (f.setup == "/dev/full") fs::create_symlink("/dev/full", dir / "FULL.SCR");
        if (f.setup == "directory") fs::create_directory(dir / "X.SCR");
        const fs::file_time_type changed = fs::last_write_time(dir / f.input);
        std::vector<std::string> arguments = {f.input};
        arguments.insert(arguments.end(), f.more_arguments.begin(), f.more_arguments.end());
        EXPECT_EQ(run(arguments).status, 255) << f.input;
        EXPECT_EQ(read_file(dir / f.input), text) << f.input;
        EXPECT_EQ(fs::last_write_time(dir / f.input), changed) << f.input;
    }
}

// The output is a pipe whose reader takes the first bytes and goes away. The
// next write fails (the program takes no signal for it) and the run ends with
// its message; the reader got the start of the screen, as it is.
TEST_F(txtcel_run, reports_an_output_pipe_whose_reader_left) {
    write_file(dir / "lines.txt", std::string(100000, '\n'));  // 16 MB of cells
    ASSERT_EQ(mkfifo((dir / "LINES.SCR").c_str(), 0600), 0);
    std::string taken;
    std::thread reader([&] {
        int fifo = open((dir / "LINES.SCR").c_str(), O_RDONLY);
        char chunk[1000];
        ssize_t got;
        while (taken.size() < sizeof chunk &&
               (got = read(fifo, chunk, sizeof chunk - taken.size())) > 0) {
            taken.append(chunk, static_cast<std::size_t>(got));
        }
        close(fifo);
    });
    run_result r = run({"lines.txt"});
    testing::release_fifo(dir / "LINES.SCR");
    reader.join();
    expect_failure(r, "Error writing output file.");
    EXPECT_EQ(taken, blanks(500, 7));
    EXPECT_EQ(read_file(dir / "lines.txt"), std::string(100000, '\n'));
}

// Whether standard output is closed, a pipe nobody reads or a full device,
// the status is the run's own: 255 after a failure, 0 after a conversion
// whose only message is the length warning.
TEST_F(txtcel_run, keeps_its_status_when_its_messages_cannot_be_written) {
    write_file(dir / "full.txt", "A\r\n");
    fs::create_symlink("/dev/full", dir / "FULL.SCR");
    fs::create_symlink("/proc/self/mem", dir / "mem");
    ASSERT_EQ(mkfifo((dir / "pipe").c_str(), 0600), 0);
    for (stdout_kind kind :
         {stdout_kind::closed, stdout_kind::broken_pipe, stdout_kind::full_device}) {
        EXPECT_EQ(run({"full.txt"}, kind).status, 255);  // "Error closing files."
        EXPECT_EQ(run({"mem"}, kind).status, 255);       // the warning, then the read error
        std::thread writer([&] {
            int fifo = open((dir / "pipe").c_str(), O_WRONLY);
            ssize_t ignored = write(fifo, "AB", 2);
            (void)ignored;
            close(fifo);
        });
        EXPECT_EQ(run({"pipe"}, kind).status, 0);
        testing::release_fifo(dir / "pipe");
        writer.join();
        EXPECT_EQ(read_file(dir / "PIPE.SCR"), cells("AB", 7));
    }
}

// A file size limit (as `ulimit -f` sets) acts as a full disk does: the
// system takes the bytes up to the limit, then refuses the next write and
// sends the signal that ends a process by default. The program must report
// the failed write, not die, and leave exactly the bytes taken.
TEST_F(txtcel_run, reports_a_file_size_limit_as_a_full_disk) {
    struct limit_case {
        const char* input;
        const char* output;
        std::string text;
        rlim_t limit;
        const char* message;
    } const cases[] = {
        // The one write, made by the close, is cut at the limit.
        {"small.txt", "SMALL.SCR", "A\r\n", 100, "Error closing files."},
        // A write inside the loop reaches the limit: 16 MB of cells.
        {"large.txt", "LARGE.SCR", std::string(100000, '\n'), rlim_t{1536} * 1024,
         "Error writing output file."},
    };
    for (const limit_case& c : cases) {
        SCOPED_TRACE(c.input);
        write_file(dir / c.input, c.text);
        rlimit saved;
        ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
        rlimit limited = saved;
        limited.rlim_cur = c.limit;
        ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
        run_result r = run({c.input});  // the child inherits the limit
        ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &saved), 0);
        expect_failure(r, c.message);
        EXPECT_EQ(read_file(dir / c.output), model_screen(c.text, 7).substr(0, c.limit));
    }
}

// Another process cuts the input short while txtcel reads it: just before
// the second read the file is truncated, at a length `cut` chooses from how
// far the program had read. The program must take the file as it finds it:
// the screen of every byte its reads returned, status 0, no message.
TEST_F(txtcel_run, converts_what_it_read_of_an_input_cut_short_while_read) {
    std::string text;
    for (int line = 0; text.size() < std::size_t{4} * 1024 * 1024; ++line) {
        text += "line " + std::to_string(line) + "\r\n";
    }
    struct cut_case {
        const char* name;
        std::int64_t (*cut)(const std::string& text, std::int64_t position);
    } const cases[] = {
        // The next read gets part of a load, which ends in a CR whose LF was
        // cut off: that CR is the last character, a cell of its own.
        {"inside_the_next_load",
         [](const std::string& text, std::int64_t position) {
             return static_cast<std::int64_t>(text.find('\r', position + 1000) + 1);
         }},
        // The file now ends behind the reader: the next read finds its end.
        {"behind_the_reader",
         [](const std::string&, std::int64_t position) { return position / 2; }},
    };
    for (const cut_case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path input = dir / "cut.txt";
        write_file(input, text);
        std::int64_t position = -1;
        std::int64_t length = -1;
        run_result r;
        int reads;
        {
            testing::read_gate gate(input, 2, [&](pid_t reader) {
                position = testing::file_position(reader, input);
                length = c.cut(text, position);
                if (truncate(input.c_str(), length) != 0) length = -1;
            });
            // A kernel permission, not a missing package: a plain skip even
            // where skips are otherwise failures.
            if (!gate.available())
                GTEST_SKIP() << "fanotify permission events are not allowed here";
            r = run({"cut.txt"});
            reads = gate.reads();
        }
        ASSERT_GE(reads, 2) << "the input was read at one go; nothing was cut while it was read";
        ASSERT_GT(position, 0);
        ASSERT_GE(length, 0);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.out, "");
        std::string read = text.substr(0, static_cast<std::size_t>(std::max(position, length)));
        EXPECT_EQ(read_file(dir / "CUT.SCR"), model_screen(read, 7));
    }
}

// A name's control bytes would split a message or reach the terminal as
// commands: messages show them as '?', while the file keeps its name byte
// for byte.
TEST_F(txtcel_run, shows_control_bytes_of_a_name_as_question_marks) {
    expect_failure(run({"new\nline\x1b[2J.txt"}), "Cannot find file NEW?LINE?[2J.TXT.");
    write_file(dir / "a\tb\x7f.txt", "A");
    fs::create_directory(dir / "A\tB\x7f.SCR");
    expect_failure(run({"a\tb\x7f.txt"}), "Error opening output file A?B?.SCR.");
    fs::remove(dir / "A\tB\x7f.SCR");
    EXPECT_EQ(run({"a\tb\x7f.txt"}).status, 0);
    EXPECT_EQ(read_file(dir / "A\tB\x7f.SCR"), cells("A", 7));
    // Code page 437 letters are bytes from 0x80 up: they are shown as they are.
    expect_failure(run({"\x81"
                        "ber.txt"}),
                   "Cannot find file \x81"
                   "BER.TXT.");
}

// Two runs whose inputs share a name up to the extension write one output.
// They take turns, so it ends as one whole screen image, never a mix.
TEST_F(txtcel_run, two_runs_writing_one_output_take_turns) {
    const std::string text_a = std::string(50000, '\n');                   // 8 MB of blank rows
    const std::string text_b = std::string(20000, 'b') + "\r\n" + text_a;  // a longer image
    write_file(dir / "x.txt", text_a);
    write_file(dir / "x.doc", text_b);
    const std::string screen_a = model_screen(text_a, 7);
    const std::string screen_b = model_screen(text_b, 7);
    for (int round = 0; round < 5; ++round) {
        SCOPED_TRACE(round);
        run_result first;
        std::thread other([&] { first = run({"x.txt"}); });
        run_result second = run({"x.doc"});
        other.join();
        EXPECT_EQ(first.status, 0);
        EXPECT_EQ(second.status, 0);
        std::string screen = read_file(dir / "X.SCR");
        EXPECT_TRUE(screen == screen_a || screen == screen_b)
            << "X.SCR holds " << screen.size() << " bytes, neither image";
    }
}

// A run waits while another holds the output, and writes once it is let go.
TEST_F(txtcel_run, waits_while_another_run_holds_the_output) {
    write_file(dir / "a.txt", "A\r\n");
    write_file(dir / "A.SCR", "held");
    // Close-on-exec: the program must not inherit the lock it waits for.
    int held = open((dir / "A.SCR").c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(held, 0);
    ASSERT_EQ(flock(held, LOCK_EX), 0);
    std::atomic<bool> done{false};
    run_result r;
    std::thread waiting([&] {
        r = run({"a.txt"});
        done = true;
    });
    // The run is seen waiting when /proc/locks lists a lock blocked ("->")
    // on the file; a slow machine (or valgrind) only makes that take longer.
    struct stat held_status;
    ASSERT_EQ(fstat(held, &held_status), 0);
    const std::string inode = ":" + std::to_string(held_status.st_ino) + " ";
    bool seen_waiting = false;
    for (int tries = 0; tries < 12000 && !seen_waiting && !done; ++tries) {
        std::ifstream locks("/proc/locks");
        for (std::string line; std::getline(locks, line);) {
            if (line.find("-> FLOCK") != std::string::npos &&
                line.find(inode) != std::string::npos) {
                seen_waiting = true;
            }
        }
        if (!seen_waiting) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_TRUE(seen_waiting) << "the run was never seen waiting for the lock";
    EXPECT_FALSE(done) << "the run did not wait for the lock";
    EXPECT_EQ(read_file(dir / "A.SCR"), "held");
    close(held);
    waiting.join();
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(read_file(dir / "A.SCR"), row("A", 7));
}

// Under a limit on the address space, from the lowest at which the program
// starts up to one where the conversion succeeds, each run either converts
// or fails at the step whose buffer could not be had, with its one message,
// and an existing output keeps its bytes.
TEST_F(txtcel_run, reports_a_lack_of_memory_and_keeps_the_old_output) {
#if defined(TXTCEL_SANITIZED)
    GTEST_SKIP() << "a sanitized program cannot start under an address space limit";
#endif
    if (!testing::detail::wrapper_words().empty()) {
        GTEST_SKIP() << "a program under a checker cannot start under an address space limit";
    }
    const std::string text = "A line\r\n";
    write_file(dir / "x.txt", text);
    const std::string screen = model_screen(text, 30);
    // The lowest limit, in steps of 64 KiB, at which the program reaches its
    // own code and prints the usage line.
    const rlim_t step = rlim_t{64} * 1024;
    rlim_t low = step;
    const rlim_t most = rlim_t{1} << 30;
    // Below it the loader fails, as it does for any program; that run is not
    // judged.
    auto starts = [&](rlim_t limit) {
        return testing::run_binary(testing::program_under_test(TXTCEL_BINARY), dir.path(), {},
                                   stdout_kind::pipe, limit)
                   .out == "usage: txtcel infile attribute\n";
    };
    while (low < most && !starts(low)) low += step;
    ASSERT_LT(low, most) << "the program never started";
    int conversions = 0;
    int refusals = 0;
    for (rlim_t limit = low; limit < most && conversions < 3; limit += step / 8) {
        SCOPED_TRACE(limit);
        write_file(dir / "X.SCR", "the old screen");
        run_result r = run({"x.txt", "30"}, stdout_kind::pipe, limit);
        if (r.status == 0) {
            ++conversions;
            EXPECT_EQ(r.out, "");
            EXPECT_EQ(read_file(dir / "X.SCR"), screen);
            continue;
        }
        ++refusals;
        EXPECT_EQ(r.status, 255);
        EXPECT_TRUE(r.out == "Cannot find file X.TXT.\n" ||
                    r.out == "Error opening output file X.SCR.\n")
            << r.out;
        EXPECT_EQ(read_file(dir / "X.SCR"), "the old screen");
    }
    EXPECT_EQ(conversions, 3);
    EXPECT_GT(refusals, 0) << "no limit was tight enough to refuse a buffer";
}

// With standard input and output closed and no /dev/null to keep them
// taken, the input and output must still not take their places: the length
// warning of a FIFO would then be written into the screen image. A mount
// namespace with an empty /dev shows it.
TEST_F(txtcel_run, keeps_files_off_the_standard_descriptors_without_dev_null) {
    ASSERT_EQ(mkfifo((dir / "pipe").c_str(), 0600), 0);
    std::thread writer([&] {
        int fifo = open((dir / "pipe").c_str(), O_WRONLY);
        ssize_t ignored = write(fifo, "AB\r\n", 4);
        (void)ignored;
        close(fifo);
    });
    const std::string script =
        "mount -t tmpfs none /dev 2>/dev/null || exit 77; test ! -e /dev/null || exit 77; "
        "exec \"$0\" pipe 0<&- 1>&-";
    run_result r = testing::run_binary(
        "unshare", dir.path(),
        {"-rm", "sh", "-c", script, testing::program_under_test(TXTCEL_BINARY)});
    if (r.status == 77 || r.status == 1) {
        testing::release_fifo(dir / "pipe");
        writer.join();
        // A kernel permission, not a missing package: a plain skip.
        GTEST_SKIP() << "no mount namespace may be made here (" << r.err << ")";
    }
    writer.join();
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(read_file(dir / "PIPE.SCR"), row("AB", 7));
}

}  // namespace
}  // namespace txtcel
