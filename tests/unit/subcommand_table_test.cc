// The table of subcommands on a table of its own: the row the command line
// names runs with its options, and no other; a name the table lacks is
// refused by that name at each depth; a wrong table is an internal error,
// never a run of some other row.
#include "scrtool/subcommand_table.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <iterator>
#include <string>
#include <vector>

#include "platform/posix_calls.h"
#include "scrtool/status.h"

namespace txtcel {
namespace {

using scrtool::attach_options;
using scrtool::subcommand;

// One positional argument and one flag are enough to show that parsing reached the options of the
// row that ran. FILE is optional, so a run without it leaves `file` empty.
struct fake_options {
    std::string file;
    bool flag = false;
};

// The row that ran, with its options, and what the run printed.
struct run_record {
    // Stays empty when no row ran, which is how the tests for refusals, help and wrong tables see
    // that nothing was run.
    std::string row;
    fake_options options;
    std::string standard_output;
    std::string standard_error;
};

// Global because the row functions and the write hook have no other way to hand results to a test.
// run() clears it at its start, so a test must check one run before it starts the next.
run_record record;

void add_fake_options(CLI::App& command, fake_options& options) {
    command.add_option("FILE", options.file);
    command.add_flag("--flag", options.flag);
}

// Each row passes its own name and its own status, 11 to 14, so a test can tell from either one
// which row ran, and that the status came back through run_subcommands() unchanged.
int ran(const char* row, const fake_options& options, int status) {
    record.row = row;
    record.options = options;
    return status;
}
int run_one(const fake_options& options) { return ran("one", options, 11); }
int run_group_a(const fake_options& options) { return ran("group a", options, 12); }
int run_group_b(const fake_options& options) { return ran("group b", options, 13); }
int run_deep(const fake_options& options) { return ran("group inner deep", options, 14); }

// A name is the whole path with spaces between the words, and a parent stands above its children.
// A null third member marks a row that only gathers others and cannot run. The help test relies on
// "one" standing before "group", and the wrong-table test takes rows 0, 1 and 2 by index.
const subcommand TABLE[] = {
    {"one", "The first", attach_options<add_fake_options, run_one>},
    {"group", "Gathers a, b and inner", nullptr},
    {"group a", "The first of group", attach_options<add_fake_options, run_group_a>},
    {"group b", "The second of group", attach_options<add_fake_options, run_group_b>},
    {"group inner", "Gathers deep", nullptr},
    {"group inner deep", "Two levels down", attach_options<add_fake_options, run_deep>},
};

// Runs `arguments` against `rows` with standard output and error collected
// in the record.
int run(const std::vector<std::string>& arguments, const subcommand* rows = TABLE,
        std::size_t count = std::size(TABLE)) {
    // Without this a refused run would still show the row and output of the run before it.
    record = run_record{};
    std::vector<const char*> argv = {"scrtool"};
    // The pointers lead into the strings of `arguments`, which the caller keeps alive until run()
    // returns.
    for (const std::string& argument : arguments) argv.push_back(argument.c_str());
    platform::posix_calls& calls = platform::active_calls();
    calls.write = [](int descriptor, const void* bytes, size_t size) -> ssize_t {
        // Both streams are kept apart, and the full size is returned so that the caller sees a
        // complete write with nothing left to send.
        if (descriptor == STDOUT_FILENO || descriptor == STDERR_FILENO) {
            std::string& text =
                descriptor == STDOUT_FILENO ? record.standard_output : record.standard_error;
            text.append(static_cast<const char*>(bytes), size);
            return static_cast<ssize_t>(size);
        }
        // A write to some other descriptor still goes to the host, so only the two standard
        // streams are diverted.
        return platform::host_calls().write(descriptor, bytes, size);
    };
    // A new parser for each run, so that no subcommand or option registered from one table is left
    // for the next.
    CLI::App app{"A tool of tests.", "scrtool"};
    app.set_version_flag("--version", "scrtool 0");
    int status =
        scrtool::run_subcommands(app, rows, count, static_cast<int>(argv.size()), argv.data());
    // The table of calls is shared by the process, so the hook is taken out before returning;
    // later writes through it are not collected in the record.
    calls = platform::host_calls();
    return status;
}

// `row` and `file` are compared with what the row function recorded, and `status` with what run()
// returned.
struct chosen_case {
    std::vector<std::string> arguments;
    const char* row;
    const char* file;
    int status;
    bool flag;
};

// The flag takes no value: in "group b --flag g.txt" the word after it is FILE. The rows lie one,
// two and three words deep, so each depth of the table is walked.
const chosen_case CHOSEN[] = {
    {{"one", "f.txt"}, "one", "f.txt", 11, false},
    {{"one", "--flag"}, "one", "", 11, true},
    {{"group", "a"}, "group a", "", 12, false},
    {{"group", "b", "--flag", "g.txt"}, "group b", "g.txt", 13, true},
    {{"group", "inner", "deep", "h.txt"}, "group inner deep", "h.txt", 14, false},
};

TEST(subcommand_table, runs_the_row_the_command_line_names_with_its_options) {
    for (const chosen_case& c : CHOSEN) {
        SCOPED_TRACE(c.row);
        // This has to come first: the call fills the record that the lines below read.
        EXPECT_EQ(run(c.arguments), c.status);
        EXPECT_EQ(record.row, c.row);
        EXPECT_EQ(record.options.file, c.file);
        EXPECT_EQ(record.options.flag, c.flag);
        EXPECT_EQ(record.standard_output, "");
        EXPECT_EQ(record.standard_error, "");
    }
}

struct refused_case {
    std::vector<std::string> arguments;
    const char* message;
};

// The hint names the deepest group reached before the unknown word: "group c" fails inside group,
// so it points to "scrtool group --help". In "one a b" the word a is taken as FILE, and only b is
// left over. The escape byte in the last name is printed as a question mark.
const refused_case REFUSED[] = {
    {{}, "A subcommand is required (see scrtool --help)"},
    {{"two"}, "unknown subcommand 'two' (see scrtool --help)"},
    {{"group"}, "A subcommand is required (see scrtool --help)"},
    {{"group", "c"}, "unknown subcommand 'group c' (see scrtool group --help)"},
    {{"group", "inner", "shallow"},
     "unknown subcommand 'group inner shallow' (see scrtool group inner --help)"},
    // A name of the table as one word names no row.
    {{"group a"}, "unknown subcommand 'group a' (see scrtool --help)"},
    {{"group", "inner deep"}, "unknown subcommand 'group inner deep' (see scrtool group --help)"},
    // A word after a row that runs is its own, not a subcommand.
    {{"one", "a", "b"}, "The following argument was not expected: b (see scrtool --help)"},
    {{"one", "--two"}, "The following argument was not expected: --two (see scrtool --help)"},
    {{"tw\x1bo"}, "unknown subcommand 'tw?o' (see scrtool --help)"},
};

TEST(subcommand_table, refuses_a_name_it_lacks_by_that_name_and_runs_nothing) {
    for (const refused_case& c : REFUSED) {
        SCOPED_TRACE(c.message);
        EXPECT_EQ(run(c.arguments), scrtool::STATUS_USAGE);
        EXPECT_EQ(record.row, "");
        // The whole text is compared, so a second line or a missing line end would fail too.
        EXPECT_EQ(record.standard_error, std::string("scrtool: ") + c.message + "\n");
        EXPECT_EQ(record.standard_output, "");
    }
}

TEST(subcommand_table, prints_help_with_the_rows_in_the_tables_order) {
    EXPECT_EQ(run({"--help"}), scrtool::STATUS_OK);
    // A reference into the record, not a copy: the checks of this help must all come before the
    // next run() clears it.
    const std::string& help = record.standard_output;
    EXPECT_EQ(record.row, "");
    EXPECT_EQ(record.standard_error, "");
    EXPECT_NE(help.find("Usage: scrtool [OPTIONS] SUBCOMMAND\n"), std::string::npos) << help;
    // The line end and two spaces before the name tie the match to the start of a help row, so the
    // same letters inside a description do not count.
    const std::size_t one = help.find("\n  one ");
    const std::size_t group = help.find("\n  group ");
    ASSERT_NE(one, std::string::npos) << help;
    ASSERT_NE(group, std::string::npos) << help;
    EXPECT_LT(one, group);
    // The word also stands in the description of "group inner", so this shows that neither that
    // row nor the one below it is listed at the top.
    EXPECT_EQ(help.find("deep"), std::string::npos) << "a row below shows in its parent's help";

    EXPECT_EQ(run({"group", "inner", "--help"}), scrtool::STATUS_OK);
    EXPECT_NE(record.standard_output.find("Usage: scrtool group inner [OPTIONS] SUBCOMMAND\n"),
              std::string::npos)
        << record.standard_output;
    EXPECT_NE(record.standard_output.find("  deep "), std::string::npos);
    EXPECT_EQ(run({"group", "inner", "deep", "--help"}), scrtool::STATUS_OK);
    // Asking a row that runs for its help prints the help without running the row.
    EXPECT_EQ(record.row, "");
    EXPECT_EQ(run({"--version"}), scrtool::STATUS_OK);
    EXPECT_EQ(record.standard_output, "scrtool 0\n");
}

struct wrong_table_case {
    const char* name;
    // Held by value, so each case can mix copies of good rows with rows of its own.
    std::vector<subcommand> rows;
    const char* message;
};

TEST(subcommand_table, says_a_wrong_table_is_an_internal_error_and_runs_nothing) {
    const subcommand one = TABLE[0];
    const subcommand group = TABLE[1];
    const subcommand group_a = TABLE[2];
    const wrong_table_case cases[] = {
        {"a row before its parent",
         {group_a, group},
         "the subcommand 'group a' has no row of "
         "its own above it"},
        {"a row under a row that runs",
         {one, {"one a", "Under one", attach_options<add_fake_options, run_group_a>}},
         "the subcommand 'one a' has no row of its own above it"},
        {"a name twice",
         {one, {"one", "Again", attach_options<add_fake_options, run_group_b>}},
         "the subcommand 'one' cannot be registered: "},
    };
    for (const wrong_table_case& c : cases) {
        SCOPED_TRACE(c.name);
        // The last two tables do hold a row "one" that could run, and the first holds none; all
        // three must give the internal error, so the table is judged before the command line.
        EXPECT_EQ(run({"one"}, c.rows.data(), c.rows.size()), scrtool::STATUS_FAILED);
        EXPECT_EQ(record.row, "");
        // rfind() from position 0 matches only at the start. The message for a name given twice
        // goes on after its colon with words that are not fixed here, so only the beginning is
        // compared.
        EXPECT_EQ(
            record.standard_error.rfind(std::string("scrtool: internal error: ") + c.message, 0),
            0u)
            << record.standard_error;
    }
}

}  // namespace
}  // namespace txtcel
