// The name of the output written beside each of several inputs, on
// Windows: '\', '/' and a drive's ':' all separate a name's parts.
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
    {"art.v2\\MENU", "art.v2\\MENU.ANS", "art.v2\\"},  // a folder's dot is not the file's
    {"..\\art\\MENU", "..\\art\\MENU.ANS", "..\\art\\"},
    {"..\\art\\menu.scr", "..\\art\\menu.ans", "..\\art\\"},
    {"art.v2/MENU", "art.v2/MENU.ANS", "art.v2/"},
    {"art.v2\\sub/MENU", "art.v2\\sub/MENU.ANS", "art.v2\\sub/"},
    {"C:MENU", "C:MENU.ANS", "C:."},  // the drive's current folder
    {"C:.profile", "C:.profile.ANS", "C:."},
    {"C:\\art.v2\\menu.scr", "C:\\art.v2\\menu.ans", "C:\\art.v2\\"},
    {"\\menu.scr", "\\menu.ans", "\\"},
    {"\\\\server\\share.d\\MENU", "\\\\server\\share.d\\MENU.ANS", "\\\\server\\share.d\\"},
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
