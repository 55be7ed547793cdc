// The DOS file layer over a fake DOS: whole runs of txtcel as DOS would see
// them, every service failing in turn, an output that is the input under
// another name (found on DOS 3 by function 60h, on DOS 2 from the current
// drive and folder), device names, and the arena the buffers come from.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "fake_dos.h"
#include "front_end/driver.h"
#include "platform/device_names.h"
#include "platform/file.h"
#include "screen_model.h"

namespace txtcel {
namespace {

using platform::reserved_device;
using testing::fake_dos;
using testing::model_screen;

const std::string TEXT = "Menu\r\n\r\n1. Open\rx\n" + std::string(81, '=') + "\r\nlast\x1Amore";
const std::string INPUT = "C:\\DOCS\\MENU.TXT";
const std::string OUTPUT = "C:\\DOCS\\MENU.SCR";

std::string line(const std::string& text) { return text + "\r\n"; }

// A fake DOS of the given version with the layer prepared for it, and
// txtcel run on it as DOS starts a program.
class dos_layer : public ::testing::Test {
  protected:
    fake_dos fake;

    void start(std::uint8_t major) {
        fake.machine.major = major;
        platform::prepare_process();
    }

    void SetUp() override {
        fake.machine.files[INPUT] = TEXT;
        start(5);
    }

    int run(std::vector<std::string> arguments) {
        arguments.insert(arguments.begin(), "TXTCEL");
        std::vector<const char*> pointers;
        pointers.reserve(arguments.size() + 1);
        for (const std::string& argument : arguments) pointers.push_back(argument.c_str());
        pointers.push_back(nullptr);
        return run_txtcel(static_cast<int>(arguments.size()), pointers.data());
    }

