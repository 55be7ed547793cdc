// The conversion under every fault the platform can hand it, at every call
// where it can happen: failing reads and writes, a disk that fills up at each
// byte, writes that take only part, interrupted calls, failing closes and
// length queries, and for the whole run failing opens and status queries.
// Each fault must give its one message, and the output must hold exactly the
// part of the screen image the platform accepted.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <tuple>
#include <vector>

#include "conversion/cell_kernels.h"
#include "conversion/convert.h"
#include "fake_posix.h"
#include "front_end/driver.h"
#include "kernel_in_use.h"
#include "run_conversion.h"
#include "screen_model.h"

namespace txtcel {
namespace {

using testing::fake_files;
using testing::FAKE_INPUT;
using testing::FAKE_OUTPUT;
using testing::fake_posix;
using testing::model_screen;

const unsigned char ATTR = 0x1F;
const std::vector<int> BOTH = {FAKE_INPUT, FAKE_OUTPUT};
const std::vector<int> NONE = {};

const std::string WRITING = "Error writing output file.\n";
const std::string READING = "Error reading input file.\n";
const std::string CLOSING = "Error closing files.\n";
const std::string LENGTH_WARNING = "Error determining file length: using default 2,000 bytes.\n";

// CR LF and bare LF line ends, an empty line, a tab, a line too long to pad,
// a lone CR and a last line without a line end: 1018 bytes of screen.
const std::string TEXT =
    "Menu\r\n\r\n1. Open\n2. Save\tall\r\n" + std::string(100, '=') + "\r\nlone\rCR\r\nlast line";
const std::string SCREEN = model_screen(TEXT, ATTR);

struct outcome {
    int result = STEP_OK;
    std::vector<int> closed_by_conversion;  // before finish_run
    std::vector<int> closed;                // after it
    std::string message;
    std::string output;
};

// Converts fake.files.input as a run does, and takes what the fake saw.
outcome convert(fake_posix& fake, std::size_t load_size, std::size_t capacity) {
    testing::conversion_outcome run = testing::run_conversion(fake, ATTR, load_size, capacity);
    EXPECT_TRUE(run.opened);
    outcome o;
    o.result = run.result;
    o.closed_by_conversion = run.closed_by_conversion;
    o.closed = fake.files.closed;
    o.message = fake.files.standard_output;
    o.output = fake.files.output;
    return o;
}

// The calls a conversion of TEXT makes when nothing fails.
fake_files faultless_run(std::size_t load_size, std::size_t capacity) {
    fake_posix fake;
    fake.files.input = TEXT;
    outcome o = convert(fake, load_size, capacity);
    EXPECT_EQ(o.result, STEP_OK);
    EXPECT_EQ(o.output, SCREEN);
    return fake.files;
}

std::string sizes_name(std::size_t load_size, std::size_t capacity) {
    auto size = [](std::size_t n) {
        return n == DEFAULT_OUTPUT_BUFFER_SIZE ? std::string("default") : std::to_string(n);
    };
    return "load_" + size(load_size) + "_buffer_" + size(capacity);
}

class read_fault : public ::testing::TestWithParam<std::tuple<std::size_t, std::size_t>> {};

// A read that fails ends the text after the loads read before it, less a CR
// that ends them: the failed read was to tell whether a LF follows it.
// finish_run writes out what the conversion had buffered.
TEST_P(read_fault, at_each_call_keeps_the_screen_of_the_loads_before_it) {
    const auto [load_size, capacity] = GetParam();
    const int reads = faultless_run(load_size, capacity).reads;
    for (int k = 1; k <= reads; ++k) {
        SCOPED_TRACE("read " + std::to_string(k) + " of " + std::to_string(reads));
        fake_posix fake;
        fake.files.input = TEXT;
        fake.files.fail_read = k;
        outcome o = convert(fake, load_size, capacity);
        std::string read = TEXT.substr(0, static_cast<std::size_t>(k - 1) * load_size);
        EXPECT_EQ(o.result, STEP_FAILED);
        EXPECT_EQ(o.message, READING);
        EXPECT_EQ(o.output, testing::model_screen_before_failed_read(read, ATTR));
        EXPECT_EQ(o.closed_by_conversion, NONE);
        EXPECT_EQ(o.closed, BOTH);
        EXPECT_EQ(fake.files.reads_after_failure, 0);
    }
}

INSTANTIATE_TEST_SUITE_P(sizes, read_fault,
                         ::testing::Combine(::testing::Values(1, 2, 5, 64),
                                            ::testing::Values(1, 64, DEFAULT_OUTPUT_BUFFER_SIZE)),
                         [](const auto& info) {
                             return sizes_name(std::get<0>(info.param), std::get<1>(info.param));
                         });

const std::size_t LOAD_SIZE = 7;

// Output buffer sizes: the smallest that holds a cell, one that splits every
// cell, one and two full rows, half the screen, the whole screen (its only
// write is the one the close makes) and the default.
const std::size_t CAPACITIES[] = {2, 3, 160, 320, 509, 1018, DEFAULT_OUTPUT_BUFFER_SIZE};

// The kernels store whole blocks and may run past the end of the buffer, by
// a different amount each; the stream must still write it out exactly a
// buffer at a time, so every write fault runs through each kernel.
class write_fault : public ::testing::TestWithParam<std::tuple<std::size_t, cell_kernel>> {
  protected:
    void SetUp() override { ASSERT_TRUE(kernel.in_use()); }

