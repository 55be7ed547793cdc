// Every subcommand over every format: one screen, written as a screen image,
// an XBin file and ANSI art, reads the same through each subcommand, from a
// file and from a pipe.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "format_bytes.h"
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
    {"screen", "screen.scr"}, {"xbin", "screen.xb"},     {"ansi", "screen.ans"},
    {"bin", "art.bin"},       {"pcboard", "screen.pcb"}, {"pipe", "screen.pip"},
    {"ctrl-a", "screen.msg"}, {"avatar", "screen.avt"},
};

// The screen in a bulletin board's colour codes, the width in the record
// sauce add writes.
const char* const PCBOARD = "@X1FH@X2Ei@X07 @X4C\xDB@X8Ax@X07 o@X70k@X0C!@X07   ";
const char* const PIPE = "|15|17H|14|18i|07|16 |12|20\xDB|10|24x|07|16 o|00|23k|12|16!|07   ";
const char* const CTRL_A =
    "\x01n\x01w\x01h\x01"
    "4H\x01n\x01y\x01h\x01"
    "2i\x01n \x01r\x01h\x01"
    "1\xDB"
    "\x01n\x01g\x01h\x01ix\x01n o\x01k\x01"
    "7k\x01n\x01r\x01h!\x01n   ";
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
        std::filesystem::copy_file(dir / "screen.scr", dir / "art.bin");
        const std::pair<const char*, const char*> coded[] = {
            {"screen.pcb", PCBOARD}, {"screen.pip", PIPE}, {"screen.msg", CTRL_A}};
        for (const auto& [name, bytes] : coded) {
            write_file(dir / name, bytes);
            ASSERT_EQ(run({"sauce", "add", "--width", "6", name}).status, 0) << name;
        }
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
    // An XBin file is written again, as any format is.
    for (const char* name : {"screen.scr", "screen.ans", "screen.xb"}) {
        run_result r = run({"xbin", "--no-sauce", "-o", "-", name});
        EXPECT_EQ(r.status, 0) << name << ": " << r.err;
        EXPECT_EQ(r.out, read_file(dir / "screen.xb").substr(0, r.out.size())) << name;
    }
    run_result r;
    r = run({"xbin", "--extract", "-o", "-", "screen.xb"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out.substr(0, CELLS.size()), CELLS);
    r = run({"ansi", "--extract", "-o", "-", "screen.ans"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out.substr(0, CELLS.size()), CELLS);
}

// bin writes the cells of any format as a screen image, its width in a
// BinaryText record; several files go each beside its input.
TEST_F(every_format, writes_each_as_a_screen_image) {
    const std::string image = same_for_each({"bin", "-o", "-"});
    EXPECT_EQ(image.substr(0, CELLS.size()), CELLS);
    run_result r = run({"sauce", "show", "--json", "-"}, image);
    EXPECT_NE(r.out.find("\"data_type\": 5,"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("\"width\": 6,"), std::string::npos) << r.out;
    r = run({"bin", "--no-sauce", "-o", "-", "screen.ans"});
    EXPECT_EQ(r.out, CELLS);
    EXPECT_EQ(r.err,
              "scrtool: screen.ans: warning: its width of 6 cells is lost, with --no-sauce\n");

    std::filesystem::copy_file(dir / "screen.xb", dir / "copy.xb");
    r = run({"bin", "screen.ans", "copy.xb"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(read_file(dir / "screen.bin"), image);
    EXPECT_EQ(read_file(dir / "copy.bin"), image);
    r = run({"bin", "-o", "-", "-w", "4", "--from", "xbin", "-"}, read_file(dir / "screen.xb"));
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out.substr(0, CELLS.size()), CELLS);
    EXPECT_EQ(r.err,
              "scrtool: -: a SAUCE record is added, as otherwise its width of 4 cells is lost\n");
}

TEST_F(every_format, gives_each_the_record_of_its_format) {
    struct expected {
        const char* name;
        const char* type;  // data type and file type, as sauce show --json says them
    } const cases[] = {
        {"screen.scr", "\"data_type\": 5, \"data_type_name\": \"BinaryText\", \"file_type\": 3,"},
        {"screen.xb", "\"data_type\": 6, \"data_type_name\": \"XBin\", \"file_type\": 0,"},
        {"screen.ans", "\"data_type\": 1, \"data_type_name\": \"Character\", \"file_type\": 1,"},
        {"screen.pcb", "\"data_type\": 1, \"data_type_name\": \"Character\", \"file_type\": 4,"},
        {"screen.pip", "\"data_type\": 1, \"data_type_name\": \"Character\", \"file_type\": 0,"},
        {"screen.msg", "\"data_type\": 1, \"data_type_name\": \"Character\", \"file_type\": 0,"},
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

// xbin keeps the palette and the font of the screen it reads; bin and
// --extract say they are not kept.
TEST_F(every_format, keeps_a_palette_and_a_font_where_the_output_holds_them) {
    testing::xbin_parts parts;
    parts.width = 6;
    parts.height = 2;
    parts.flags = testing::XBIN_PALETTE | testing::XBIN_FONT;
    parts.font_height = 8;
    for (int i = 0; i < 48; ++i) parts.palette += static_cast<char>(i % 64);
    for (int i = 0; i < 8 * 256; ++i) parts.font += static_cast<char>(i * 7);
    parts.cells = CELLS;
    const std::string kept = testing::xbin_file(parts);
    write_file(dir / "kept.xb", kept);
    run_result r = run({"xbin", "--no-sauce", "-o", "-", "kept.xb"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, kept);
    r = run({"xbin", "--compress", "--no-sauce", "-o", "small.xb", "kept.xb"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(run({"show", "--truecolor", "--color", "always", "small.xb"}).out,
              run({"show", "--truecolor", "--color", "always", "kept.xb"}).out);
    r = run({"bin", "-o", "-", "kept.xb"});
    EXPECT_EQ(r.err,
              "scrtool: kept.xb: warning: its palette is not kept: a screen image has none\n"
              "scrtool: kept.xb: warning: its font is not kept: a screen image has none\n"
              "scrtool: kept.xb: a SAUCE record is added, as otherwise its width of 6 cells is "
              "lost\n");
}

// Plain text is drawn as ANSI art is, and sauce add gives it a record of
// Character ASCII, by its name or as --from says.
TEST_F(every_format, reads_plain_text_by_its_name_or_as_from_says) {
    write_file(dir / "FILE_ID.DIZ", "Hi\r\nok!\r\n");
    write_file(dir / "notes.dat", "Hi\r\nok!\r\n");
    EXPECT_EQ(run({"text", "FILE_ID.DIZ"}).out, "Hi\nok!\n");
    EXPECT_EQ(run({"text", "--from", "ascii", "notes.dat"}).out, "Hi\nok!\n");
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{"FILE_ID.DIZ"}, {"--from", "ascii", "notes.dat"}}) {
        std::vector<std::string> add = {"sauce", "add", "-o", "added"};
        add.insert(add.end(), arguments.begin(), arguments.end());
        run_result r = run(add);
        ASSERT_EQ(r.status, 0) << r.err;
        r = run({"sauce", "show", "--json", "added"});
        EXPECT_NE(r.out.find("\"data_type\": 1, \"data_type_name\": \"Character\", "
                             "\"file_type\": 0, \"file_type_name\": \"ASCII\""),
                  std::string::npos)
            << r.out;
        std::filesystem::remove(dir / "added");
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