    // Every handle the run opened is closed again.
    void TearDown() override { EXPECT_TRUE(fake.machine.open_handles.empty()); }
};

TEST_F(dos_layer, converts_a_file_beside_it_and_says_nothing) {
    EXPECT_EQ(run({"menu.txt", "30"}), 0);
    EXPECT_EQ(fake.machine.standard_output, "");
    EXPECT_EQ(fake.machine.files[OUTPUT], model_screen(TEXT, 30));
    EXPECT_EQ(fake.machine.files[INPUT], TEXT);
    EXPECT_EQ(fake.machine.input_mode, platform::READ_ONLY);
    EXPECT_FALSE(fake.machine.empty_write) << "a write of nothing truncates on DOS";
}

TEST_F(dos_layer, takes_critical_errors_with_the_version_it_runs_on) {
    EXPECT_TRUE(fake.machine.critical_errors_taken);
    EXPECT_EQ(fake.machine.critical_errors_major, 5);
    start(2);
    EXPECT_EQ(fake.machine.critical_errors_major, 2);
}

TEST_F(dos_layer, writes_messages_with_cr_lf_to_standard_output) {
    EXPECT_EQ(run({}), 255);
    EXPECT_EQ(fake.machine.standard_output, line("usage: txtcel infile attribute"));
    EXPECT_EQ(fake.machine.log, std::vector<std::string>{}) << "nothing is opened";
}

TEST_F(dos_layer, finds_the_length_of_a_file_and_reads_on_from_where_it_was) {
    platform::file input;
    ASSERT_TRUE(platform::open_for_reading("menu.txt", input));
    unsigned char first[3];
    ASSERT_EQ(platform::read_load(input, first, sizeof first), 3);
    EXPECT_EQ(platform::query_length(input), static_cast<std::int64_t>(TEXT.size()));
    unsigned char next;
    ASSERT_EQ(platform::read_load(input, &next, 1), 1);
    EXPECT_EQ(next, TEXT[3]);
    EXPECT_TRUE(platform::close_file(input));
}

// A device answers a seek with 0, which would read as an empty file: it is
// asked no length at all. Reading NUL gives nothing, as on DOS.
TEST_F(dos_layer, gives_a_device_input_the_length_warning) {
    EXPECT_EQ(run({"nul"}), 0);
    EXPECT_EQ(fake.machine.standard_output,
              line("Error determining file length: using default 2,000 bytes."));
    EXPECT_EQ(fake.machine.seeks, 0);
    EXPECT_EQ(fake.machine.files["C:\\DOCS\\NUL.SCR"], "");
}

struct fault_case {
    const char* label;
    void (*set)(testing::fake_dos_machine& machine);
    std::vector<std::string> messages;
    int status;
    bool output_created;
    bool long_input = false;  // more screen than one output buffer
};

void PrintTo(const fault_case& c, std::ostream* os) { *os << c.label; }

const std::string LENGTH = "Error determining file length: using default 2,000 bytes.";

// Each service failing where txtcel first uses it, and the one message that
// says so. A failed seek back loses the place in the input: the run cannot
// read on. A write fails inside the run only when the screen fills the
// output buffer; otherwise the close writes it.
const fault_case FAULTS[] = {
    {"open", [](auto& m) { m.fail_open = 1; }, {"Cannot find file MENU.TXT."}, 255, false},
    {"create",
     [](auto& m) { m.fail_create = 1; },
     {"Error opening output file MENU.SCR."},
     255,
     false},
    {"read", [](auto& m) { m.fail_read = 1; }, {"Error reading input file."}, 255, true},
    {"write", [](auto& m) { m.fail_write = 1; }, {"Error writing output file."}, 255, true, true},
    {"short_write",
     [](auto& m) { m.short_write = 1; },
     {"Error writing output file."},
     255,
     true,
     true},
    {"full_disk", [](auto& m) { m.room = 100; }, {"Error writing output file."}, 255, true, true},
    {"write_at_the_close", [](auto& m) { m.fail_write = 1; }, {"Error closing files."}, 255, true},
    {"short_write_at_the_close",
     [](auto& m) { m.short_write = 1; },
     {"Error closing files."},
     255,
     true},
    // An output that cannot say whether it is a device is not written.
    {"device_information_of_the_output",
     [](auto& m) { m.fail_device_information = 2; },
     {"Error opening output file MENU.SCR."},
     255,
     true},
    {"device_information", [](auto& m) { m.fail_device_information = 3; }, {LENGTH}, 0, true},
    {"seek_here", [](auto& m) { m.fail_seek = 1; }, {LENGTH}, 0, true},
    {"seek_to_end", [](auto& m) { m.fail_seek = 2; }, {LENGTH}, 0, true},
    {"seek_back",
     [](auto& m) { m.fail_seek = 3; },
     {LENGTH, "Error reading input file."},
     255,
     true},
    // A disk that says it took what it did not is found by the output's
    // length before the close, whether the bytes went during the run or at
    // the close.
    {"full_disk_unsaid",
     [](auto& m) {
         m.room = 100;
         m.room_unsaid = true;
     },
     {"Error closing files."},
     255,
     true,
     true},
    {"full_disk_unsaid_at_the_close",
     [](auto& m) {
         m.room = 100;
         m.room_unsaid = true;
     },
     {"Error closing files."},
     255,
     true},
    {"seek_to_the_output_end",
     [](auto& m) { m.fail_seek = 4; },
     {"Error closing files."},
     255,
     true},
    {"close_input", [](auto& m) { m.fail_close = 1; }, {"Error closing files."}, 255, true},
    {"close_output", [](auto& m) { m.fail_close = 2; }, {"Error closing files."}, 255, true},
};

class dos_fault : public dos_layer, public ::testing::WithParamInterface<fault_case> {};

TEST_P(dos_fault, gives_its_one_message) {
    const std::string text =
        GetParam().long_input ? std::string(DEFAULT_OUTPUT_BUFFER_SIZE / 160 + 1, '\n') : TEXT;
    fake.machine.files[INPUT] = text;
    GetParam().set(fake.machine);
    EXPECT_EQ(run({"menu.txt"}), GetParam().status);
    std::string expected;
    for (const std::string& message : GetParam().messages) expected += line(message);
    EXPECT_EQ(fake.machine.standard_output, expected);
    EXPECT_EQ(fake.machine.files.count(OUTPUT), GetParam().output_created ? 1u : 0u);
    EXPECT_EQ(fake.machine.files[INPUT], text);
}

INSTANTIATE_TEST_SUITE_P(each_service, dos_fault, ::testing::ValuesIn(FAULTS),
                         [](const auto& info) { return std::string(info.param.label); });

// What fitted on the disk stays there; a short write is not tried again,
// as DOS would only write nothing.
TEST_F(dos_layer, keeps_what_fitted_on_a_full_disk) {
    fake.machine.room = 100;
    EXPECT_EQ(run({"menu.txt"}), 255);
    EXPECT_EQ(fake.machine.files[OUTPUT], model_screen(TEXT, 7).substr(0, 100));
    EXPECT_EQ(fake.machine.writes, 1);
}

// The length check is the disk's word against the count of bytes that
// went out: a disk that keeps every byte passes it, however many writes.
TEST_F(dos_layer, finds_every_written_byte_in_the_output_before_closing_it) {
    const std::string text(DEFAULT_OUTPUT_BUFFER_SIZE / 80, '\n');
    fake.machine.files[INPUT] = text;
    fake.machine.room = model_screen(text, 7).size();
    fake.machine.room_unsaid = true;
    EXPECT_EQ(run({"menu.txt"}), 0);
    EXPECT_EQ(fake.machine.files[OUTPUT], model_screen(text, 7));
    EXPECT_GT(fake.machine.writes, 1);
    EXPECT_EQ(fake.machine.log.end()[-2], "42 2 0") << "the length is asked just before the close";
    EXPECT_EQ(fake.machine.standard_output, "");
}

// DOS looks for Ctrl-C at 0Bh: the run asks it before every load, so a long
// conversion can be ended between two loads.
TEST_F(dos_layer, lets_dos_look_for_ctrl_c_before_each_load) {
    const std::string text(DEFAULT_LOAD_SIZE * 2 + 1, 'x');
    fake.machine.files[INPUT] = text;
    EXPECT_EQ(run({"menu.txt"}), 0);
    int loads = 0;
    for (std::size_t i = 0; i < fake.machine.log.size(); ++i) {
        if (fake.machine.log[i].rfind("3F ", 0) != 0) continue;
        ++loads;
        ASSERT_GT(i, 0u);
        EXPECT_EQ(fake.machine.log[i - 1], "0B ") << "before load " << loads;
    }
    EXPECT_EQ(loads, 4);  // three loads of text and the end of the file
    EXPECT_EQ(fake.machine.break_checks, loads);
}

TEST_F(dos_layer, writes_a_large_buffer_in_calls_of_at_most_32_kib) {
    platform::file output;
    ASSERT_TRUE(platform::create_for_writing("big.scr", platform::file{}, output));
    const std::string bytes(70000, 'b');
    EXPECT_TRUE(platform::write_all(output, reinterpret_cast<const unsigned char*>(bytes.data()),
                                    bytes.size()));
    EXPECT_TRUE(platform::close_file(output));
    EXPECT_EQ(fake.machine.files["C:\\DOCS\\BIG.SCR"], bytes);
    EXPECT_EQ(fake.machine.writes, 3);
}

TEST_F(dos_layer, refuses_a_folder_and_a_missing_drive_as_input) {
    fake.machine.folders.insert("C:\\DOCS\\SUB");
    EXPECT_EQ(run({"sub"}), 255);
    EXPECT_EQ(run({"q:\\x.txt"}), 255);
    EXPECT_EQ(fake.machine.standard_output,
              line("Cannot find file SUB.") + line("Cannot find file Q:\\X.TXT."));
}

struct same_file_case {
    const char* label;
    std::string file;      // the input, as stored
    std::string argument;  // as typed
    std::string output;    // the name in the message
};

void PrintTo(const same_file_case& c, std::ostream* os) { *os << c.label; }

// Names that reach the input's own file: another case, a drive, the root,
// '/', a folder and its parent, a name cut to 8.3.
const same_file_case SAME_FILES[] = {
    {"lower_case", OUTPUT, "menu.scr", "MENU.SCR"},
    {"upper_case", OUTPUT, "MENU.SCR", "MENU.SCR"},
    {"drive_and_folders", OUTPUT, "C:\\DOCS\\MENU.SCR", "C:\\DOCS\\MENU.SCR"},
    {"drive_alone", OUTPUT, "c:menu.scr", "C:MENU.SCR"},
    {"from_the_root", OUTPUT, "\\docs\\menu.scr", "\\DOCS\\MENU.SCR"},
    {"slashes", "C:\\DOCS\\M.SCR", "/docs/m.scr", "/DOCS/M.SCR"},
    {"another_drive", "A:\\MENU.SCR", "a:menu.scr", "A:MENU.SCR"},
    {"cut_to_eight", "C:\\DOCS\\ABCDEFGH.SCR", "abcdefghi.scr", "ABCDEFGHI.SCR"},
};

class same_file : public dos_layer,
                  public ::testing::WithParamInterface<std::tuple<same_file_case, int>> {};

TEST_P(same_file, is_refused_before_it_is_truncated) {
    const auto& [c, major] = GetParam();
    start(static_cast<std::uint8_t>(major));
    fake.machine.folders.insert("C:\\DOCS\\SUB");
    fake.machine.files[c.file] = TEXT;
    EXPECT_EQ(run({c.argument}), 255);
    EXPECT_EQ(fake.machine.standard_output, line("Error opening output file " + c.output + "."));
    EXPECT_EQ(fake.machine.files[c.file], TEXT);
    EXPECT_EQ(fake.machine.creates, 0);
    // DOS 3 names the file itself; DOS 2 has only the current drive and
    // folder to go by.
    if (major >= 3) {
        EXPECT_EQ(fake.machine.drive_queries + fake.machine.folder_queries, 0);
    } else {
        EXPECT_EQ(fake.machine.canonical_names, 0);
    }
}

INSTANTIATE_TEST_SUITE_P(names, same_file,
                         ::testing::Combine(::testing::ValuesIn(SAME_FILES),
                                            ::testing::Values(2, 5)),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).label) + "_dos" +
                                    std::to_string(std::get<1>(info.param));
                         });

