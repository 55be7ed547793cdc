#include "front_end/output_name.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <ostream>
#include <string>

#include "fake_posix.h"

namespace txtcel {
namespace {

struct naming_case {
    std::string argument;
    std::string output_name;
};

// Test names and failures show the case by name, not as raw bytes.
void PrintTo(const naming_case& c, std::ostream* os) { *os << "\"" << c.argument << "\""; }

const naming_case NAMING_CASES[] = {
    {"readme.txt", "README.SCR"},
    {"c:\\docs\\notes.txt", "C:\\DOCS\\NOTES.SCR"},
    {"a:menu", "A:MENU.SCR"},
    {"a:abcdefghijkl", "A:ABCDEFGH.SCR"},  // 8 characters after the separator
    {"c:\\docs\\abcdefghijk", "C:\\DOCS\\ABCDEFGH.SCR"},
    {"abcdefghijk", "ABCDEFGHI.SCR"},  // no separator: 9 characters
    {"menu", "MENU.SCR"},
    {"menu.", "MENU.SCR"},
    {"..\\x.txt", ".SCR"},  // the first '.' ends the copy
    {"c:\\my.dir\\x.txt", "C:\\MY.SCR"},
    {"sub/abcdefghij.txt", "SUB/ABCDE.SCR"},  // '/' is no separator
    {"longerdir/x.txt", "LONGERDIR.SCR"},
    {"docs/menu.txt", "DOCS/MENU.SCR"},
    {"a\\b:cdefghijklmn", "A\\B:CDEFGH.SCR"},  // the '\' wins over a later ':'
    {"a:b:cdefghijklmn", "A:B:CDEFGHIJ.SCR"},  // the last ':' counts
    {"\\abcdefghijk", "\\ABCDEFGH.SCR"},
    {"c:\\docs\\", "C:\\DOCS\\.SCR"},
    {"", ".SCR"},
    {"  {x}~", "  {X}~.SCR"},  // only a..z change
    {"\xe4\xfc"
     "ab",
     "\xe4\xfc"
     "AB.SCR"},
    {"MiXeD.Txt", "MIXED.SCR"},
    // No bound on the whole name: a long directory part is kept in full.
    {std::string(200, 'd') + "\\file.txt", std::string(200, 'D') + "\\FILE.SCR"},
};

// The name derived for `argument`, or "(no memory)".
std::string derived(const std::string& argument) {
    name_buffer name;
    if (!derive_output_name(argument, name)) return "(no memory)";
    return std::string(name.view());
}

class output_naming : public ::testing::TestWithParam<naming_case> {};

TEST_P(output_naming, follows_the_dos_rule) {
    EXPECT_EQ(derived(GetParam().argument), GetParam().output_name);
    EXPECT_EQ(output_stem_size(GetParam().argument), GetParam().output_name.size() - 4);
}

INSTANTIATE_TEST_SUITE_P(cases, output_naming, ::testing::ValuesIn(NAMING_CASES));

TEST(upper_case_ascii, changes_a_to_z_only) {
    std::string all;
    for (int c = 1; c < 256; ++c) all += static_cast<char>(c);
    std::string upper = all;
    upper_case_ascii(upper.data(), upper.size());
    for (int c = 1; c < 256; ++c) {
        int expected = c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c;
        EXPECT_EQ(static_cast<unsigned char>(upper[static_cast<std::size_t>(c - 1)]), expected);
    }
}

class opening_screen_output : public ::testing::Test {
  protected:
    testing::fake_posix fake;
    screen_job job;

    void SetUp() override {
        fake.files.input = "text";
        ASSERT_TRUE(open_text_stream(job.text_input, "in.txt"));
    }
    void TearDown() override { finish_run(job); }
};

TEST_F(opening_screen_output, truncates_an_existing_file) {
    fake.files.output = "old contents";
    ASSERT_EQ(open_screen_output(job, "in.txt"), STEP_OK);
    EXPECT_EQ(job.output_name.view(), "IN.SCR");
    EXPECT_STREQ(job.output_name.c_str(), "IN.SCR");
    EXPECT_TRUE(fake.files.output_truncated);
    EXPECT_TRUE(fake.files.locked_when_truncated);
    EXPECT_EQ(fake.files.output, "");
}

// A file system that cannot lock is written without the lock; any other
// failure to lock refuses the output, which is left as it was.
TEST_F(opening_screen_output, goes_on_without_a_lock_only_where_none_can_be_had) {
    struct lock_case {
        int error;
        int result;
    } const cases[] = {{ENOLCK, STEP_OK}, {EOPNOTSUPP, STEP_OK}, {EIO, STEP_FAILED}};
    for (const lock_case& c : cases) {
        SCOPED_TRACE(c.error);
        fake.files.output = "old contents";
        fake.files.lock_error = c.error;
        EXPECT_EQ(open_screen_output(job, "in.txt"), c.result);
        EXPECT_EQ(fake.files.output, c.result == STEP_OK ? "" : "old contents");
        close_screen_stream(job.screen_output);
    }
}

TEST_F(opening_screen_output, refuses_with_the_derived_name) {
    for (auto fault : {&testing::fake_files::fail_open_output, &testing::fake_files::fail_truncate,
                       &testing::fake_files::output_is_input}) {
        fake.files.standard_output.clear();
        fake.files.output = "old contents";
        fake.files.*fault = true;
        EXPECT_EQ(open_screen_output(job, "in.txt"), STEP_FAILED);
        EXPECT_EQ(fake.files.standard_output, "Error opening output file IN.SCR.\n");
        EXPECT_FALSE(fake.files.output_open);
        fake.files.*fault = false;
    }
    // The input reached through the output name is never truncated.
    EXPECT_EQ(fake.files.input, "text");
}

}  // namespace
}  // namespace txtcel
