// The inputs and outputs of the subcommands: each closes what it opened on
// every path, so that a run of many files takes no more descriptors than a
// run of one; and an input, once closed, is still known for what it was.
#include "scrtool/streams.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

#include "scrtool/commands.h"
#include "scrtool/status.h"
#include "temp_dir.h"

namespace txtcel {
namespace {

// The descriptors the process has open.
std::size_t open_descriptors() {
    std::size_t count = 0;
    // The iterator reads the folder through a descriptor of its own, so the count includes that
    // one. Both counts of a comparison carry it alike, and only their difference means anything.
    for ([[maybe_unused]] const auto& entry :
         std::filesystem::directory_iterator("/proc/self/fd")) {
        ++count;
    }
    return count;
}

// `what` names the case in a failure's trace, and `status` is what each repetition of `run` must
// return. `run` takes the fixture's folder as an argument because the table is built before any
// fixture exists.
struct run_case {
    const char* what;
    int status;
    std::function<int(const testing::temp_dir&)> run;
};

// A screen image of one row, with no record.
const std::string ROW(160, 'A');

// Runs that fail on the way and runs that succeed, over files made in `dir`.
const run_case RUN_CASES[] = {
    {"sauce show of a file with no record", scrtool::STATUS_FAILED,
     [](const testing::temp_dir& dir) {
         // The run fails, so record.txt is not expected of it: the name in the closing list of
         // files comes from the next case, which writes it.
         scrtool::sauce_options options;
         options.input = (dir / "row.scr").string();
         options.output = (dir / "record.txt").string();
         return scrtool::run_sauce_show(options);
     }},
    {"sauce show of a file with a record", scrtool::STATUS_OK,
     [](const testing::temp_dir& dir) {
         // signed.scr is made in SetUp by a sauce add over row.scr, so this case needs that step
         // to have passed.
         scrtool::sauce_options options;
         options.input = (dir / "signed.scr").string();
         options.output = (dir / "record.txt").string();
         return scrtool::run_sauce_show(options);
     }},
    {"sauce strip of a file with no record", scrtool::STATUS_FAILED,
     [](const testing::temp_dir& dir) {
         scrtool::sauce_options options;
         options.input = (dir / "row.scr").string();
         return scrtool::run_sauce_strip(options);
     }},
    {"sauce add to another file", scrtool::STATUS_OK,
     [](const testing::temp_dir& dir) {
         // The first of the twenty repetitions creates added.scr and the other nineteen find it
         // there, so the case covers an output that is new and one that is replaced.
         scrtool::sauce_options options;
         options.input = (dir / "row.scr").string();
         options.output = (dir / "added.scr").string();
         return scrtool::run_sauce_add(options);
     }},
    {"xbin of a screen image", scrtool::STATUS_OK,
     [](const testing::temp_dir& dir) {
         scrtool::xbin_options options;
         options.input = (dir / "row.scr").string();
         options.output = (dir / "made.xb").string();
         return scrtool::run_xbin(options);
     }},
    {"xbin of an empty file", scrtool::STATUS_FAILED,
     [](const testing::temp_dir& dir) {
         // again.xb must not be left behind: the closing list of files does not have it.
         scrtool::xbin_options options;
         options.input = (dir / "empty.scr").string();
         options.output = (dir / "again.xb").string();
         return scrtool::run_xbin(options);
     }},
    {"xbin of an empty file", scrtool::STATUS_FAILED,
     [](const testing::temp_dir& dir) {
         scrtool::xbin_options options;
         options.input = (dir / "empty.scr").string();
         options.output = (dir / "empty.xb").string();
         return scrtool::run_xbin(options);
     }},
    {"xbin into a folder", scrtool::STATUS_FAILED,
     [](const testing::temp_dir& dir) {
         // The output names an existing folder, so the run fails over its output, not its input:
         // the same row.scr succeeds in the case that writes made.xb.
         scrtool::xbin_options options;
         options.input = (dir / "row.scr").string();
         options.output = (dir / "folder").string();
         return scrtool::run_xbin(options);
     }},
    {"show of a screen image", scrtool::STATUS_OK,
     [](const testing::temp_dir& dir) {
         scrtool::show_options options;
         options.input = (dir / "row.scr").string();
         options.output = (dir / "shown.txt").string();
         return scrtool::run_show(options);
     }},
    {"show into a folder", scrtool::STATUS_FAILED,
     [](const testing::temp_dir& dir) {
         scrtool::show_options options;
         options.input = (dir / "row.scr").string();
         options.output = (dir / "folder").string();
         return scrtool::run_show(options);
     }},
    {"text of an odd-sized file", scrtool::STATUS_FAILED,
     [](const testing::temp_dir& dir) {
         // odd.scr holds three bytes, and a cell takes two: one whole cell and half of another,
         // which is refused.
         scrtool::text_options options;
         options.input = (dir / "odd.scr").string();
         options.output = (dir / "text.txt").string();
         return scrtool::run_text(options);
     }},
};

// GoogleTest builds a new fixture for each test, so each one starts from the files of SetUp alone
// and can list the folder's names exactly.
class streams : public ::testing::Test {
  protected:
    void SetUp() override {
        // A skip here returns from SetUp and the test's body is not run, but TearDown still is.
        if (!std::filesystem::exists("/proc/self/fd")) GTEST_SKIP() << "no /proc/self/fd";
        testing::write_file(dir / "row.scr", ROW);
        testing::write_file(dir / "odd.scr", "ABC");
        testing::write_file(dir / "empty.scr", "");
        std::filesystem::create_directory(dir / "folder");
        // From here messages are gathered in `said`, so this comes before the runs below, whose
        // assertions print it.
        before_ = scrtool::hold_messages(&said);
        scrtool::sauce_options signing;
        signing.input = (dir / "row.scr").string();
        signing.output = (dir / "signed.scr").string();
        ASSERT_EQ(scrtool::run_sauce_add(signing), scrtool::STATUS_OK) << said;
        scrtool::xbin_options coding;
        coding.input = (dir / "row.scr").string();
        coding.output = (dir / "row.xb").string();
        ASSERT_EQ(scrtool::run_xbin(coding), scrtool::STATUS_OK) << said;
    }
    // This runs before the fixture's members are destroyed, so messages stop going to `said` while
    // it still exists.
    void TearDown() override { scrtool::hold_messages(before_); }