class dot_folders : public dos_layer, public ::testing::WithParamInterface<int> {};

// The naming rule stops at the first '.', so only a name given to the layer
// itself can go through '.' and '..'.
TEST_P(dot_folders, lead_to_the_input_too) {
    start(static_cast<std::uint8_t>(GetParam()));
    fake.machine.folders.insert("C:\\DOCS\\SUB");
    fake.machine.files[OUTPUT] = TEXT;
    platform::file input;
    ASSERT_TRUE(platform::open_for_reading("C:\\DOCS\\MENU.SCR", input));
    for (const char* name : {"sub\\..\\menu.scr", ".\\MENU.SCR", "\\docs\\sub\\..\\.\\menu.scr"}) {
        platform::file output;
        EXPECT_FALSE(platform::create_for_writing(name, input, output)) << name;
    }
    EXPECT_EQ(fake.machine.creates, 0);
    EXPECT_EQ(fake.machine.files[OUTPUT], TEXT);
    platform::file output;
    EXPECT_TRUE(platform::create_for_writing("sub\\..\\menu2.scr", input, output));
    EXPECT_TRUE(platform::close_file(output));
    EXPECT_TRUE(platform::close_file(input));
}

INSTANTIATE_TEST_SUITE_P(versions, dot_folders, ::testing::Values(2, 5));

