#include "dos_runtime/command_tail.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace txtcel::dos_runtime {
namespace {

struct tail_case {
    const char* name;
    std::string tail;  // the length byte, the text, the CR
    std::vector<std::string> arguments;
};

void PrintTo(const tail_case& c, std::ostream* os) { *os << c.name; }

// A tail as DOS stores it: the length byte counts the text, not the CR.
std::string stored(const std::string& text) { return static_cast<char>(text.size()) + text + "\r"; }

const tail_case TAIL_CASES[] = {
    {"empty", stored(""), {}},
    {"blanks_only", stored(" \t  "), {}},
    // COMMAND.COM keeps the blank between the program name and the tail.
    {"one", stored(" menu.txt"), {"menu.txt"}},
    {"two", stored(" c:\\docs\\menu.txt 30"), {"c:\\docs\\menu.txt", "30"}},
    {"runs_of_blanks_and_tabs", stored("\t menu.txt \t\t 30  "), {"menu.txt", "30"}},
    {"no_leading_blank", stored("a b"), {"a", "b"}},
    {"bytes_above_0x7f", stored(" \x84\x94.txt"), {"\x84\x94.txt"}},
    // Quotes and other punctuation are ordinary bytes: DOS names hold no
    // blanks to quote.
    {"quotes_stay", stored(" \"a b\""), {"\"a", "b\""}},
    // The text ends at the first CR even inside the length.
    {"cr_inside_the_length", "\x09 abc\rdef\r", {"abc"}},
    // The length ends the text even where no CR follows.
    {"length_before_the_cr", std::string("\x04 abcdef\r"), {"abc"}},
    {"longest", stored(std::string(" ") + std::string(126, 'x')), {std::string(126, 'x')}},
};

class command_tail : public ::testing::TestWithParam<tail_case> {};

TEST_P(command_tail, splits_at_blanks_and_tabs) {
    char text[TAIL_TEXT_SIZE];
    char* arguments[ARGUMENT_SLOTS];
    const std::string& tail = GetParam().tail;
    int count = split_command_tail(reinterpret_cast<const unsigned char*>(tail.data()), "PROG",
                                   text, arguments);
    ASSERT_EQ(count, static_cast<int>(GetParam().arguments.size()) + 1);
    EXPECT_STREQ(arguments[0], "PROG");
    for (int i = 1; i < count; ++i) {
        EXPECT_EQ(arguments[i], GetParam().arguments[static_cast<std::size_t>(i - 1)]) << i;
    }
    EXPECT_EQ(arguments[count], nullptr);
}

INSTANTIATE_TEST_SUITE_P(cases, command_tail, ::testing::ValuesIn(TAIL_CASES),
                         [](const auto& info) { return std::string(info.param.name); });

// The most a tail holds: 127 bytes alternating a letter and a blank give 64
// arguments, and every slot is filled without a write past the arrays.
TEST(command_tail_limits, fills_every_slot_of_the_fullest_tail) {
    std::string text;
    for (int i = 0; i < 64; ++i) text += i == 0 ? "a" : " a";
    ASSERT_EQ(text.size(), 127u);
    std::string tail = stored(text);
    char storage[TAIL_TEXT_SIZE];
    char* arguments[ARGUMENT_SLOTS];
    EXPECT_EQ(split_command_tail(reinterpret_cast<const unsigned char*>(tail.data()), "", storage,
                                 arguments),
              65);
    EXPECT_STREQ(arguments[64], "a");
    EXPECT_EQ(arguments[65], nullptr);
}

// A length byte beyond what DOS stores is held to the text's room.
TEST(command_tail_limits, bounds_a_damaged_length) {
    std::string tail = std::string(1, '\xff') + std::string(200, 'y');
    char storage[TAIL_TEXT_SIZE];
    char* arguments[ARGUMENT_SLOTS];
    ASSERT_EQ(split_command_tail(reinterpret_cast<const unsigned char*>(tail.data()), "", storage,
                                 arguments),
              2);
    EXPECT_EQ(std::string(arguments[1]), std::string(TAIL_TEXT_SIZE - 1, 'y'));
}

}  // namespace
}  // namespace txtcel::dos_runtime
