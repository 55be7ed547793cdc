// Every subcommand over every format: one screen, written as a screen image,
// an XBin file and ANSI art, reads the same through each subcommand, from a
// file and from a pipe.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <thread>
#include <vector>

#include "run_binary.h"
#include "scrtool_test.h"

namespace txtcel {
namespace {

using testing::read_file;
using testing::run_result;
using testing::write_file;

// 6 cells a row, 2 rows: colours, a blinking cell (bit 7), a block and
// blanks at the ends of the rows.
const std::string CELLS = std::string("H\x1Fi\x2E \x07\xDB\x4Cx\x8A \x07", 12) +
                          std::string("o\x07k\x70!\x0C \x07 \x07 \x07", 12);

// One screen in each format, and how each is named for --from.
struct format_file {
    const char* from;
    const char* name;
};
const format_file FILES[] = {
    {"screen", "screen.scr"},
    {"xbin", "screen.xb"},
    {"ansi", "screen.ans"},
    {"avatar", "screen.avt"},
};

// The screen as Avatar codes: each attribute set, bit 7 by blink, the rows
// wrapping at the record's width.
const std::string AVATAR =
    "\x16\x01\x1fH\x16\x01\x2ei\x16\x01\x07 \x16\x01\x4c\xdb\x16\x01\x0a\x16\x02x"
    "\x16\x01\x07 \x16\x01\x07o\x16\x01\x70k\x16\x01\x0c!\x16\x01\x07\x19 \x03";

class every_format : public testing::scrtool_test {
  protected:
    void SetUp() override {
        scrtool_test::SetUp();
        write_file(dir / "screen.scr", CELLS);
        ASSERT_EQ(run({"sauce", "add", "--width", "6", "screen.scr"}).status, 0);
        ASSERT_EQ(run({"xbin", "screen.scr", "-o", "screen.xb"}).status, 0);
        ASSERT_EQ(run({"ansi", "screen.scr", "-o", "screen.ans"}).status, 0);
        write_file(dir / "screen.avt", AVATAR);
        ASSERT_EQ(run({"sauce", "add", "--width", "6", "screen.avt"}).status, 0);
    }

    // What `arguments` then each file writes on standard output, the same
    // for every format.
    std::string same_for_each(std::vector<std::string> arguments) {
        std::string first;
        for (const format_file& file : FILES) {
            std::vector<std::string> with_file = arguments;
            with_file.push_back(file.name);
            run_result r = run(with_file);
            EXPECT_EQ(r.status, 0) << file.name << ": " << r.err;
            EXPECT_EQ(r.err, "") << file.name;
            if (&file == FILES) {
                first = r.out;
            } else {
                EXPECT_EQ(r.out, first) << arguments[0] << " of " << file.name;
            }
        }
        return first;
    }
};

TEST_F(every_format, shows_and_gives_the_text_of_each_alike) {
    EXPECT_EQ(same_for_each({"text"}), "Hi \xE2\x96\x88x\nok!\n");
    const std::string shown = same_for_each({"show", "--color", "always"});
    EXPECT_NE(shown.find("\x1b[0;92;40;5mx"), std::string::npos) << "bit 7 blinks";
    same_for_each({"show", "--color", "always", "--truecolor", "--ice"});
}

TEST_F(every_format, reads_each_from_a_pipe_as_from_a_file) {
    const std::string from_file = same_for_each({"show", "--color", "always"});
    for (const format_file& file : FILES) {
        // A pipe's record is found only at its end: -w gives the width.
        run_result r = run({"show", "--color", "always", "-w", "6", "--from", file.from},
                           read_file(dir / file.name));
        EXPECT_EQ(r.status, 0) << file.name << ": " << r.err;
        EXPECT_EQ(r.out, from_file) << file.name;
    }
    // A subcommand that spools a pipe reads it whole, its record first, as
    // a file.
    const std::vector<std::vector<std::string>> spooling = {
        {"ansi", "--blank-controls"}, {"ansi"}, {"xbin"}};
    for (const format_file& file : FILES) {
        for (std::vector<std::string> arguments : spooling) {
            if (arguments[0] == "xbin" && std::string(file.from) == "xbin") continue;
            arguments.insert(arguments.end(), {"--from", file.from, "-o", "-"});
            std::vector<std::string> named = arguments;
            named.push_back(file.name);
            arguments.push_back("-");
            run_result piped = run(arguments, read_file(dir / file.name));
            EXPECT_EQ(piped.status, 0) << arguments[0] << " of " << file.name << ": " << piped.err;
            EXPECT_EQ(piped.out, run(named).out) << arguments[0] << " of " << file.name;
        }
    }
    // An XBin file is known by its start, through a pipe too.
    run_result r = run({"text"}, read_file(dir / "screen.xb"));
    EXPECT_EQ(r.out, "Hi \xE2\x96\x88x\nok!\n");
}

// A pipe is known by its name's ending, as a file is, and spooled for a
// format read as a file; one read as a screen image whose record at its
// end says another format is said to be.
TEST_F(every_format, reads_a_pipe_as_its_name_or_its_record_says) {
    ASSERT_EQ(mkfifo((dir / "fifo.ans").c_str(), 0600), 0);
    const std::string art = read_file(dir / "screen.ans");
    std::thread writer([&] {
        int fifo = open((dir / "fifo.ans").c_str(), O_WRONLY);
        if (fifo < 0) return;
        EXPECT_EQ(write(fifo, art.data(), art.size()), static_cast<ssize_t>(art.size()));
        close(fifo);
    });
    run_result r = run({"text", "fifo.ans"});
    writer.join();
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "Hi \xE2\x96\x88x\nok!\n");