class other_file : public dos_layer, public ::testing::WithParamInterface<int> {};

// The output of an input elsewhere is created, whatever the version.
TEST_P(other_file, is_created) {
    start(static_cast<std::uint8_t>(GetParam()));
    fake.machine.files["A:\\MENU.TXT"] = TEXT;
    fake.machine.files[OUTPUT] = "old";
    EXPECT_EQ(run({"a:\\menu.txt"}), 0);
    EXPECT_EQ(fake.machine.files["A:\\MENU.SCR"], model_screen(TEXT, 7));
    EXPECT_EQ(fake.machine.files[OUTPUT], "old");
    EXPECT_EQ(fake.machine.standard_output, "");
}

INSTANTIATE_TEST_SUITE_P(versions, other_file, ::testing::Values(2, 3, 5));

// A name DOS cannot make canonical cannot be told from the input: it is not
// created.
TEST_F(dos_layer, refuses_an_output_it_cannot_name) {
    fake.machine.fail_canonical_name = 2;  // the input's succeeds
    EXPECT_EQ(run({"menu.txt"}), 255);
    EXPECT_EQ(fake.machine.standard_output, line("Error opening output file MENU.SCR."));
    EXPECT_EQ(fake.machine.creates, 0);
}

TEST_F(dos_layer, does_not_read_a_file_it_cannot_name) {
    fake.machine.fail_canonical_name = 1;
    EXPECT_EQ(run({"menu.txt"}), 255);
    EXPECT_EQ(fake.machine.standard_output, line("Cannot find file MENU.TXT."));
}

