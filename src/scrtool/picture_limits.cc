// The limits of a picture, and the fonts by their names.
#include "scrtool/picture_limits.h"

#include <ansilove.h>

#include <algorithm>
#include <iterator>

#include "scrtool/status.h"
#include "scrtool/streams.h"

namespace txtcel::scrtool {

namespace {

struct font_choice {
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

}  // namespace

unsigned cell_height_of(std::uint8_t font) {
    return font == ANSILOVE_FONT_CP437_80x50 ? HALF_CELL_HEIGHT : VGA_CELL_HEIGHT;
}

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
    std::uint64_t most = MAX_PICTURE_HEIGHT / shape.cell_height;
    if (shape.rows > most) {
        complain_about(name, std::to_string(shape.rows) +
                                 " rows is more than a PNG picture holds: at most " +
                                 std::to_string(most) + " rows of " +
                                 std::to_string(shape.cell_height) + " pixels");
        return STATUS_FAILED;
    }
    std::uint64_t pixels = shape.pixels();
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
    for (const font_choice& choice : FONTS) {
        names += names.empty() ? "" : ", ";
        names += choice.name;
    }
    return names;
}

}  // namespace txtcel::scrtool
