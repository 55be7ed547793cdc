/*
 * Converts small texts to screen cells through the real conversion code while a fake platform
 * supplies the input and records the output, the messages and the closes. A test sets the input
 * and a fault on its own fake_posix first, converts second and compares last, since the output may
 * stay buffered until the run is finished. Most tests go through the local convert helper, which
 * also checks the order of the closes on success; the step and loop tests near the end open the
 * streams themselves to look at single results. The expected bytes come from row, cells and
 * blanks, or from a second, simpler conversion in the random test.
 */
#include "conversion/convert.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "conversion/cell_kernels.h"
#include "fake_posix.h"
#include "kernel_in_use.h"
#include "run_conversion.h"
#include "screen_bytes.h"
#include "screen_model.h"

namespace txtcel {
namespace {

using testing::blanks;
using testing::cells;
using testing::FAKE_INPUT;
using testing::FAKE_OUTPUT;
using testing::fake_posix;
using testing::kernel_in_use;
using testing::model_screen;
using testing::row;

// Differs from 7, the byte that the default attribute yields, so a conversion that ignored the
// attribute passed to it would fail the comparisons.
const unsigned char ATTR = 0x1E;

// Converts as a run does; a conversion that succeeds closes both files.
int convert(fake_posix& fake, std::int16_t attribute = ATTR, std::size_t load_size = 4096,
            std::size_t output_capacity = DEFAULT_OUTPUT_BUFFER_SIZE) {
    testing::conversion_outcome o =
        testing::run_conversion(fake, attribute, load_size, output_capacity);
    // EXPECT and not ASSERT, because ASSERT returns without a value and this function has to
    // return the result.
    EXPECT_TRUE(o.opened);
    if (o.result == STEP_OK) {
        EXPECT_EQ(o.closed_by_conversion, (std::vector<int>{FAKE_INPUT, FAKE_OUTPUT}));
    }
    return o.result;
}

// The name becomes part of the test's name, so it must be unique in the table and hold only
// letters, digits and underscores.
struct screen_case {
    const char* name;
    std::string input;
    std::string screen;
};

// Test names and failures show the case by name, not as raw bytes.
void PrintTo(const screen_case& c, std::ostream* os) { *os << c.name; }

// A line end pads an unfinished row to 80 cells: "AB" gets 78 blanks, 79 bytes get one, and 80 or
// more get none. Text without a line end, or cut off by 0x1A, is not padded. The length 65546 is
// 65536 + 10, so a 16-bit column would wrap to 10 and wrongly add 70 blanks. The literals with
// \x1a are split because a B right after it would be read as another hex digit, and the input with
// a NUL byte needs its explicit length of 6.
const screen_case SCREEN_CASES[] = {
    {"empty", "", ""},
    {"one_line_end", "\n", blanks(80, ATTR)},
    {"short_line", "AB\n", row("AB", ATTR)},
    {"crlf_line", "AB\r\n", row("AB", ATTR)},
    {"last_line_without_end", "AB", cells("AB", ATTR)},
    {"two_line_ends", "\n\n", blanks(160, ATTR)},
    {"tab_is_a_cell", "\t\n", row("\t", ATTR)},
    {"lone_cr_is_a_cell", "A\rB\r\n", row("A\rB", ATTR)},
    {"line_of_79", std::string(79, 'x') + "\n", row(std::string(79, 'x'), ATTR)},
    {"line_of_80", std::string(80, 'x') + "\n", cells(std::string(80, 'x'), ATTR)},
    {"line_of_100", std::string(100, 'x') + "\nA\n",
     cells(std::string(100, 'x'), ATTR) + row("A", ATTR)},
    // The column count is not 16 bits: these lines are never padded.
    {"line_of_70000", std::string(70000, 'x') + "\n", cells(std::string(70000, 'x'), ATTR)},
    {"line_of_65546", std::string(65546, 'x') + "\n", cells(std::string(65546, 'x'), ATTR)},
    {"end_marker",
     "A\x1a"
     "B\r\n",
     cells("A", ATTR)},
    {"end_marker_first",
     "\x1a"
     "AB\n",
     ""},
    {"all_bytes_but_the_ends", std::string("\0\x01\x7f\x80\xfe\xff", 6) + "\n",
     row(std::string("\0\x01\x7f\x80\xfe\xff", 6), ATTR)},
};

class screen_image : public ::testing::TestWithParam<std::tuple<screen_case, cell_kernel>> {};

// The result must not depend on where loads and flushes fall. With loads of 1 or 3, the CR of
// "AB\r\n" ends one load and the LF begins the next, yet the pair must still count as one line
// end, while a CR before any other byte is a cell. Buffers of 1 and 3 bytes do not fit a whole
// number of two-byte cells.
TEST_P(screen_image, holds_the_cells_and_padding_of_every_line) {
    const auto& [c, kernel] = GetParam();
    kernel_in_use in_use(kernel);
    // Stops before any conversion if the kernel was not selected, so no result is credited to the
    // wrong one.
    ASSERT_TRUE(in_use.in_use());
    for (std::size_t load_size : {1, 3, 4096}) {
        for (std::size_t capacity :
             {std::size_t{1}, std::size_t{3}, std::size_t{160}, DEFAULT_OUTPUT_BUFFER_SIZE}) {
            fake_posix fake;
            fake.files.input = c.input;
            ASSERT_EQ(convert(fake, ATTR, load_size, capacity), STEP_OK);
            EXPECT_EQ(fake.files.output, c.screen)
                << "loads of " << load_size << ", output buffer of " << capacity;
            EXPECT_EQ(fake.files.standard_output, "");
        }
    }
}

INSTANTIATE_TEST_SUITE_P(cases, screen_image,
                         ::testing::Combine(::testing::ValuesIn(SCREEN_CASES),
                                            ::testing::ValuesIn(available_cell_kernels())),
                         [](const auto& info) {
                             // Joining both names keeps the tests apart, as the same case runs
                             // once for each available kernel.
                             return std::string(std::get<0>(info.param).name) + "_" +
                                    cell_kernel_name(std::get<1>(info.param));
                         });

// Texts with lines around the block widths and the row width, line ends of
// both kinds and lone CRs at every position relative to a block, converted
// by every kernel through loads and output buffers of awkward sizes.
class screen_model : public ::testing::TestWithParam<cell_kernel> {};

// The fixed seed gives each kernel the same 400 texts, so a failing round can be repeated by its
// number. Adding, removing or reordering calls of next changes the texts that follow.
TEST_P(screen_model, agrees_with_the_obvious_conversion) {
    kernel_in_use in_use(GetParam());
    ASSERT_TRUE(in_use.in_use());
    std::uint64_t state = 12345;
    // Gives a number from 0 to below - 1; below must not be 0. The multiplication relies on
    // unsigned wrap-around, and the shift drops the low bits, which repeat with short periods in
    // such a generator.
    auto next = [&state](std::uint64_t below) {
        state = state * 6364136223846793005u + 1442695040888963407u;
        return (state >> 33) % below;
    };
    const char pieces[] = {'a', 'b', '\r', '\n', '\t', '\x80'};
    for (int round = 0; round < 400; ++round) {
        std::string text;
        std::size_t lines = 1 + next(6);
        for (std::size_t l = 0; l < lines; ++l) {
            // About one line in four may reach 199 bytes and so pass the row width; the others
            // stay below 40.
            std::size_t length = next(4) == 0 ? next(200) : next(40);
            // The inner draw is made anew for each byte: one time in three it allows all six
            // pieces, otherwise only 'a' and 'b'. A drawn '\n' ends a line early, so the text can
            // hold more lines than the count above.
            for (std::size_t i = 0; i < length; ++i) text += pieces[next(next(3) == 0 ? 6 : 2)];
            text += next(2) == 0 ? "\r\n" : "\n";
        }
        // The + 1 lets the end marker also land behind the last byte.
        if (next(10) == 0) text.insert(next(text.size() + 1), 1, '\x1a');
        const std::size_t load_size = 1 + next(70);
        const std::size_t capacity = 1 + next(300);
        fake_posix fake;
        fake.files.input = text;
        ASSERT_EQ(convert(fake, ATTR, load_size, capacity), STEP_OK);
        ASSERT_EQ(fake.files.output, model_screen(text, ATTR))
            << "round " << round << ", loads of " << load_size << ", buffer of " << capacity;
    }
}

INSTANTIATE_TEST_SUITE_P(kernels, screen_model, ::testing::ValuesIn(available_cell_kernels()),
                         [](const auto& info) { return cell_kernel_name(info.param); });

TEST(screen_image, takes_the_low_eight_bits_of_the_attribute) {
    fake_posix fake;
    fake.files.input = "A";
    ASSERT_EQ(convert(fake, DEFAULT_ATTRIBUTE), STEP_OK);
    EXPECT_EQ(fake.files.output, cells("A", 7));
}

// An unknown length is reported but does not fail the run: the padded first row and the single
// cell after it must both arrive.
TEST(screen_image, is_made_in_full_when_the_length_is_unknown) {
    fake_posix fake;
    fake.files.input = "AB\r\nC";
    fake.files.input_seekable = false;
    ASSERT_EQ(convert(fake), STEP_OK);
    EXPECT_EQ(fake.files.standard_output,
              "Error determining file length: using default 2,000 bytes.\n");
    EXPECT_EQ(fake.files.output, row("AB", ATTR) + cells("C", ATTR));
}

// The file's position after the length query must be where it was; a seek
// back that fails would leave the text unreadable in order.
TEST(screen_image, is_not_made_from_an_input_whose_position_is_lost) {
    fake_posix fake;
    fake.files.input = "AB";
    // The third seek is the one that goes back; the length query needs the earlier ones.
    fake.files.fail_seek = 3;
    EXPECT_EQ(convert(fake), STEP_FAILED);
    // Two messages are due here: the length could not be determined, and the text then cannot be
    // read.
    EXPECT_EQ(fake.files.standard_output,
              "Error determining file length: using default 2,000 bytes.\n"
              "Error reading input file.\n");
    EXPECT_EQ(fake.files.output, "");
}

TEST(conversion_failure, on_a_failed_read_keeps_what_was_converted) {
    fake_posix fake;
    fake.files.input = "AB\nCDEF";
    // With loads of 2, the first read gives "AB", the second "\nC", and the third fails.
    fake.files.fail_read = 3;
    EXPECT_EQ(convert(fake, ATTR, 2), STEP_FAILED);
    EXPECT_EQ(fake.files.standard_output, "Error reading input file.\n");
    // "AB\n" and "C" were read; finish_run flushed them.
    EXPECT_EQ(fake.files.output, row("AB", ATTR) + cells("C", ATTR));
    // The convert helper checks the closes only on success, so the failing tests check them
    // themselves.
    EXPECT_EQ(fake.files.closed, (std::vector<int>{FAKE_INPUT, FAKE_OUTPUT}));
}

struct write_failure_case {
    const char* name;
    int failing_write;
    std::size_t capacity;
    std::size_t accepted;  // output bytes the platform took before failing
    const char* message;
};

void PrintTo(const write_failure_case& c, std::ostream* os) { *os << c.name; }

// The 160 bytes of output decide which step fails. Buffers of 64 or 32 bytes fill during the loop,
// and the third flush of 32 fails after 2 * 32 = 64 bytes were accepted. A buffer of 1024 never
// fills, so its first write comes with the close and the message is the one about closing.
const write_failure_case WRITE_FAILURES[] = {
    // A flush of a full buffer inside the loop fails.
    {"first_flush", 1, 64, 0, "Error writing output file.\n"},
    {"third_flush", 3, 32, 64, "Error writing output file.\n"},
    // The final flush, made by the close, fails.
    {"final_flush", 1, 1024, 0, "Error closing files.\n"},
};

class conversion_write_failure : public ::testing::TestWithParam<write_failure_case> {};

TEST_P(conversion_write_failure, gives_one_message_and_keeps_the_accepted_bytes) {
    const write_failure_case& c = GetParam();
    fake_posix fake;
    fake.files.input = "Hello\n";  // 160 output bytes
    fake.files.fail_write = c.failing_write;
    EXPECT_EQ(convert(fake, ATTR, 4096, c.capacity), STEP_FAILED);
    EXPECT_EQ(fake.files.standard_output, c.message);
    EXPECT_EQ(fake.files.output, row("Hello", ATTR).substr(0, c.accepted));
    // Unlike after a failed read, finishing the run must not try to flush again.
    EXPECT_EQ(fake.files.writes, c.failing_write) << "nothing written after the failure";
    EXPECT_EQ(fake.files.closed, (std::vector<int>{FAKE_INPUT, FAKE_OUTPUT}));
}

INSTANTIATE_TEST_SUITE_P(cases, conversion_write_failure, ::testing::ValuesIn(WRITE_FAILURES),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(conversion_write, goes_on_after_partial_and_interrupted_writes) {
    fake_posix fake;
    fake.files.input = "Hello\nWorld";
    // A full buffer of 64 bytes takes at least ten writes of 7, and the odd size splits cells
    // between writes. The interrupted second write must be repeated without losing or doubling
    // bytes.
    fake.files.write_limit = 7;
    fake.files.interrupt_write = 2;
    ASSERT_EQ(convert(fake, ATTR, 4096, 64), STEP_OK);
    EXPECT_EQ(fake.files.output, row("Hello", ATTR) + cells("World", ATTR));
}

TEST(conversion_write, that_makes_no_progress_is_a_failure) {
    fake_posix fake;
    fake.files.input = "Hello\n";
    fake.files.write_limit = 5;
    // The first write takes 5 bytes and the second takes none. A loop that merely advanced by the
    // count returned would never end here.
    fake.files.zero_write = 2;
    EXPECT_EQ(convert(fake, ATTR, 4096, 64), STEP_FAILED);
    EXPECT_EQ(fake.files.standard_output, "Error writing output file.\n");
    EXPECT_EQ(fake.files.output, row("Hello", ATTR).substr(0, 5));
}

// A failure on one file must not keep the other from being closed, and the output is already
// complete by then.
TEST(conversion_close, failing_for_either_file_closes_both_with_one_message) {
    for (bool input_fails : {true, false}) {
        fake_posix fake;
        fake.files.input = "A\n";
        (input_fails ? fake.files.fail_close_input : fake.files.fail_close_output) = true;
        EXPECT_EQ(convert(fake), STEP_FAILED);
        EXPECT_EQ(fake.files.standard_output, "Error closing files.\n");
        EXPECT_EQ(fake.files.output, row("A", ATTR));
        EXPECT_EQ(fake.files.closed, (std::vector<int>{FAKE_INPUT, FAKE_OUTPUT}));
    }
}

// The conversion's steps say what happened and leave the words to the front
// end: none of them prints.
struct step_case {
    const char* name;
    // Sets the fault on the fake's files before the streams are opened; a lambda without captures
    // converts to this pointer.
    void (*fault)(testing::fake_files&);
    std::size_t capacity;
    step_result length;     // of check_text_length
    step_result converted;  // of convert_text after it; not run after a lost position
};

void PrintTo(const step_case& c, std::ostream* os) { *os << c.name; }

const step_case STEP_CASES[] = {
    {"faultless", [](testing::fake_files&) {}, 1024, step_result::done, step_result::done},
    {"unknown_length", [](testing::fake_files& f) { f.input_seekable = false; }, 1024,
     step_result::length_unknown, step_result::done},
    {"lost_position", [](testing::fake_files& f) { f.fail_seek = 3; }, 1024,
     step_result::position_lost, step_result::done},
    {"failed_read", [](testing::fake_files& f) { f.fail_read = 1; }, 1024, step_result::done,
     step_result::read_failed},
    {"failed_flush", [](testing::fake_files& f) { f.fail_write = 1; }, 64, step_result::done,
     step_result::write_failed},
    {"failed_final_flush", [](testing::fake_files& f) { f.fail_write = 1; }, 1024,
     step_result::done, step_result::close_failed},
    {"failed_input_close", [](testing::fake_files& f) { f.fail_close_input = true; }, 1024,
     step_result::done, step_result::close_failed},
};

class conversion_step : public ::testing::TestWithParam<step_case> {};

TEST_P(conversion_step, says_what_happened_and_prints_nothing) {
    const step_case& c = GetParam();
    fake_posix fake;
    fake.files.input = "Hello\n";  // 160 output bytes
    c.fault(fake.files);
    screen_job job;
    // The text is opened first because opening the screen stream takes its file.
    ASSERT_TRUE(open_text_stream(job.text_input, fake.files.input_name.c_str()));
    ASSERT_TRUE(open_screen_stream(job.screen_output, fake.files.output_name.c_str(),
                                   job.text_input.file, c.capacity));
    EXPECT_EQ(check_text_length(job), c.length);
    if (c.length != step_result::position_lost) {
        EXPECT_EQ(convert_text(job), c.converted);
    }
    // Runs on every path, also after the conversion has failed or closed the files, so the check
    // below covers its silence too.
    finish_run(job);
    EXPECT_EQ(fake.files.standard_output, "");
}

INSTANTIATE_TEST_SUITE_P(cases, conversion_step, ::testing::ValuesIn(STEP_CASES),
                         [](const auto& info) { return std::string(info.param.name); });

// The loop that txtcel and scrtool make share converts with the line's
// attribute and state, and leaves both streams open.
TEST(conversion_loop, converts_the_rest_of_the_text_and_closes_nothing) {
    fake_posix fake;
    fake.files.input = "B\nC";
    screen_job job;
    ASSERT_TRUE(open_text_stream(job.text_input, fake.files.input_name.c_str()));
    ASSERT_TRUE(
        open_screen_stream(job.screen_output, fake.files.output_name.c_str(), job.text_input.file));
    // With the column starting at 1, "B" fills the second cell and its line end adds 80 - 2 = 78
    // blanks instead of 79.
    line_state line{ATTR, 1};  // one cell of the line is already put
    EXPECT_EQ(convert_text_stream(job.text_input, job.screen_output, line), step_result::done);
    EXPECT_TRUE(fake.files.closed.empty());
    // Must come before the comparison, since the loop leaves the streams open and cells may still
    // be in the output buffer.
    finish_run(job);
    EXPECT_EQ(fake.files.output, cells("B", ATTR) + blanks(78, ATTR) + cells("C", ATTR));
}

}  // namespace
}  // namespace txtcel
