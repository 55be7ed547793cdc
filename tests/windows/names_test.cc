// Names on Windows: between UTF-16 and the UTF-8 the program holds, the
// output naming rule counting UTF-16 units, and the device names.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "front_end/output_name.h"
#include "platform/name_units.h"
#include "platform/windows_names.h"

namespace txtcel {
namespace {

using platform::narrow_name;
using platform::reserved_device;
using platform::wide_name;

struct name_forms {
    const char* label;
    std::wstring wide;
    std::string narrow;
};

void PrintTo(const name_forms& c, std::ostream* os) { *os << c.label; }

const name_forms NAME_FORMS[] = {
    {"ascii", L"plain name.txt", "plain name.txt"},
    {"two_bytes", L"\u00F1and\u00FA",
     "\xC3\xB1"
     "and"
     "\xC3\xBA"},
    {"three_bytes", L"\u65E5\u672C", "\xE6\x97\xA5\xE6\x9C\xAC"},
    {"surrogate_pair", L"\U0001F600", "\xF0\x9F\x98\x80"},
    {"ends_of_ranges", L"\u0080\u07FF\u0800\uFFFF\U0010FFFF",
     "\xC2\x80\xDF\xBF\xE0\xA0\x80\xEF\xBF\xBF\xF4\x8F\xBF\xBF"},
    // Windows allows half a pair in a name; it is kept as the three bytes of
    // its code, so that the name comes back exactly.
    {"lone_high_half", std::wstring{L'a', wchar_t(0xD800), L'b'},
     "a\xED\xA0\x80"
     "b"},
    {"lone_low_half", std::wstring{wchar_t(0xDFFF)}, "\xED\xBF\xBF"},
    {"halves_in_the_wrong_order", std::wstring{wchar_t(0xDC00), wchar_t(0xD800)},
     "\xED\xB0\x80\xED\xA0\x80"},
    {"empty", L"", ""},
};

class name_conversion : public ::testing::TestWithParam<name_forms> {};

TEST_P(name_conversion, goes_both_ways_unchanged) {
    EXPECT_EQ(narrow_name(GetParam().wide), GetParam().narrow);
    EXPECT_EQ(wide_name(GetParam().narrow), GetParam().wide);
}

INSTANTIATE_TEST_SUITE_P(cases, name_conversion, ::testing::ValuesIn(NAME_FORMS),
                         [](const auto& info) { return std::string(info.param.label); });

TEST(name_conversion, makes_each_byte_of_invalid_utf8_a_replacement_character) {
    const std::wstring R(1, L'\xFFFD');
    EXPECT_EQ(wide_name("\xFF"), R);
    EXPECT_EQ(wide_name("a\x80"
                        "b"),
              L"a" + R + L"b");               // a lone continuation
    EXPECT_EQ(wide_name("\xC0\xAF"), R + R);  // too long a form of '/'
    EXPECT_EQ(wide_name("\xE2\x82"), R + R);  // cut short
    EXPECT_EQ(wide_name("\xE2\x82"
                        "a"),
              R + R + L"a");                                  // cut short by a letter
    EXPECT_EQ(wide_name("\xF4\x90\x80\x80"), R + R + R + R);  // past U+10FFFF
}

struct unit_case {
    unsigned char byte;
    std::size_t units;
};

TEST(name_units, count_utf16_units_at_the_first_byte_of_a_sequence) {
    const unit_case cases[] = {{'a', 1},  {0x7F, 1}, {0x80, 0}, {0xBF, 0},
                               {0xC3, 1}, {0xE6, 1}, {0xED, 1},  // a lone half is one unit
                               {0xF0, 2}, {0xF4, 2}};
    for (const unit_case& c : cases) {
        EXPECT_EQ(platform::name_units(c.byte), c.units) << int(c.byte);
    }
}

struct naming_case {
    const char* label;
    std::string argument;
    std::string output_name;
};

void PrintTo(const naming_case& c, std::ostream* os) { *os << c.label; }

const std::string PAIR = "\xF0\x9F\x98\x80";  // U+1F600, two UTF-16 units
const std::string PAIRS_4 = PAIR + PAIR + PAIR + PAIR;

// The rule's 8 characters (9 without a separator) are UTF-16 units, as the
// system counts them; only a to z are upper-cased.
const naming_case NAMING_CASES[] = {
    {"plain", "readme.txt", "README.SCR"},
    {"folders", "c:\\docs\\notes.txt", "C:\\DOCS\\NOTES.SCR"},
    {"nine_without_separator", "abcdefghijk", "ABCDEFGHI.SCR"},
    {"eight_after_drive", "a:abcdefghijkl", "A:ABCDEFGH.SCR"},
    {"accents_count_one_each",
     "\xC3\xB1"
     "and\xC3\xBA"
     "esgrande.txt",
     "\xC3\xB1"
     "AND\xC3\xBA"
     "ESGR.SCR"},
    {"accents_after_separator",
     "docs\\\xC3\xB1"
     "and\xC3\xBA"
     "esgrande.txt",
     "DOCS\\\xC3\xB1"
     "AND\xC3\xBA"
     "ESG.SCR"},
    {"other_letters_stay", "\xC3\x84rger.txt", "\xC3\x84RGER.SCR"},
    // Nine characters of three bytes each.
    {"cjk",
     "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E\xE3\x81\xAE\xE3\x83\x86\xE3\x82\xAD\xE3\x82\xB9"
     "\xE3\x83\x88\xE3\x83\x95\xE3\x82\xA1\xE3\x82\xA4\xE3\x83\xAB.txt",
     "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E\xE3\x81\xAE\xE3\x83\x86\xE3\x82\xAD\xE3\x82\xB9"
     "\xE3\x83\x88\xE3\x83\x95.SCR"},
    {"pairs_after_separator", "d\\" + PAIRS_4 + PAIR + ".txt", "D\\" + PAIRS_4 + ".SCR"},
    {"pairs_without_separator", PAIRS_4 + PAIR + ".txt", PAIRS_4 + ".SCR"},
    {"pairs_after_one_letter", "a" + PAIRS_4 + PAIR, "A" + PAIRS_4 + ".SCR"},
    // Two letters and three pairs make eight units: the fourth pair would
    // cross the bound of nine and is left out whole.
    {"pair_across_the_bound", "ab" + PAIRS_4, "AB" + PAIR + PAIR + PAIR + ".SCR"},
};

class windows_output_naming : public ::testing::TestWithParam<naming_case> {};

TEST_P(windows_output_naming, counts_utf16_units) {
    name_buffer name;
    ASSERT_TRUE(derive_output_name(GetParam().argument, name));
    EXPECT_EQ(name.view(), GetParam().output_name);
}

INSTANTIATE_TEST_SUITE_P(cases, windows_output_naming, ::testing::ValuesIn(NAMING_CASES),
                         [](const auto& info) { return std::string(info.param.label); });

struct device_case {
    const char* name;
    reserved_device device;
};

TEST(reserved_device_of, knows_the_names_windows_takes_for_devices) {
    const device_case cases[] = {
        {"CON.SCR", reserved_device::other},
        {"con", reserved_device::other},
        {"Prn.txt", reserved_device::other},
        {"sub\\AUX.SCR", reserved_device::other},  // in any folder
        {"sub/aux.scr", reserved_device::other},   // '/' is a separator to Windows
        {"C:PRN.SCR", reserved_device::other},     // after a drive
        {"C:\\dir\\com1.SCR", reserved_device::other},
        {"COM9.SCR", reserved_device::other},
        {"lpt1", reserved_device::other},
        {"LPT9.x.y", reserved_device::other},
        {"COM\xC2\xB9.SCR", reserved_device::other},  // a superscript digit
        {"LPT\xC2\xB3", reserved_device::other},
        {"CON  .SCR", reserved_device::other},  // blanks before the extension
        {"con:stream", reserved_device::other},
        {"NUL.SCR", reserved_device::nul},
        {"sub\\nul", reserved_device::nul},
        {"CONSOLE.SCR", reserved_device::none},
        {"XCON.SCR", reserved_device::none},
        {" CON.SCR", reserved_device::none},  // a blank before the name counts
        {"COM10.SCR", reserved_device::none},
        {"COM0.SCR", reserved_device::none},
        {"COM.SCR", reserved_device::none},
        {"LPTX.SCR", reserved_device::none},
        {"NULL.SCR", reserved_device::none},
        {"con.dir\\x.scr", reserved_device::none},  // only the last component counts
        {"", reserved_device::none},
    };
    for (const device_case& c : cases) {
        EXPECT_EQ(platform::reserved_device_of(c.name), c.device) << "\"" << c.name << "\"";
    }
}

}  // namespace
}  // namespace txtcel
