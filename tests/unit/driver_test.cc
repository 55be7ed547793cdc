#include "front_end/driver.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "failing_allocator.h"
#include "fake_posix.h"
#include "screen_bytes.h"

namespace txtcel {
namespace {

struct attribute_case {
    std::string argument;
    int value;  // the low 16 bits, as a signed 16-bit value
};

// Test names and failures show the case by name, not as raw bytes.
void PrintTo(const attribute_case& c, std::ostream* os) { *os << "\"" << c.argument << "\""; }

const attribute_case ATTRIBUTE_CASES[] = {
    {"14", 14},
    {" +14", 14},
    {"\t14", 14},
    {" \t 14", 14},
    {"14abc", 14},
    {"1 4", 1},
    {"255", 255},
    {"256", 256},
    {"0", 0},
    {"-7", -7},
    {"abc", 0},
    {"", 0},
    {"0x1F", 0},
    {"- 14", 0},  // no blank after the sign
    {"\n14", 0},  // only blanks and tabs are skipped
    {"\r14", 0},
    {"+-14", 0},    // one sign only
    {"65550", 14},  // 2^16 + 14
    {"65536", 0},
    {"-65535", 1},
    {"32767", 32767},
    {"32768", -32768},
    {"0000000000000000000000000000030", 30},
    {std::string(60, '9'), -1},  // 10^60 - 1 is 65535 modulo 2^16
    {"-" + std::string(60, '9'), 1},
};

class attribute_reading : public ::testing::TestWithParam<attribute_case> {};

TEST_P(attribute_reading, keeps_the_low_16_bits_of_the_number) {
    EXPECT_EQ(read_attribute(GetParam().argument.c_str()), GetParam().value);
}

INSTANTIATE_TEST_SUITE_P(cases, attribute_reading, ::testing::ValuesIn(ATTRIBUTE_CASES));

// Runs the whole program in-process on the fake files.
class program_run : public ::testing::Test {
  protected:
    testing::fake_posix fake;

    int run(std::vector<const char*> arguments) {
        arguments.insert(arguments.begin(), "txtcel");
        return run_txtcel(static_cast<int>(arguments.size()), arguments.data());
    }
};

TEST_F(program_run, converts_with_the_default_or_given_attribute) {
    fake.files.input = "Hi\r\n";
    EXPECT_EQ(run({"in.txt"}), SUCCESS_STATUS);
    EXPECT_EQ(fake.files.output, testing::row("Hi", 7));
    EXPECT_EQ(run({"in.txt", "30", "ignored", "too"}), SUCCESS_STATUS);
    EXPECT_EQ(fake.files.output, testing::row("Hi", 30));
    EXPECT_EQ(fake.files.standard_output, "");
}

TEST_F(program_run, without_an_input_name_prints_the_usage) {
    EXPECT_EQ(run({}), FAILURE_STATUS);
    EXPECT_EQ(fake.files.standard_output, "usage: txtcel infile attribute\n");
    EXPECT_EQ(run_txtcel(0, nullptr), FAILURE_STATUS);
}

TEST_F(program_run, reports_a_missing_input_before_a_bad_attribute) {
    EXPECT_EQ(run({"missing.txt", "0"}), FAILURE_STATUS);
    EXPECT_EQ(fake.files.standard_output, "Cannot find file MISSING.TXT.\n");
    EXPECT_FALSE(fake.files.output_open);
}

TEST_F(program_run, creates_no_output_for_a_bad_attribute) {
    for (const char* bad : {"0", "256", "-7", "abc", "0x1F", "65536", ""}) {
        fake.files.standard_output.clear();
        EXPECT_EQ(run({"in.txt", bad}), FAILURE_STATUS) << bad;
        EXPECT_EQ(fake.files.standard_output, "Bad attribute.\n") << bad;
    }
    EXPECT_EQ(fake.files.closed, std::vector<int>(7, testing::FAKE_INPUT));
}

// Each buffer is allocated before the output is touched, and a failed
// allocation is the failure of the step that needed the buffer.
TEST_F(program_run, reports_a_buffer_it_cannot_allocate_and_keeps_the_old_output) {
    struct allocation_case {
        int fail_at;
        const char* message;
        std::vector<int> closed;
    } const cases[] = {
        {1, "Cannot find file IN.TXT.\n", {testing::FAKE_INPUT}},  // the load buffer
        // The output's name: the message shows the part of it that the
        // argument holds.
        {2, "Error opening output file IN.\n", {testing::FAKE_INPUT}},
        {3, "Error opening output file IN.SCR.\n", {testing::FAKE_INPUT}},  // the output's
    };
    for (const allocation_case& c : cases) {
        SCOPED_TRACE(c.fail_at);
        fake.files.input = "Hi\r\n";
        fake.files.output = "the old screen";
        fake.files.standard_output.clear();
        fake.files.closed.clear();
        fake.files.opens = 0;
        testing::failing_allocator allocator(c.fail_at);
        EXPECT_EQ(run({"in.txt", "30"}), FAILURE_STATUS);
        EXPECT_EQ(fake.files.standard_output, c.message);
        EXPECT_EQ(fake.files.opens, 1) << "the output is never opened";
        EXPECT_EQ(fake.files.output, "the old screen");
        EXPECT_EQ(fake.files.closed, c.closed);
    }
    // With every allocation served, the same run converts.
    testing::failing_allocator allocator(0);
    EXPECT_EQ(run({"in.txt", "30"}), SUCCESS_STATUS);
    EXPECT_EQ(testing::failing_allocator::calls(), 3);
    EXPECT_EQ(fake.files.output, testing::row("Hi", 30));
}

}  // namespace
}  // namespace txtcel
