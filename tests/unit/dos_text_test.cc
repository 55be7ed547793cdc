#include "conversion/dos_text.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "case_names.h"
#include "fake_posix.h"

namespace txtcel {
namespace {

using testing::fake_posix;

const char CR = '\r';
const char LF = '\n';
const char EOT = '\x1a';

struct text_read {
    std::vector<int> characters;
    bool failed = false;
};

// Reads the whole input through the reader, in loads of `load_size` bytes.
text_read read_text(fake_posix& fake, std::size_t load_size) {
    text_stream input;
    EXPECT_TRUE(open_text_stream(input, fake.files.input_name.c_str(), load_size));
    text_read result;
    for (text_chunk chunk; next_text_chunk(input, chunk);) {
        EXPECT_GT(chunk.size, 0u);
        EXPECT_LE(chunk.size, load_size);
        // Within a chunk, the CR of a CR LF pair is part of the line end.
        for (std::size_t i = 0; i < chunk.size; ++i) {
            bool ends_line = i + 1 < chunk.size && chunk.text[i + 1] == LINE_FEED;
            if (chunk.text[i] != CARRIAGE_RETURN || !ends_line) {
                result.characters.push_back(chunk.text[i]);
            }
        }
    }
    // Once ended, the stream stays ended.
    text_chunk after;
    EXPECT_FALSE(next_text_chunk(input, after));
    EXPECT_FALSE(next_text_chunk(input, after));
    result.failed = input.failed;
    EXPECT_TRUE(close_text_stream(input));
    return result;
}

text_read read_text(const std::string& bytes, std::size_t load_size) {
    fake_posix fake;
    fake.files.input = bytes;
    return read_text(fake, load_size);
}

// The rules, applied to the whole file at once.
std::vector<int> model_characters(const std::string& bytes) {
    std::vector<int> out;
    for (std::size_t i = 0; i < bytes.size() && bytes[i] != EOT; ++i) {
        if (bytes[i] == CR && i + 1 < bytes.size() && bytes[i + 1] == LF) continue;
        out.push_back(static_cast<unsigned char>(bytes[i]));
    }
    return out;
}

std::vector<int> chars(const std::string& text) {
    std::vector<int> out;
    for (char c : text) out.push_back(static_cast<unsigned char>(c));
    return out;
}

struct text_case {
    const char* name;
    std::string bytes;
    std::string characters;
};

// Test names and failures show the case by name, not as raw bytes.
void PrintTo(const text_case& c, std::ostream* os) { *os << c.name; }

const text_case TEXT_CASES[] = {
    {"crlf_lines", {'A', CR, LF, 'B', CR, LF}, {'A', LF, 'B', LF}},
    {"lf_lines", {'A', LF, 'B'}, {'A', LF, 'B'}},
    {"lone_cr_is_a_character", {'A', CR, 'B', CR, LF}, {'A', CR, 'B', LF}},
    {"cr_cr_lf", {CR, CR, LF}, {CR, LF}},
    {"cr_at_end_of_file", {'A', CR}, {'A', CR}},
    {"lf_cr_is_two_characters", {LF, CR}, {LF, CR}},
    {"end_marker_ends_text", {'A', EOT, 'B', CR, LF}, {'A'}},
    {"end_marker_first", {EOT, 'A'}, {}},
    {"cr_before_end_marker", {'A', CR, EOT, LF}, {'A', CR}},
    {"empty", {}, {}},
    {"nul_and_high_bytes", {'\0', '\x80', '\xff', '\t'}, {'\0', '\x80', '\xff', '\t'}},
};

class text_rules : public ::testing::TestWithParam<std::tuple<text_case, std::size_t>> {};

TEST_P(text_rules, deliver_the_same_characters_at_every_load_size) {
    const auto& [c, load_size] = GetParam();
    text_read got = read_text(c.bytes, load_size);
    EXPECT_EQ(got.characters, chars(c.characters));
    EXPECT_FALSE(got.failed);
}

INSTANTIATE_TEST_SUITE_P(cases, text_rules,
                         ::testing::Combine(::testing::ValuesIn(TEXT_CASES),
                                            ::testing::Values(1, 2, 3, 4, 4096)),
                         testing::case_and_load_size_name());

// Every text of up to seven bytes from the bytes that matter, split into
// loads every way the sizes 1 to 5 split it, reads as the whole-file rules say.
TEST(text_rules, match_the_whole_file_model_for_every_short_text) {
    const char alphabet[] = {'A', CR, LF, EOT};
    fake_posix fake;
    for (std::size_t length = 0; length <= 7; ++length) {
        std::size_t count = 1;
        for (std::size_t i = 0; i < length; ++i) count *= 4;
        for (std::size_t n = 0; n < count; ++n) {
            std::string bytes;
            for (std::size_t i = 0, rest = n; i < length; ++i, rest /= 4)
                bytes += alphabet[rest % 4];
            for (std::size_t load_size = 1; load_size <= 5; ++load_size) {
                fake.files.input = bytes;
                text_read got = read_text(fake, load_size);
                ASSERT_EQ(got.characters, model_characters(bytes))
                    << "input of " << length << " bytes, pattern " << n << ", load " << load_size;
            }
        }
    }
}

// The platform may hand over fewer bytes than asked for; a CR LF pair split
// that way is still one line end.
TEST(text_rules, hold_when_reads_return_less_than_a_load) {
    fake_posix fake;
    fake.files.input = {'A', CR, LF, CR, 'B', CR, LF, CR};
    fake.files.read_limit = 2;
    EXPECT_EQ(read_text(fake, 4096).characters, chars({'A', LF, CR, 'B', LF, CR}));
}

TEST(text_reads, are_tried_again_after_an_interruption) {
    fake_posix fake;
    fake.files.input = {'A', CR, LF, 'B'};
    fake.files.interrupt_read = 2;
    text_read got = read_text(fake, 2);
    EXPECT_EQ(got.characters, chars({'A', LF, 'B'}));
    EXPECT_FALSE(got.failed);
}

struct failure_case {
    const char* name;
    std::string bytes;
    std::size_t load_size;
    int failing_read;
    std::string characters;  // delivered before the failure
};

void PrintTo(const failure_case& c, std::ostream* os) { *os << c.name; }

const failure_case FAILURE_CASES[] = {
    {"first_read", "ABC", 4096, 1, ""},
    {"second_read", "ABCDEF", 2, 2, "AB"},
    {"read_at_end_of_file", "AB", 2, 2, "AB"},
    // The read that would settle a CR at the end of a load fails: the CR's
    // meaning is unknown, so it is not delivered.
    {"read_settling_a_cr", {'A', CR, LF}, 2, 2, "A"},
};

class text_read_failure : public ::testing::TestWithParam<failure_case> {};

TEST_P(text_read_failure, ends_the_text_with_the_failure_marked) {
    const failure_case& c = GetParam();
    fake_posix fake;
    fake.files.input = c.bytes;
    fake.files.fail_read = c.failing_read;
    text_read got = read_text(fake, c.load_size);
    EXPECT_EQ(got.characters, chars(c.characters));
    EXPECT_TRUE(got.failed);
    EXPECT_EQ(fake.files.reads, c.failing_read) << "no read after the failure";
}

INSTANTIATE_TEST_SUITE_P(cases, text_read_failure, ::testing::ValuesIn(FAILURE_CASES),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(text_stream, reports_a_failed_close) {
    fake_posix fake;
    fake.files.fail_close_input = true;
    text_stream input;
    ASSERT_TRUE(open_text_stream(input, "in.txt"));
    EXPECT_FALSE(close_text_stream(input));
    EXPECT_EQ(fake.files.closed, std::vector<int>{testing::FAKE_INPUT});
}

TEST(text_stream, does_not_open_a_missing_file_or_a_directory) {
    text_stream input;
    EXPECT_FALSE(open_text_stream(input, "no such file here"));
    EXPECT_FALSE(open_text_stream(input, "."));
}

}  // namespace
}  // namespace txtcel