TEST_F(dos_layer, on_dos_2_refuses_an_output_on_a_drive_that_does_not_exist) {
    start(2);
    platform::file input;
    ASSERT_TRUE(platform::open_for_reading("menu.txt", input));
    platform::file output;
    EXPECT_FALSE(platform::create_for_writing("Q:X.SCR", input, output));
    EXPECT_EQ(fake.machine.creates, 0);
    EXPECT_TRUE(platform::close_file(input));
}

// Devices are refused by name before anything is opened, in any folder and
// with any extension; NUL takes what is written, and COM5 or LPT4 are files
// on DOS.
TEST_F(dos_layer, refuses_device_outputs_but_nul) {
    for (const char* name : {"CON.SCR", "con", "PRN.SCR", "C:\\DOCS\\AUX.SCR", "sub/com1.scr",
                             "COM4.SCR", "LPT1.SCR", "lpt3", "CLOCK$.SCR", "c:clock$"}) {
        platform::file output;
        EXPECT_FALSE(platform::create_for_writing(name, platform::file{}, output)) << name;
    }
    EXPECT_EQ(fake.machine.log, std::vector<std::string>{});
    for (const char* name : {"NUL.SCR", "COM5.SCR", "LPT4.SCR"}) {
        platform::file output;
        EXPECT_TRUE(platform::create_for_writing(name, platform::file{}, output)) << name;
        EXPECT_TRUE(platform::write_all(output, reinterpret_cast<const unsigned char*>("ab"), 2));
        EXPECT_TRUE(platform::close_file(output));
    }
    EXPECT_EQ(fake.machine.files["C:\\DOCS\\COM5.SCR"], "ab");
}

TEST_F(dos_layer, writes_a_screen_to_nul) {
    fake.machine.folders.insert("C:\\DOCS\\NUL.D");
    fake.machine.files["C:\\DOCS\\NUL.D\\X.TXT"] = TEXT;
    EXPECT_EQ(run({"nul.d\\x.txt"}), 0);  // named NUL.SCR
    EXPECT_EQ(fake.machine.standard_output, "");
    EXPECT_GT(fake.machine.writes, 0);
}

TEST_F(dos_layer, refuses_a_device_output_with_the_derived_name) {
    fake.machine.folders.insert("C:\\DOCS\\PRN.D");
    fake.machine.files["C:\\DOCS\\PRN.D\\X.TXT"] = TEXT;
    EXPECT_EQ(run({"prn.d\\x.txt"}), 255);
    EXPECT_EQ(fake.machine.standard_output, line("Error opening output file PRN.SCR."));
    EXPECT_EQ(fake.machine.creates, 0);
}

