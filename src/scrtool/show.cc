// scrtool show: a screen image in a terminal, each cell its glyph in UTF-8,
// coloured with SGR sequences.
#include <array>
#include <cstdlib>
#include <cstring>
#include <string>

#include "formats/colours.h"
#include "formats/screen_image.h"
#include "glyphs/glyphs.h"
#include "platform/scrtool_file.h"
#include "scrtool/commands.h"
#include "scrtool/screen_source.h"
#include "scrtool/status.h"
#include "scrtool/streams.h"

namespace txtcel::scrtool {
namespace {

using formats::rgb;
using formats::TERMINAL_COLOUR;
using formats::VGA_COLOURS;

const char RESET[] = "\x1b[0m";

bool use_colour(colour_mode mode) {
    if (mode != colour_mode::automatic) return mode == colour_mode::always;
    const char* no_colour = std::getenv("NO_COLOR");
    if (no_colour != nullptr && *no_colour != '\0') return false;
    return platform::is_terminal(platform::standard_output());
}

void append_number(std::string& out, int n) { out += std::to_string(n); }

void append_rgb(std::string& out, const char* lead, const rgb& colour) {
    out += lead;
    append_number(out, colour.red);
    out += ';';
    append_number(out, colour.green);
    out += ';';
    append_number(out, colour.blue);
}

// How the cells are coloured: bright backgrounds or blink, and the colours
// of 24-bit sequences, or none for the terminal's own sixteen.
struct colouring {
    bool ice = false;
    const std::array<rgb, 16>* truecolor = nullptr;
};

// The SGR sequence that sets everything an attribute shows, from a reset.
std::string sgr_of(unsigned char attribute, const colouring& how) {
    const formats::shown_colours shown = formats::colours_shown(attribute, how.ice);
    const unsigned foreground = shown.foreground;
    const unsigned background = shown.background;
    std::string sgr = "\x1b[0";
    if (how.truecolor != nullptr) {
        append_rgb(sgr, ";38;2;", (*how.truecolor)[foreground]);
        append_rgb(sgr, ";48;2;", (*how.truecolor)[background]);
    } else {
        sgr += ';';
        append_number(sgr, (foreground < 8 ? 30 : 90) + TERMINAL_COLOUR[foreground & 7]);
        sgr += ';';
        append_number(sgr, (background < 8 ? 40 : 100) + TERMINAL_COLOUR[background & 7]);
    }
    if (shown.blink) sgr += ";5";
    sgr += 'm';
    return sgr;
}

}  // namespace

int run_show(const show_options& options) {
    input_file input;
    screen_source source;
    output_file output;
    source_request request;
    request.width = options.width;
    request.from = options.from;
    request.ice = options.ice;
    int status = open_screen_run(options.input, request, options.output, input, source, output);
    if (status != STATUS_OK) return status;
    byte_writer out;
    if (!out.start(output)) return finish_output(output, STATUS_FAILED);

    const bool colour = use_colour(options.colour);
    // The file's iCE flag is honoured as the option is; an XBin palette
    // gives the 24-bit colours.
    colouring how;
    how.ice = options.ice || source.layout.ice;
    if (options.truecolor)
        how.truecolor = source.layout.palette ? &*source.layout.palette : &VGA_COLOURS;
    // The sequences of all 256 attributes, made once.
    std::string sequences[256];
    if (colour) {
        for (int a = 0; a < 256; ++a) sequences[a] = sgr_of(static_cast<unsigned char>(a), how);
    }
    // Each byte's character, as the layout says they are: an Amiga font's
    // ISO-8859-1, else code page 437.
    const glyphs::utf8_glyph* glyph_of = glyphs::utf8_glyphs(source.layout.characters);
    std::uint64_t column = 0;
    int shown_attribute = -1;  // none since the last reset
    const unsigned char* cells;
    std::size_t count;
    while (!out.failed() && next_cells(source, cells, count)) {
        for (std::size_t i = 0; i < count; ++i) {
            unsigned char character = cells[2 * i];
            unsigned char attribute = cells[2 * i + 1];
            if (colour && attribute != shown_attribute) {
                out.put(sequences[attribute]);
                shown_attribute = attribute;
            }
            const glyphs::utf8_glyph& glyph = glyph_of[character];
            std::memcpy(out.room(3), glyph.bytes, 3);
            out.advance(glyph.size);
            if (++column == source.layout.width) {
                // A reset ends every row, so that no colour runs on past it.
                if (colour) out.put(RESET, sizeof RESET - 1);
                out.put("\n", 1);
                column = 0;
                shown_attribute = -1;
            }
        }
    }
    if (column != 0) {
        if (colour) out.put(RESET, sizeof RESET - 1);
        out.put("\n", 1);
    }
    out.flush();
    status = source.status != STATUS_OK || out.failed() ? STATUS_FAILED : STATUS_OK;
    return finish_output(output, status);
}

}  // namespace txtcel::scrtool