    testing::temp_dir dir;
    std::string said;

  private:
    // Null until SetUp stores what hold_messages returned; TearDown reads it even after a skip,
    // when SetUp never got that far.
    std::string* before_ = nullptr;
};

TEST_F(streams, every_run_closes_what_it_opened_whether_it_fails_or_not) {
    for (const run_case& c : RUN_CASES) {
        SCOPED_TRACE(c.what);
        // Counted anew for each case, so that a leak is laid to the case that made it. Twenty
        // repetitions turn one descriptor lost per run into a difference of 20.
        const std::size_t open_before = open_descriptors();
        for (int i = 0; i < 20; ++i) {
            // Emptied before each run, so that a failed assertion prints the messages of that run
            // alone.
            said.clear();
            ASSERT_EQ(c.run(dir), c.status) << said;
        }
        EXPECT_EQ(open_descriptors(), open_before);
    }
    // A failed run leaves no temporary file behind.
    EXPECT_EQ(
        testing::sorted_names(dir.path()),
        (std::vector<std::string>{"added.scr", "empty.scr", "folder", "made.xb", "odd.scr",
                                  "record.txt", "row.scr", "row.xb", "shown.txt", "signed.scr"}));
}

// An output opened and never finished is removed as a failed one is, and
// the file it would have replaced is left as it was.
TEST_F(streams, an_output_let_go_unfinished_leaves_its_target_as_it_was) {
    // Never opened, so it stands for no file: row.scr can be an output here, where the next test
    // has it refused as the input.
    scrtool::input_file input;
    const std::size_t open_before = open_descriptors();
    {
        // The inner block is what lets the outputs go: both are destroyed at its end with no call
        // to finish them, and the checks have to come after it.
        scrtool::output_file output;
        ASSERT_EQ(scrtool::open_output((dir / "row.scr").string(), input, output),
                  scrtool::STATUS_OK);
        // Three bytes that differ from the row's 160, so that a write reaching row.scr itself
        // would show when it is read back.
        const unsigned char bytes[] = {'n', 'e', 'w'};
        ASSERT_TRUE(platform::write_all(output.file(), bytes, sizeof bytes));
        // A second output, whose target does not exist yet: here letting go must leave no file at
        // all.
        scrtool::output_file fresh;
        ASSERT_EQ(scrtool::open_output((dir / "fresh.scr").string(), input, fresh),
                  scrtool::STATUS_OK);
    }
    EXPECT_EQ(open_descriptors(), open_before);
    EXPECT_EQ(testing::read_file(dir / "row.scr"), ROW);
    EXPECT_FALSE(std::filesystem::exists(dir / "fresh.scr"));
    // These are the six names SetUp made; a temporary file left by either output would be a
    // seventh.
    EXPECT_EQ(testing::sorted_names(dir.path()),
              (std::vector<std::string>{"empty.scr", "folder", "odd.scr", "row.scr", "row.xb",
                                        "signed.scr"}));
}

// An input closed once it was read is still the file it was: an output
// that is it, by its name or by another link to it, is refused.
TEST_F(streams, refuses_an_output_that_is_an_input_already_closed) {
    // The link is a second name of the same file, so comparing paths alone would not find it: the
    // output has to be known by the file it leads to.
    std::filesystem::create_hard_link(dir / "row.scr", dir / "link.scr");
    for (const char* name : {"row.scr", "link.scr"}) {
        SCOPED_TRACE(name);
        scrtool::input_file input;
        ASSERT_EQ(scrtool::open_input((dir / "row.scr").string(), input), scrtool::STATUS_OK);
        // Closed before the output is opened, so the refusal must rest on what `input` kept from
        // its opening, not on a live descriptor.
        platform::close_file(input.file);
        said.clear();
        scrtool::output_file output;
        EXPECT_EQ(scrtool::open_output((dir / name).string(), input, output),
                  scrtool::STATUS_FAILED);
        // The message gives the path as the output was named, link.scr in the second round, not
        // the name the input was opened by.
        EXPECT_EQ(said, "scrtool: " + (dir / name).string() +
                            ": is the input file; give another output with -o\n");
        // The refusal must come before anything is written: through either name, a truncation
        // would empty the input.
        EXPECT_EQ(testing::read_file(dir / "row.scr"), ROW);
    }
}

}  // namespace
}  // namespace txtcel