    const std::size_t capacity = std::get<0>(GetParam());
    testing::kernel_in_use kernel{std::get<1>(GetParam())};
};

// Every flush writes a whole buffer, so a write failing at call k leaves the
// k - 1 buffers before it. The last write is the one the close makes.
TEST_P(write_fault, at_each_call_keeps_the_buffers_written_before_it) {
    const int writes = faultless_run(LOAD_SIZE, capacity).writes;
    ASSERT_EQ(writes, static_cast<int>((SCREEN.size() + capacity - 1) / capacity));
    for (int k = 1; k <= writes; ++k) {
        SCOPED_TRACE("write " + std::to_string(k) + " of " + std::to_string(writes));
        fake_posix fake;
        fake.files.input = TEXT;
        fake.files.fail_write = k;
        outcome o = convert(fake, LOAD_SIZE, capacity);
        const bool at_close = k == writes;
        EXPECT_EQ(o.result, STEP_FAILED);
        EXPECT_EQ(o.message, at_close ? CLOSING : WRITING);
        EXPECT_EQ(o.output, SCREEN.substr(0, static_cast<std::size_t>(k - 1) * capacity));
        EXPECT_EQ(o.closed_by_conversion, at_close ? BOTH : NONE);
        EXPECT_EQ(o.closed, BOTH);
        EXPECT_EQ(fake.files.writes_after_failure, 0);
    }
}

// A disk with r bytes free takes the first r bytes of the screen, even when
// they end inside a buffer or a cell, and refuses the rest: the file holds
// exactly those bytes, and the message says whether the loop or the close
// met the full disk.
TEST_P(write_fault, on_a_disk_that_fills_at_each_byte_keeps_what_fitted) {
    const std::size_t last_write_at = (SCREEN.size() - 1) / capacity * capacity;
    for (std::size_t room = 0; room <= SCREEN.size(); ++room) {
        SCOPED_TRACE("room for " + std::to_string(room) + " bytes");
        fake_posix fake;
        fake.files.input = TEXT;
        fake.files.output_room = room;
        outcome o = convert(fake, LOAD_SIZE, capacity);
        const bool fits = room == SCREEN.size();
        EXPECT_EQ(o.result, fits ? STEP_OK : STEP_FAILED);
        EXPECT_EQ(o.message, fits ? "" : room < last_write_at ? WRITING : CLOSING);
        EXPECT_EQ(o.output, SCREEN.substr(0, room));
        EXPECT_EQ(o.closed_by_conversion, fits || room >= last_write_at ? BOTH : NONE);
        EXPECT_EQ(o.closed, BOTH);
        EXPECT_EQ(fake.files.writes_after_failure, 0);
    }
}

INSTANTIATE_TEST_SUITE_P(sizes, write_fault,
                         ::testing::Combine(::testing::ValuesIn(CAPACITIES),
                                            ::testing::ValuesIn(available_cell_kernels())),
                         [](const auto& info) {
                             return sizes_name(LOAD_SIZE, std::get<0>(info.param)) + "_" +
                                    cell_kernel_name(std::get<1>(info.param));
                         });

struct retry_case {
    const char* name;
    bool on_read;     // the fault hits a read, else a write
    int extra_calls;  // the calls it adds to a faultless run
    void (*arm)(fake_files& files, int call);
};

// Test names and failures show the case by name, not as raw bytes.
void PrintTo(const retry_case& c, std::ostream* os) { *os << c.name; }

const retry_case RETRY_CASES[] = {
    {"interrupted_read", true, 1, [](fake_files& f, int call) { f.interrupt_read = call; }},
    {"interrupted_write", false, 1, [](fake_files& f, int call) { f.interrupt_write = call; }},
    // Only the first byte is taken; the next call must carry on from the
    // second, neither dropping nor repeating a byte.
    {"short_write", false, 1, [](fake_files& f, int call) { f.short_write = call; }},
    {"short_then_interrupted_write", false, 2,
     [](fake_files& f, int call) {
         f.short_write = call;
         f.interrupt_write = call + 1;
     }},
};

class retried_call : public ::testing::TestWithParam<std::tuple<retry_case, std::size_t>> {};

TEST_P(retried_call, at_each_position_gives_the_whole_screen) {
    const auto& [c, capacity] = GetParam();
    const std::size_t load_size = c.on_read ? 3 : LOAD_SIZE;
    const fake_files faultless = faultless_run(load_size, capacity);
    const int calls = c.on_read ? faultless.reads : faultless.writes;
    for (int k = 1; k <= calls; ++k) {
        SCOPED_TRACE("call " + std::to_string(k) + " of " + std::to_string(calls));
        fake_posix fake;
        fake.files.input = TEXT;
        c.arm(fake.files, k);
        outcome o = convert(fake, load_size, capacity);
        EXPECT_EQ(o.result, STEP_OK);
        EXPECT_EQ(o.message, "");
        EXPECT_EQ(o.output, SCREEN);
        EXPECT_EQ(o.closed_by_conversion, BOTH);
        EXPECT_EQ(c.on_read ? fake.files.reads : fake.files.writes, calls + c.extra_calls);
    }
}

INSTANTIATE_TEST_SUITE_P(cases, retried_call,
                         ::testing::Combine(::testing::ValuesIn(RETRY_CASES),
                                            ::testing::Values(2, 160, DEFAULT_OUTPUT_BUFFER_SIZE)),
                         [](const auto& info) {
                             const retry_case& c = std::get<0>(info.param);
                             return std::string(c.name) + "_" +
                                    sizes_name(c.on_read ? 3 : LOAD_SIZE, std::get<1>(info.param));
                         });

struct close_case {
    const char* name;
    std::size_t capacity;
    void (*arm)(fake_files& files);
    std::string message;
    std::vector<int> closed_by_conversion;
    std::string output;
};

void PrintTo(const close_case& c, std::ostream* os) { *os << c.name; }

const close_case CLOSE_CASES[] = {
    {"both_closes_fail", DEFAULT_OUTPUT_BUFFER_SIZE,
     [](fake_files& f) { f.fail_close_input = f.fail_close_output = true; }, CLOSING, BOTH, SCREEN},
    // The write the close makes fails, and so does the close itself.
    {"last_write_and_output_close_fail", DEFAULT_OUTPUT_BUFFER_SIZE,
     [](fake_files& f) {
         f.fail_write = 1;
         f.fail_close_output = true;
     },
     CLOSING, BOTH, ""},
    {"last_write_and_input_close_fail", DEFAULT_OUTPUT_BUFFER_SIZE,
     [](fake_files& f) {
         f.fail_write = 1;
         f.fail_close_input = true;
     },
     CLOSING, BOTH, ""},
    // After a failed read or write the end of the run closes both files
    // quietly: the run has already said how it ended.
    {"read_failure_then_failing_closes", DEFAULT_OUTPUT_BUFFER_SIZE,
     [](fake_files& f) {
         f.fail_read = 2;
         f.fail_close_input = f.fail_close_output = true;
     },
     // The first load, "Menu\r\n\r", ends in a CR that the failed read was
     // to settle.
     READING, NONE, model_screen("Menu\r\n", ATTR)},
    {"write_failure_then_failing_closes", 64,
     [](fake_files& f) {
         f.fail_write = 2;
         f.fail_close_input = f.fail_close_output = true;
     },
     WRITING, NONE, SCREEN.substr(0, 64)},
};

class close_fault : public ::testing::TestWithParam<close_case> {};

TEST_P(close_fault, gives_one_message_and_releases_both_files) {
    const close_case& c = GetParam();
    fake_posix fake;
    fake.files.input = TEXT;
    c.arm(fake.files);
    outcome o = convert(fake, LOAD_SIZE, c.capacity);
    EXPECT_EQ(o.result, STEP_FAILED);
    EXPECT_EQ(o.message, c.message);
    EXPECT_EQ(o.output, c.output);
    EXPECT_EQ(o.closed_by_conversion, c.closed_by_conversion);
    EXPECT_EQ(o.closed, BOTH);
}

INSTANTIATE_TEST_SUITE_P(cases, close_fault, ::testing::ValuesIn(CLOSE_CASES),
                         [](const auto& info) { return std::string(info.param.name); });

// The length is found by three seeks: to where the file is, to its end and
// back. When the first or the second fails the file has not moved, so the
// conversion goes on from the start after the warning.
TEST(length_query_fault, before_the_file_has_moved_only_warns) {
    for (int failing_seek : {1, 2}) {
        SCOPED_TRACE("seek " + std::to_string(failing_seek));
        fake_posix fake;
        fake.files.input = TEXT;
        fake.files.fail_seek = failing_seek;
        outcome o = convert(fake, LOAD_SIZE, 64);
        EXPECT_EQ(o.result, STEP_OK);
        EXPECT_EQ(o.message, LENGTH_WARNING);
        EXPECT_EQ(o.output, SCREEN);
        EXPECT_EQ(o.closed_by_conversion, BOTH);
    }
}

struct program_fault_case {
    const char* name;
    void (*arm)(fake_files& files);
    std::string message;
    std::vector<int> closed = BOTH;  // in this order
    int status = FAILURE_STATUS;
};

void PrintTo(const program_fault_case& c, std::ostream* os) { *os << c.name; }

// A text whose screen is larger than the default output buffer, so that a
// write inside the loop is reached.
const std::string MANY_LINES(7000, '\n');

const std::string NOT_FOUND = "Cannot find file IN.TXT.\n";
const std::string NOT_CREATED = "Error opening output file IN.SCR.\n";

const program_fault_case PROGRAM_FAULTS[] = {
    {"failed_read", [](fake_files& f) { f.fail_read = 1; }, READING},
    {"failed_write_in_the_loop",
     [](fake_files& f) {
         f.input = MANY_LINES;
         f.fail_write = 1;
     },
     WRITING},
    {"failed_write_at_the_close", [](fake_files& f) { f.fail_write = 1; }, CLOSING},
    {"full_disk_in_the_loop",
     [](fake_files& f) {
         f.input = MANY_LINES;
         f.output_room = 1000;
     },
     WRITING},
    {"full_disk_at_the_close", [](fake_files& f) { f.output_room = 1000; }, CLOSING},
    {"failed_input_close", [](fake_files& f) { f.fail_close_input = true; }, CLOSING},
    {"failed_output_close", [](fake_files& f) { f.fail_close_output = true; }, CLOSING},
    // The seek back after the length query fails: the warning, then the
    // failure, since the text can no longer be read from its start.
    {"position_lost", [](fake_files& f) { f.fail_seek = 3; }, LENGTH_WARNING + READING},
    {"output_not_created",
     [](fake_files& f) { f.fail_open_output = true; },
     NOT_CREATED,
     {FAKE_INPUT}},
    // An input whose status cannot be read is closed at once, as if it had
    // never opened.
    {"input_status_unknown",
     [](fake_files& f) { f.fail_fstat_input = true; },
     NOT_FOUND,
     {FAKE_INPUT}},
    {"output_status_unknown",
     [](fake_files& f) { f.fail_fstat_output = true; },
     NOT_CREATED,
     {FAKE_OUTPUT, FAKE_INPUT}},
    // An interrupted open is made again.
    {"input_open_interrupted", [](fake_files& f) { f.interrupt_open = 1; }, "", BOTH,
     SUCCESS_STATUS},
    {"output_open_interrupted", [](fake_files& f) { f.interrupt_open = 2; }, "", BOTH,
     SUCCESS_STATUS},
};

class program_fault : public ::testing::TestWithParam<program_fault_case> {};

TEST_P(program_fault, ends_the_run_with_its_status_and_every_file_closed_once) {
    const program_fault_case& c = GetParam();
    fake_posix fake;
    fake.files.input = TEXT;
    c.arm(fake.files);
    const char* arguments[] = {"txtcel", "in.txt", "31"};
    EXPECT_EQ(run_txtcel(3, arguments), c.status);
    EXPECT_EQ(fake.files.standard_output, c.message);
    EXPECT_FALSE(fake.files.input_open);
    EXPECT_FALSE(fake.files.output_open);
    EXPECT_EQ(fake.files.closed, c.closed);
    EXPECT_EQ(fake.files.reads_after_failure, 0);
    EXPECT_EQ(fake.files.writes_after_failure, 0);
    if (c.status == SUCCESS_STATUS) {
        EXPECT_EQ(fake.files.output, model_screen(fake.files.input, 31));
    }
}

INSTANTIATE_TEST_SUITE_P(cases, program_fault, ::testing::ValuesIn(PROGRAM_FAULTS),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace txtcel
