// The name of the output written beside each of several inputs, on POSIX:
// '/' alone separates a name's parts, so a '\' or ':' is part of a name.
#include <gtest/gtest.h>

#include <string>

#include "platform/name_parts.h"
#include "scrtool/many_files.h"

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

}  // namespace
}  // namespace txtcel
