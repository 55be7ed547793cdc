// The whole program in-process on real files in a temporary folder: what it
// writes, the messages it prints (each a line ending in CR LF), and each
// failure of the Windows calls under it, which it reports in the words it
// uses on Linux.
#include <gtest/gtest.h>
#include <windows.h>

#include <functional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "conversion/convert.h"
#include "front_end/driver.h"
#include "platform/file.h"
#include "screen_bytes.h"
#include "screen_model.h"
#include "windows_faults.h"
#include "windows_files.h"

namespace txtcel {
namespace {

using testing::captured_output;
using testing::cells;
using testing::model_screen;
using testing::read_file;
using testing::row;
using testing::temp_folder;
using testing::wide;
using testing::write_file;

struct run_result {
    int status = -1;
    std::string out;
};

// The fixtures are copied beside the test program.
std::string fixture(const std::string& name) {
    wchar_t program[MAX_PATH + 1];
    DWORD length = GetModuleFileNameW(nullptr, program, MAX_PATH + 1);
    std::string path = platform::narrow_name(std::wstring_view(program, length));
    return path.substr(0, path.find_last_of('\\') + 1) + "fixtures\\" + name;
}

// Runs in the test's folder, as the current directory.
class program_run : public ::testing::Test {
  protected:
    temp_folder folder;
    std::wstring saved_directory;

    void SetUp() override {
        saved_directory.resize(MAX_PATH + 1);
        saved_directory.resize(GetCurrentDirectoryW(MAX_PATH + 1, saved_directory.data()));
        ASSERT_TRUE(SetCurrentDirectoryW(wide(folder.path()).c_str()));
    }
    void TearDown() override { SetCurrentDirectoryW(saved_directory.c_str()); }

