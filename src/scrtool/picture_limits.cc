// The limits of a picture, and the fonts by their names.
#include "scrtool/picture_limits.h"

#include <ansilove.h>

#include <algorithm>
#include <iterator>

#include "scrtool/status.h"
#include "scrtool/streams.h"

namespace txtcel::scrtool {

namespace {

// One row of a lookup table that is searched from the top, so where a name stood twice only its
// first row would count. Several names may share one font, as amiga and topaz do.
struct font_choice {
    // Compared whole and by case with the name looked for, and never null: the comparison reads it
    // as a C string.
    const char* name;
    std::uint8_t font;
};

// The library's fonts by the names its own command line gives them.
const font_choice FONTS[] = {
    {"80x25", ANSILOVE_FONT_CP437},
    {"80x50", ANSILOVE_FONT_CP437_80x50},
    {"cp737", ANSILOVE_FONT_CP737},
    {"cp775", ANSILOVE_FONT_CP775},
    {"cp850", ANSILOVE_FONT_CP850},
    {"cp852", ANSILOVE_FONT_CP852},
    {"cp855", ANSILOVE_FONT_CP855},
    {"cp857", ANSILOVE_FONT_CP857},
    {"cp860", ANSILOVE_FONT_CP860},
    {"cp861", ANSILOVE_FONT_CP861},
    {"cp862", ANSILOVE_FONT_CP862},
    {"cp863", ANSILOVE_FONT_CP863},
    {"cp865", ANSILOVE_FONT_CP865},
    {"cp866", ANSILOVE_FONT_CP866},
    {"cp869", ANSILOVE_FONT_CP869},
    {"terminus", ANSILOVE_FONT_TERMINUS},
    {"amiga", ANSILOVE_FONT_TOPAZ},
    {"microknight", ANSILOVE_FONT_MICROKNIGHT},
    {"microknight+", ANSILOVE_FONT_MICROKNIGHT_PLUS},
    {"mosoul", ANSILOVE_FONT_MOSOUL},
    {"pot-noodle", ANSILOVE_FONT_POT_NOODLE},
    {"topaz", ANSILOVE_FONT_TOPAZ},
    {"topaz+", ANSILOVE_FONT_TOPAZ_PLUS},
    {"topaz500", ANSILOVE_FONT_TOPAZ500},
    {"topaz500+", ANSILOVE_FONT_TOPAZ500_PLUS},
};

// The library's fonts by the names a SAUCE record gives them: the PC's code
// pages in the VGA font (in its 8 by 8 font, "IBM VGA50", code page 437
// only), and the Amiga's fonts, the Amiga 500's Topaz 1 and the 1200's
// Topaz 2.
const font_choice RECORD_FONTS[] = {
    {"IBM VGA", ANSILOVE_FONT_CP437},
    {"IBM VGA 437", ANSILOVE_FONT_CP437},
    {"IBM VGA50", ANSILOVE_FONT_CP437_80x50},
    {"IBM VGA50 437", ANSILOVE_FONT_CP437_80x50},
    {"IBM VGA 737", ANSILOVE_FONT_CP737},
    {"IBM VGA 775", ANSILOVE_FONT_CP775},
    {"IBM VGA 850", ANSILOVE_FONT_CP850},
    {"IBM VGA 852", ANSILOVE_FONT_CP852},
    {"IBM VGA 855", ANSILOVE_FONT_CP855},
    {"IBM VGA 857", ANSILOVE_FONT_CP857},
    {"IBM VGA 860", ANSILOVE_FONT_CP860},
    {"IBM VGA 861", ANSILOVE_FONT_CP861},
    {"IBM VGA 862", ANSILOVE_FONT_CP862},
    {"IBM VGA 863", ANSILOVE_FONT_CP863},
    {"IBM VGA 865", ANSILOVE_FONT_CP865},
    {"IBM VGA 866", ANSILOVE_FONT_CP866},
    {"IBM VGA 869", ANSILOVE_FONT_CP869},
    {"Amiga Topaz 1", ANSILOVE_FONT_TOPAZ500},
    {"Amiga Topaz 1+", ANSILOVE_FONT_TOPAZ500_PLUS},
    {"Amiga Topaz 2", ANSILOVE_FONT_TOPAZ},
    {"Amiga Topaz 2+", ANSILOVE_FONT_TOPAZ_PLUS},
    {"Amiga P0T-NOoDLE", ANSILOVE_FONT_POT_NOODLE},
    {"Amiga MicroKnight", ANSILOVE_FONT_MICROKNIGHT},
    {"Amiga MicroKnight+", ANSILOVE_FONT_MICROKNIGHT_PLUS},
    {"Amiga mOsOul", ANSILOVE_FONT_MOSOUL},
};

}  // namespace

// Of the library's fonts only the 80x50 one has cells 8 pixels high; a value found in neither
// table would get 16 as well. The height sets how many rows fit: 1000000 / 8 is 125,000 for the
// 80x50 font.
unsigned cell_height_of(std::uint8_t font) {
    return font == ANSILOVE_FONT_CP437_80x50 ? HALF_CELL_HEIGHT : VGA_CELL_HEIGHT;
}

// prepare calls this twice: before the cells are read, with 0 rows where their number is not known
// yet, so that only the width can fail, and through make_drawing once they are counted. The order
// of the checks matters: width and height are bounded before the area is multiplied out.
int check_shape(const std::string& name, const picture_shape& shape, bool width_given) {
    if (shape.width > MAX_PICTURE_WIDTH) {
        std::string most = "at most " + std::to_string(MAX_PICTURE_WIDTH) + " cells a row";
        if (width_given) {
            complain("-w: a picture is drawn " + most);
            return STATUS_USAGE;
        }
        complain_about(name, "is " + std::to_string(shape.width) +
                                 " cells a row, wider than a picture is drawn: " + most);
        return STATUS_FAILED;
    }
    // Division rounds down, so a whole row past the limit is never let in: cells 14 pixels high
    // give 71,428 rows, 999,992 pixels. cell_height must not be 0 here.
    std::uint64_t most = MAX_PICTURE_HEIGHT / shape.cell_height;
    if (shape.rows > most) {
        complain_about(name, std::to_string(shape.rows) +
                                 " rows is more than a PNG picture holds: at most " +
                                 std::to_string(most) + " rows of " +
                                 std::to_string(shape.cell_height) + " pixels");
        return STATUS_FAILED;
    }
    // Cannot overflow 64 bits: width is at most 4096 by now, and rows times cell_height at most
    // 1,000,000.
    std::uint64_t pixels = shape.pixels();
    // This limit bites before the height does in wide pictures: 160 columns of 8 by 16 cells are
    // 20,480 pixels a row, so 31,250 rows pass and one more is refused.
    if (pixels > MAX_PICTURE_PIXELS) {
        complain_about(name, std::to_string(shape.width) + " x " + std::to_string(shape.rows) +
                                 " cells is " + std::to_string(pixels) +
                                 " pixels, more than a picture is drawn with: at most " +
                                 std::to_string(MAX_PICTURE_PIXELS));
        return STATUS_FAILED;
    }
    return STATUS_OK;
}

int choose_font(const std::string& name, std::uint8_t& font) {
    // Set before the lookup, so font holds a valid value on every return, the refusal included.
    font = ANSILOVE_FONT_CP437;
    if (name.empty()) return STATUS_OK;
    const font_choice* choice =
        std::find_if(std::begin(FONTS), std::end(FONTS),
                     [&name](const font_choice& c) { return name == c.name; });
    if (choice == std::end(FONTS)) {
        complain("--font: no font '" + printable_name(name) + "'; the fonts are " + font_names());
        return STATUS_USAGE;
    }
    font = choice->font;
    return STATUS_OK;
}

std::string font_names() {
    std::string names;
    // Built from the same table that choose_font searches, so a font added there is listed in its
    // message too, in table order.
    for (const font_choice& choice : FONTS) {
        // The separator goes before each name but the first, which leaves none at the end: "80x25,
        // 80x50, cp737".
        names += names.empty() ? "" : ", ";
        names += choice.name;
    }
    return names;
}

std::optional<std::uint8_t> record_font(std::string_view font_name) {
    // A record that names no font is no mismatch, so take_record_font gives no warning for it.
    if (font_name.empty()) return ANSILOVE_FONT_CP437;
    // The whole name must match, with no falling back on a part of it: "IBM VGA50 850" is not
    // found, though "IBM VGA50" and "IBM VGA 850" are.
    const font_choice* choice =
        std::find_if(std::begin(RECORD_FONTS), std::end(RECORD_FONTS),
                     [font_name](const font_choice& c) { return font_name == c.name; });
    // Left to the caller to settle: take_record_font keeps the VGA font and, when asked to, warns.
    if (choice == std::end(RECORD_FONTS)) return std::nullopt;
    return choice->font;
}

}  // namespace txtcel::scrtool
