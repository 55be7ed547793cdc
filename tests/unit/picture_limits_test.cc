// The fonts a picture is drawn in: the library's font that a SAUCE record
// names is the one --font names by its own name.
#include "scrtool/picture_limits.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>

#include "scrtool/status.h"

namespace txtcel::scrtool {
namespace {

std::uint8_t font_named(const std::string& name) {
    std::uint8_t font = 0;
    EXPECT_EQ(choose_font(name, font), STATUS_OK) << name;
    return font;
}

TEST(record_font, is_the_library_font_of_the_same_letters) {
    const struct {
        const char* record;
        const char* option;
    } cases[] = {
        {"", "80x25"},
        {"IBM VGA", "80x25"},
        {"IBM VGA 437", "80x25"},
        {"IBM VGA50", "80x50"},
        {"IBM VGA50 437", "80x50"},
        {"IBM VGA 737", "cp737"},
        {"IBM VGA 775", "cp775"},
        {"IBM VGA 850", "cp850"},
        {"IBM VGA 852", "cp852"},
        {"IBM VGA 855", "cp855"},
        {"IBM VGA 857", "cp857"},
        {"IBM VGA 860", "cp860"},
        {"IBM VGA 861", "cp861"},
        {"IBM VGA 862", "cp862"},
        {"IBM VGA 863", "cp863"},
        {"IBM VGA 865", "cp865"},
        {"IBM VGA 866", "cp866"},
        {"IBM VGA 869", "cp869"},
        // Topaz 1 is the Amiga 500's, Topaz 2 the 1200's.
        {"Amiga Topaz 1", "topaz500"},
        {"Amiga Topaz 1+", "topaz500+"},
        {"Amiga Topaz 2", "topaz"},
        {"Amiga Topaz 2+", "topaz+"},
        {"Amiga P0T-NOoDLE", "pot-noodle"},
        {"Amiga MicroKnight", "microknight"},
        {"Amiga MicroKnight+", "microknight+"},
        {"Amiga mOsOul", "mosoul"},
    };
    for (const auto& c : cases) {
        std::optional<std::uint8_t> font = record_font(c.record);
        ASSERT_TRUE(font.has_value()) << c.record;
        EXPECT_EQ(*font, font_named(c.option)) << c.record;
    }
}

// Fonts the library has not (other sizes, other code pages, other
// machines) and names not spelt as SAUCE spells them.
TEST(record_font, is_none_for_a_font_the_library_lacks) {
    for (const char* name : {"IBM EGA", "IBM EGA43", "IBM VGA25G", "IBM VGA 858", "IBM VGA50 850",
                             "IBM EGA 850", "C64 PETSCII unshifted", "Atari ATASCII",
                             "Amiga Emerald", "ibm vga", " IBM VGA", "Amiga Topaz", "topaz"}) {
        EXPECT_FALSE(record_font(name).has_value()) << name;
    }
}

}  // namespace
}  // namespace txtcel::scrtool