// A device that a driver installs is in no list of names: DOS says it is
// a device once it is open, and it is closed unwritten. NUL is the one
// device written.
TEST_F(dos_layer, refuses_an_output_that_dos_says_is_a_device_other_than_nul) {
    fake.machine.driver_devices = {"EMMXXXX0", "SMARTAAR"};
    for (const char* folder : {"EMMXXXX0.D", "SMARTAAR.D"}) {
        fake.machine.folders.insert(std::string("C:\\DOCS\\") + folder);
        fake.machine.files[std::string("C:\\DOCS\\") + folder + "\\X.TXT"] = TEXT;
    }
    EXPECT_EQ(run({"emmxxxx0.d\\x.txt"}), 255);
    EXPECT_EQ(run({"SMARTAAR.D\\X.TXT", "30"}), 255);
    EXPECT_EQ(fake.machine.standard_output, line("Error opening output file EMMXXXX0.SCR.") +
                                                line("Error opening output file SMARTAAR.SCR."));
    EXPECT_EQ(fake.machine.creates, 2);
    EXPECT_EQ(fake.machine.writes, 0);
}

struct device_case {
    const char* name;
    reserved_device on_dos;
    reserved_device on_windows;
};

// One rule, two sets of names.
TEST(reserved_device_in, takes_each_system_its_own_names) {
    const auto none = reserved_device::none;
    const auto nul = reserved_device::nul;
    const auto other = reserved_device::other;
    const device_case cases[] = {
        {"CON.SCR", other, other},      {"sub\\prn", other, other},   {"C:AUX.X", other, other},
        {"a/b/Com1.scr", other, other}, {"COM4", other, other},       {"COM5.SCR", none, other},
        {"COM9", none, other},          {"LPT3.SCR", other, other},   {"LPT4.SCR", none, other},
        {"CLOCK$.SCR", other, none},    {"clock$", other, none},      {"COM\xC2\xB9", none, other},
        {"NUL.SCR", nul, nul},          {"x\\nul", nul, nul},         {"CON .SCR", other, other},
        {"CONSOLE.SCR", none, none},    {"con.d\\x.scr", none, none}, {"", none, none},
    };
    for (const device_case& c : cases) {
        EXPECT_EQ(platform::reserved_device_in(c.name, platform::DOS_DEVICES), c.on_dos) << c.name;
        EXPECT_EQ(platform::reserved_device_in(c.name, platform::WINDOWS_DEVICES), c.on_windows)
            << c.name;
    }
}

TEST_F(dos_layer, hands_out_aligned_blocks_of_free_memory_and_takes_them_back) {
    void* first = platform::allocate_aligned(100, 64);
    void* second = platform::allocate_aligned(100, 64);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(first) % 64, 0u);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(second) % 64, 0u);
    EXPECT_GE(static_cast<char*>(second) - static_cast<char*>(first), 100);
    EXPECT_EQ(platform::allocate_aligned(std::size_t{1} << 30, 64), nullptr);
    platform::release_aligned(second);
    EXPECT_EQ(platform::allocate_aligned(100, 64), second) << "the top is taken again";
    platform::release_aligned(second);
    platform::release_aligned(first);
    platform::release_aligned(nullptr);
}

TEST_F(dos_layer, hands_out_no_more_than_the_free_memory) {
    fake.machine.free_memory = 1000;
    void* block = platform::allocate_aligned(900, 64);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(platform::allocate_aligned(100, 64), nullptr);
    platform::release_aligned(block);
    // Without memory for its buffers the input is not read.
    EXPECT_EQ(run({"menu.txt"}), 255);
    EXPECT_EQ(fake.machine.standard_output, line("Cannot find file MENU.TXT."));
}

}  // namespace
}  // namespace txtcel
