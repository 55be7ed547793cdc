// Several files in one run: the name of the output written beside each
// input, on POSIX, where '/' alone separates a name's parts (a '\' or ':'
// is part of a name); and the look at each output as it is opened.
#include "scrtool/many_files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/name_parts.h"
#include "scrtool/status.h"
#include "scrtool/streams.h"
#include "temp_dir.h"

namespace txtcel {
namespace {

struct beside_case {
    const char* input;
    const char* output;  // ansi's, which keeps the case of the extension
    const char* folder;
};

const beside_case BESIDE_CASES[] = {
    {"menu.scr", "menu.ans", "."},
    {"MENU.SCR", "MENU.ANS", "."},
    {"Menu.Scr", "Menu.ANS", "."},  // only an extension all in lower case stays so
    {"menu", "menu.ANS", "."},
    {"art.v2/MENU", "art.v2/MENU.ANS", "art.v2/"},  // a folder's dot is not the file's
    {"../art/MENU", "../art/MENU.ANS", "../art/"},
    {"../art/menu.scr", "../art/menu.ans", "../art/"},
    {"dir/.profile", "dir/.profile.ANS", "dir/"},  // a name that starts with its only dot
    {"dir/.x.scr", "dir/.x.ans", "dir/"},
    {"/menu.scr", "/menu.ans", "/"},
    {"art.v2\\MENU", "art.ANS", "."},  // '\' is part of the name here
    {"C:MENU.scr", "C:MENU.ans", "."},
};

TEST(many_files_naming, writes_each_output_beside_its_input_by_the_systems_separators) {
    for (const beside_case& c : BESIDE_CASES) {
        SCOPED_TRACE(c.input);
        EXPECT_EQ(scrtool::name_beside(c.input, "ans", "ANS"), c.output);
        EXPECT_EQ(platform::folder_of(c.input), c.folder);
    }
}

// What an output is is looked at again when it is opened: here it became a
// link to an input after its file was started, and is refused then.
TEST(many_files, looks_at_each_output_again_as_it_is_opened) {
    testing::temp_dir dir;
    const std::string first = (dir / "a.scr").string();
    const std::string second = (dir / "b.scr").string();
    testing::write_file(first, "AB");
    testing::write_file(second, "CD");
    auto run = [&](const std::string& input, const std::string& output) {
        if (input == first) std::filesystem::create_symlink(second, output);
        scrtool::input_file in;
        if (int status = scrtool::open_input(input, in)) return status;
        scrtool::output_file out;
        int status = scrtool::open_output(output, in, out);
        if (status == scrtool::STATUS_OK) status = scrtool::finish_output(out, status);
        platform::close_file(in.file);
        return status;
    };
    std::string said;
    std::string* before = scrtool::hold_messages(&said);
    int status = scrtool::run_each_beside(
        {first, second}, "", [](const std::string& input) { return input + ".out"; }, run);
    scrtool::hold_messages(before);
    EXPECT_EQ(status, scrtool::STATUS_FAILED);
    EXPECT_EQ(said, "scrtool: " + first + ": its output " + first +
                        ".out is one of the inputs; it is left out\n");
    EXPECT_EQ(testing::read_file(second), "CD");
    EXPECT_EQ(testing::sorted_names(dir.path()),
              (std::vector<std::string>{"a.scr", "a.scr.out", "b.scr", "b.scr.out"}));
}

}  // namespace
}  // namespace txtcel