    run_result run(const std::vector<std::string>& arguments) {
        std::vector<const char*> argv = {"txtcel"};
        for (const std::string& argument : arguments) argv.push_back(argument.c_str());
        argv.push_back(nullptr);
        captured_output out(folder);
        run_result r;
        r.status = run_txtcel(static_cast<int>(argv.size() - 1), argv.data());
        r.out = out.text();
        return r;
    }
};

TEST_F(program_run, converts_the_fixture_beside_the_input) {
    write_file(folder / "menu.txt", read_file(fixture("menu.txt")));
    run_result r = run({"menu.txt", "30"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(read_file(folder / "MENU.SCR"), read_file(fixture("menu-30.scr")));
}

struct message_case {
    const char* label;
    std::vector<std::string> arguments;
    std::string message;  // the whole line, its CR LF included
};

TEST_F(program_run, prints_each_message_as_a_line_ending_in_cr_lf) {
    write_file(folder / "a.txt", "A");
    write_file(folder / "x.txt", "A");
    CreateDirectoryW(wide(folder / "X.SCR").c_str(), nullptr);
    CreateDirectoryW(wide(folder / "docs").c_str(), nullptr);
    const message_case cases[] = {
        {"usage", {}, "usage: txtcel infile attribute\r\n"},
        {"missing", {"readme.txt"}, "Cannot find file README.TXT.\r\n"},
        {"missing_drive", {"a:\\x.txt"}, "Cannot find file A:\\X.TXT.\r\n"},
        {"folder_as_input", {"docs"}, "Cannot find file DOCS.\r\n"},
        // A name in UTF-8, with only a to z upper-cased.
        {"name_outside_ascii",
         {"\xC3\xB1"
          "and\xC3\xBA.txt"},
         "Cannot find file \xC3\xB1"
         "AND\xC3\xBA.TXT.\r\n"},
        // Half of a UTF-16 pair, which a Windows name may hold, is not
        // UTF-8: it is shown as U+FFFD.
        {"lone_half_in_name",
         {"a\xED\xA0\x80"
          "b.txt"},
         "Cannot find file A\xEF\xBF\xBD"
         "B.TXT.\r\n"},
        {"bad_attribute", {"a.txt", "256"}, "Bad attribute.\r\n"},
        {"output_is_a_folder", {"x.txt"}, "Error opening output file X.SCR.\r\n"},
        {"output_is_the_input", {"A.SCR"}, "Error opening output file A.SCR.\r\n"},
    };
    write_file(folder / "A.SCR", "precious");
    for (const message_case& c : cases) {
        SCOPED_TRACE(c.label);
        run_result r = run(c.arguments);
        EXPECT_EQ(r.status, 255);
        EXPECT_EQ(r.out, c.message);
    }
    EXPECT_EQ(read_file(folder / "A.SCR"), "precious");
    EXPECT_FALSE(testing::exists(folder / "A.SCR.SCR"));
}

// The attribute argument reaches the program as UTF-16 and is read as
// bytes, as on Linux.
TEST_F(program_run, reads_the_attribute_as_a_dos_program_would) {
    write_file(folder / "a.txt", "A");
    struct {
        const char* argument;
        unsigned char attribute;
    } const cases[] = {{" +14", 14}, {"14abc", 14}, {"65550", 14}, {"-65535", 1}, {"255", 255}};
    for (const auto& c : cases) {
        EXPECT_EQ(run({"a.txt", c.argument}).status, 0) << c.argument;
        EXPECT_EQ(read_file(folder / "A.SCR"), cells("A", c.attribute)) << c.argument;
    }
}

TEST_F(program_run, names_the_output_by_utf16_characters) {
    // Nine characters without a separator, two of them outside ASCII.
    write_file(folder /
                   "\xC3\xB1"
                   "and\xC3\xBA"
                   "esgrande.txt",
               "A\r\n");
    EXPECT_EQ(run({"\xC3\xB1"
                   "and\xC3\xBA"
                   "esgrande.txt"})
                  .status,
              0);
    EXPECT_EQ(read_file(folder / "\xC3\xB1"
                                 "AND\xC3\xBA"
                                 "ESGR.SCR"),
              row("A", 7));
}

// Each fault of the calls under the file layer, with the one message the
// program prints for it on Linux and the bytes the output is left with.
struct fault_case {
    const char* label;
    std::function<void(testing::file_faults&)> set;
    std::string text;
    std::string message;
    std::function<std::string(const std::string& screen)> output;  // from the whole screen
};

void PrintTo(const fault_case& c, std::ostream* os) { *os << c.label; }

const std::string SMALL = "A line\r\n";
const std::string LARGE(100000, '\n');  // 16 MB of cells, written in blocks of 1 MiB
const std::string OLD_SCREEN = "the old screen";

std::string nothing(const std::string&) { return ""; }
std::string all(const std::string& screen) { return screen; }
std::string old_screen(const std::string&) { return OLD_SCREEN; }

const fault_case FAULT_CASES[] = {
    // The one write of a small screen is made by the close.
    {"write_fails_at_the_close", [](auto& f) { f.write_error = ERROR_DISK_FULL; }, SMALL,
     "Error closing files.\r\n", nothing},
    {"write_makes_no_progress", [](auto& f) { f.most_per_write = 0; }, SMALL,
     "Error closing files.\r\n", nothing},
    {"disk_fills_inside_the_loop", [](auto& f) { f.output_room = 1536 * 1024u; }, LARGE,
     "Error writing output file.\r\n",
     [](const std::string& screen) { return screen.substr(0, std::size_t{1536} * 1024); }},
    {"writes_take_part", [](auto& f) { f.most_per_write = 100000; }, LARGE, "", all},
    {"read_fails", [](auto& f) { f.read_error = ERROR_IO_DEVICE; }, SMALL,
     "Error reading input file.\r\n", nothing},
    {"output_close_fails", [](auto& f) { f.fail_close_output = true; }, SMALL,
     "Error closing files.\r\n", all},
    {"input_close_fails", [](auto& f) { f.fail_close_input = true; }, SMALL,
     "Error closing files.\r\n", all},
    {"truncation_fails", [](auto& f) { f.truncate_error = ERROR_ACCESS_DENIED; }, SMALL,
     "Error opening output file IN.SCR.\r\n", old_screen},
    {"lock_fails", [](auto& f) { f.lock_error = ERROR_IO_DEVICE; }, SMALL,
     "Error opening output file IN.SCR.\r\n", old_screen},
    {"output_has_no_identity", [](auto& f) { f.output_identity_error = ERROR_IO_DEVICE; }, SMALL,
     "Error opening output file IN.SCR.\r\n", old_screen},
    {"input_has_no_identity", [](auto& f) { f.input_identity_error = ERROR_IO_DEVICE; }, SMALL,
     "Cannot find file IN.TXT.\r\n", old_screen},
};

class faulty_run : public program_run, public ::testing::WithParamInterface<fault_case> {};

TEST_P(faulty_run, prints_the_message_of_linux_and_keeps_what_was_written) {
    const fault_case& c = GetParam();
    write_file(folder / "in.txt", c.text);
    write_file(folder / "IN.SCR", OLD_SCREEN);
    run_result r;
    {
        testing::faulty_calls calls;
        c.set(testing::faults());
        r = run({"in.txt", "30"});
    }
    EXPECT_EQ(r.status, c.message.empty() ? 0 : 255);
    EXPECT_EQ(r.out, c.message);
    EXPECT_EQ(read_file(folder / "IN.SCR"), c.output(model_screen(c.text, 30)));
    EXPECT_EQ(read_file(folder / "in.txt"), c.text);
    EXPECT_TRUE(testing::nothing_holds(folder / "IN.SCR"));
}

INSTANTIATE_TEST_SUITE_P(cases, faulty_run, ::testing::ValuesIn(FAULT_CASES),
                         [](const auto& info) { return std::string(info.param.label); });

// A pipe has no length: the warning is printed, and the conversion reads it
// to its end.
TEST_F(program_run, converts_a_pipe_in_full_after_the_length_warning) {
    HANDLE read_end;
    HANDLE write_end;
    ASSERT_TRUE(CreatePipe(&read_end, &write_end, nullptr, 0));
    std::thread writer([write_end] {
        const std::string text = "AB\r\nCD";  // ended by the pipe's end alone
        DWORD put;
        WriteFile(write_end, text.data(), static_cast<DWORD>(text.size()), &put, nullptr);
        CloseHandle(write_end);
    });
    screen_job job;
    platform::file pipe;
    pipe.descriptor = reinterpret_cast<std::intptr_t>(read_end);
    ASSERT_TRUE(start_text_stream(job.text_input, pipe));
    ASSERT_TRUE(
        open_screen_stream(job.screen_output, (folder / "PIPE.SCR").c_str(), job.text_input.file));
    int result;
    std::string out;
    {
        captured_output caught(folder);
        result = convert_and_report(job);
        out = caught.text();
    }
    finish_run(job);
    writer.join();
    EXPECT_EQ(result, STEP_OK);
    EXPECT_EQ(out, "Error determining file length: using default 2,000 bytes.\r\n");
    EXPECT_EQ(read_file(folder / "PIPE.SCR"), row("AB", 7) + cells("CD", 7));
}

}  // namespace
}  // namespace txtcel