    r = run({"text", "-"}, art);
    EXPECT_NE(r.err.find("scrtool: -: warning: its record says it is ANSI art, which a pipe is "
                         "read as only with --from ansi\n"),
              std::string::npos)
        << r.err;
    r = run({"text", "--from", "screen", "-"}, art);
    EXPECT_EQ(r.err.find("warning"), std::string::npos) << r.err;
}

TEST_F(every_format, converts_each_alike) {
    same_for_each({"ansi", "--no-sauce", "-o", "-"});
    same_for_each({"ansi", "-o", "-"});
    for (const char* name : {"screen.scr", "screen.ans"}) {
        run_result r = run({"xbin", "--no-sauce", "-o", "-", name});
        EXPECT_EQ(r.status, 0) << name << ": " << r.err;
        EXPECT_EQ(r.out, read_file(dir / "screen.xb").substr(0, r.out.size())) << name;
    }
    run_result r = run({"xbin", "-o", "-", "screen.xb"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "scrtool: screen.xb: is an XBin file already; --extract turns it back\n");
    r = run({"xbin", "--extract", "-o", "-", "screen.xb"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out.substr(0, CELLS.size()), CELLS);
    r = run({"ansi", "--extract", "-o", "-", "screen.ans"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out.substr(0, CELLS.size()), CELLS);
}

TEST_F(every_format, gives_each_the_record_of_its_format) {
    struct expected {
        const char* name;
        const char* type;  // data type and file type, as sauce show --json says them
    } const cases[] = {
        {"screen.scr", "\"data_type\": 5, \"data_type_name\": \"BinaryText\", \"file_type\": 3,"},
        {"screen.xb", "\"data_type\": 6, \"data_type_name\": \"XBin\", \"file_type\": 0,"},
        {"screen.ans", "\"data_type\": 1, \"data_type_name\": \"Character\", \"file_type\": 1,"},
        {"screen.avt", "\"data_type\": 1, \"data_type_name\": \"Character\", \"file_type\": 5,"},
    };
    for (const expected& c : cases) {
        run_result r = run({"sauce", "add", "--replace", "--width", "6", "-o", "added", c.name});
        ASSERT_EQ(r.status, 0) << c.name << ": " << r.err;
        r = run({"sauce", "show", "--json", "added"});
        EXPECT_NE(r.out.find(c.type), std::string::npos) << c.name << ": " << r.out;
        EXPECT_NE(r.out.find("\"width\": 6,"), std::string::npos) << c.name << ": " << r.out;
    }
}

#if defined(SCRTOOL_PNG)
TEST_F(every_format, draws_each_alike) {
    for (const char* i : {"", "--ice"}) {
        std::vector<std::string> arguments = {"png", "-o", "-"};
        if (*i != '\0') arguments.push_back(i);
        same_for_each(arguments);
    }
}
#endif

}  // namespace
}  // namespace txtcel
