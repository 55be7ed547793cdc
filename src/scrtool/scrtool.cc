// The command line: the table of subcommands, and the options of each. Each
// subcommand's work is in a file of its own.
#include "scrtool/scrtool.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "formats/xbin.h"
#include "scrtool/commands.h"
#include "scrtool/screen_formats.h"
#include "scrtool/screen_layout.h"
#include "scrtool/streams.h"
#include "scrtool/subcommand_table.h"

namespace txtcel::scrtool {
namespace {

// The names -e takes. The callback that add_choice installs keeps a reference to the map it is
// given and reads it during the parse, so these maps live at namespace scope; a temporary map
// would be gone by then.
const std::map<std::string, encoding> ENCODINGS = {{"cp437", encoding::cp437},
                                                   {"utf-8", encoding::utf8}};
// The names --from takes: those of the table of formats.
std::map<std::string, format_choice> format_names() {
    // format_rows gives the first row and sets count, so a row added to that table becomes a
    // --from name with no change here. Should two rows share a name, the later one's format
    // replaces the earlier one's.
    std::map<std::string, format_choice> names;
    std::size_t count = 0;
    const format_row* rows = format_rows(count);
    for (std::size_t i = 0; i < count; ++i) names[rows[i].name] = rows[i].format;
    return names;
}
// Filled before main() runs, so format_rows is called during static initialisation. The table it
// returns must not depend on the dynamic initialisation of another source file, whose order
// against this one is not fixed.
const std::map<std::string, format_choice> FORMATS = format_names();
const std::map<std::string, colour_mode> COLOUR_MODES = {{"auto", colour_mode::automatic},
                                                         {"always", colour_mode::always},
                                                         {"never", colour_mode::never}};

// A count is decimal digits and nothing else: CLI11 would read "-2" into an
// unsigned number as 2^64 - 2.
const CLI::Validator DIGITS(
    [](std::string& text) -> std::string {
        // Empty text needs its own test, since all_of is true of no characters. "80" passes; "",
        // "+80" and "0x50" do not. Returning an empty string tells CLI11 that the text is good;
        // any other string is its error message.
        if (!text.empty() &&
            std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) {
            return {};
        }
        return "'" + printable_name(text) + "' is not a number: give decimal digits";
    },
    "");

// FILE has no dashes, so CLI11 takes it by position. Neither option is required: a name that stays
// empty is read by is_standard() in streams.cc as the standard stream, the same as "-".
void add_input_and_output(CLI::App& command, std::string& input, std::string& output) {
    command.add_option("FILE", input, "Input file; - or none for standard input")->type_name("");
    command.add_option("-o,--output", output, "Output file; - or none for standard output")
        ->type_name("OUT");
}

// An option of named values, shown and checked by their names.
template <class Value>
void add_choice(CLI::App& command, const char* flags, Value& value,
                const std::map<std::string, Value>& names, const char* description) {
    // The keys come out in the map's sorted order, and the bar goes before each name but the
    // first: ENCODINGS gives "cp437", then "cp437|utf-8".
    std::string shown;
    std::vector<std::string> keys;
    for (const auto& [name, unused] : names) {
        shown += (shown.empty() ? "" : "|") + name;
        keys.push_back(name);
    }
    // CLI11 is given no variable to fill. check() has to stand before each(): the name is tested
    // against the keys first, so names.at() meets only names the map has and cannot throw. When
    // the option is not given the callback does not run, and value keeps what the options struct
    // started it with.
    command.add_option(flags)
        ->description(description)
        ->check(CLI::IsMember(keys).description(""))
        ->each([&value, &names](const std::string& name) { value = names.at(name); })
        ->type_name(shown);
}

void add_width(CLI::App& command, std::uint64_t& width) {
    // The order of the checks matters: DIGITS sees the text first, so "-2" is refused before Range
    // can turn it into an unsigned number, while "70000" passes DIGITS and is refused by Range.
    // The empty description keeps CLI11 from adding the range to the help, which states it
    // already.
    command
        .add_option("-w,--width", width,
                    "Cells a row (1 to 65535); default from the file's record, else 80")
        ->check(DIGITS)
        ->check(CLI::Range(std::uint64_t{1}, MAX_WIDTH).description(""))
        ->type_name("WIDTH");
}

void add_from(CLI::App& command, format_choice& from) {
    add_choice(command, "--from", from, FORMATS,
               "Read the input as this format (default: found by its first bytes, then its "
               "SAUCE record, then its name, else a screen image; see the manual)");
}

// --- The options of each subcommand ---

void add_make_options(CLI::App& command, make_options& make) {
    add_input_and_output(command, make.input, make.output);
    command.add_option("-a,--attribute", make.attribute,
                       "Attribute of every cell: 0..255, 0xNN, or FG/BG colour names "
                       "(default 7)");
    add_choice(command, "-e,--encoding", make.text_encoding, ENCODINGS,
               "Encoding of the text (default cp437)");
    // At most XBin's limit, far more than display memory holds, so that a
    // mistyped number cannot fill a disk.
    command.add_option("--rows", make.rows, "Make exactly N rows of 80 cells (at most 65535)")
        ->check(DIGITS)
        ->check(CLI::Range(std::uint64_t{1}, formats::XBIN_MAX_ROWS).description(""))
        ->type_name("N");
}

void add_show_options(CLI::App& command, show_options& show) {
    add_input_and_output(command, show.input, show.output);
    add_width(command, show.width);
    add_from(command, show.from);
    add_choice(command, "--color", show.colour, COLOUR_MODES,
               "Colour a terminal only and not under NO_COLOR (auto, the default), always, or "
               "never");
    // run_show joins this with the iCE flag of the source by "or", so leaving it out does not turn
    // blink back on for a file that carries the flag.
    command.add_flag("--ice", show.ice, "Bit 7 is a bright background, not blink");
    // The colours are the source's own palette when it has one, else the VGA table. The flag
    // changes nothing when run_show decides against colour, since no sequences are made then.
    command.add_flag("--truecolor", show.truecolor, "The exact VGA colours, in 24-bit SGR");
}

void add_text_options(CLI::App& command, text_options& text) {
    add_input_and_output(command, text.input, text.output);
    add_width(command, text.width);
    add_from(command, text.from);
    // The default named here is help text and sets nothing: the starting value in text_options has
    // to agree with it. It differs from that of make and ansi, whose -e names the encoding read,
    // not the one written.
    add_choice(command, "-e,--encoding", text.text_encoding, ENCODINGS,
               "Encoding of the text written (default utf-8)");
    command.add_flag("--crlf", text.crlf, "End lines with CR LF, not LF");
}

// The file of a sauce subcommand, which it must be given, and its output.
void add_sauce_file(CLI::App& command, sauce_options& sauce, const char* output_help) {
    command.add_option("FILE", sauce.input, "Input file; - for standard input")
        ->type_name("")
        ->required();
    command.add_option("-o,--output", sauce.output, output_help)->type_name("OUT");
}

// For the subcommands that take this text, no -o and "-o -" mean different things, whereas
// open_output takes an empty name and "-" alike as standard output. Their run functions have to
// tell the two apart before they open anything.
constexpr const char* IN_PLACE_OUTPUT =
    "Output file; none to rewrite FILE in place, - for standard output";

void add_sauce_show_options(CLI::App& command, sauce_options& sauce) {
    add_sauce_file(command, sauce, "Output file; - or none for standard output");
    command.add_flag("--json", sauce.json, "Print one JSON object");
}

// The credits a record is given, by sauce add and by ansi; `kept` says
// what a field not given is.
void add_sauce_fields(CLI::App& command, sauce_fields& fields, const std::string& kept) {
    // The lengths in these descriptions are help text only: no check is attached, so the parse
    // hands over longer text as it was typed.
    command.add_option("--title", fields.title, "Title, at most 35 characters")->type_name("TEXT");
    command.add_option("--author", fields.author, "Author, at most 20 characters")
        ->type_name("TEXT");
    command.add_option("--group", fields.group, "Group, at most 20 characters")->type_name("TEXT");
    // `kept` is put in front of the last resort and so must end in a space if it is not empty: ""
    // gives "(default today)", and "the source record's, else " gives "(default the source
    // record's, else today)".
    command.add_option("--date", fields.date, "Date as CCYYMMDD (default " + kept + "today)")
        ->type_name("DATE");
    command
        .add_option("--comment", fields.comments,
                    "A comment line of at most 64 characters; repeat for more, up to 255")
        ->type_name("LINE");
    command.add_option("--font", fields.font, "Font name (default " + kept + "IBM VGA)")
        ->type_name("NAME");
}

void add_sauce_add_options(CLI::App& command, sauce_options& sauce) {
    add_sauce_file(command, sauce, IN_PLACE_OUTPUT);
    add_sauce_fields(command, sauce.fields, "");
    command.add_flag("--ice", sauce.ice, "Bright backgrounds instead of blink");
    // Only the digits are checked here, because the limit depends on the kind of file, which the
    // parse does not know: 81 and 600 are widths for ANSI art but not for other files, the one
    // being odd and the other above 510.
    command
        .add_option("--width", sauce.width,
                    "Cells a row: even, at most 510 (default 80); for ANSI art 1 to 65535 "
                    "(default the record's, else 80)")
        ->check(DIGITS)
        ->type_name("WIDTH");
    add_from(command, sauce.from);
    command.add_flag("--replace", sauce.replace, "Replace a record the file has already");
}

void add_sauce_strip_options(CLI::App& command, sauce_options& sauce) {
    add_sauce_file(command, sauce, IN_PLACE_OUTPUT);
}

void add_xbin_options(CLI::App& command, xbin_options& xbin) {
    add_input_and_output(command, xbin.input, xbin.output);
    add_width(command, xbin.width);
    add_from(command, xbin.from);
    command.add_flag("--ice", xbin.ice, "Bright backgrounds instead of blink");
    command.add_flag("--compress", xbin.compress, "Use the format's run-length coding");
    command.add_flag("--extract", xbin.extract, "Turn an XBin file back into a screen image");
    command.add_flag("--no-sauce", xbin.no_sauce,
                     "Write no SAUCE record: none carried over, none added by --extract");
}

// The inputs of a subcommand that takes several files, each written beside
// it, and -o for one, as `output_help` describes it.
void add_inputs_and_output(CLI::App& command, std::vector<std::string>& inputs, std::string& output,
                           const char* output_help =
                               "Output file, for one input; - or none for "
                               "standard output") {
    // CLI11 gathers the words that belong to no option into the vector. That -o goes with one
    // input is told in the help but not tested here, so the run function gets both as they were
    // given.
    command.add_option("FILE", inputs, "Input files; - or none for standard input")->type_name("");
    command.add_option("-o,--output", output, output_help)->type_name("OUT");
}

void add_bin_options(CLI::App& command, bin_options& bin) {
    add_inputs_and_output(command, bin.inputs, bin.output);
    add_width(command, bin.width);
    add_from(command, bin.from);
    command.add_flag("--no-sauce", bin.no_sauce,
                     "Write no SAUCE record: none carried over, none added");
}

// The table attaches these options whether or not PNG_AVAILABLE is set, so a build without drawing
// parses the same command line; only the description in its row changes.
void add_png_options(CLI::App& command, png_options& png) {
    add_inputs_and_output(command, png.inputs, png.output,
                          "PNG file, for one input; default FILE with its extension made .png, "
                          "or standard output");
    add_width(command, png.width);
    add_from(command, png.from);
    command.add_flag("--ice", png.ice, "Bit 7 is a bright background, not blink");
    command.add_option("--font", png.font, "A font of the drawing library, such as 80x25")
        ->type_name("NAME");
}

void add_ansi_options(CLI::App& command, ansi_options& ansi) {
    add_inputs_and_output(command, ansi.inputs, ansi.output);
    add_width(command, ansi.width);
    add_from(command, ansi.from);
    command.add_flag("--ice", ansi.ice, "Bit 7 is a bright background, not blink");
    command.add_flag("--no-sauce", ansi.no_sauce, "Write no SAUCE record");
    command.add_flag(
        "--blank-controls", ansi.blank_controls,
        "Write cells of BEL, BS, TAB, LF, VT, FF, CR, SO, SI, 0x1A, ESC and DEL as blanks");
    command.add_flag("--extract", ansi.extract, "Draw ANSI art into a screen image");
    add_choice(command, "-e,--encoding", ansi.text_encoding, ENCODINGS,
               "Encoding of the ANSI read (default cp437)");
    add_sauce_fields(command, ansi.fields, "the source record's, else ");
}

// --- The table ---

// Every subcommand, in the order of the help. A new one is its options and
// run function declared in commands.h, its run in a file of its own, the
// function above that adds its options, and its row here.
const subcommand SUBCOMMANDS[] = {
    {"make",
     "Text into a screen image: a cell for each character, each line filled with blank cells "
     "to 80 columns",
     attach_options<add_make_options, run_make>},
    {"show", "A screen image in a terminal, coloured as a PC shows it",
     attach_options<add_show_options, run_show>},
    {"text", "The text of a screen image, one line a row, attributes dropped",
     attach_options<add_text_options, run_text>},
    {"sauce", "The SAUCE record at the end of a file: its width and credits", nullptr},
    {"sauce show", "Print the record's fields",
     attach_options<add_sauce_show_options, run_sauce_show>},
    {"sauce add", "Add a record, in place or to -o",
     attach_options<add_sauce_add_options, run_sauce_add>},
    {"sauce strip", "Remove the record, leaving the data as it was",
     attach_options<add_sauce_strip_options, run_sauce_strip>},
    {"xbin", "Any screen into an XBin file, which readers draw at its own width",
     attach_options<add_xbin_options, run_xbin>},
    {"bin", "Any screen as a screen image (binary text), its width kept in a SAUCE record",
     attach_options<add_bin_options, run_bin>},
    {"png",
     PNG_AVAILABLE ? "A screen image drawn as a PC draws it, 8 by 16 pixels a cell, as PNG"
                   : "Left out of this build: drawing needs libansilove, which this system lacks",
     attach_options<add_png_options, run_png>},
    {"ansi",
     "A screen image, XBin or ANSI file as ANSI art; --extract draws ANSI art into a screen "
     "image",
     attach_options<add_ansi_options, run_ansi>},
};

}  // namespace

// Builds the parser and leaves the rest to the rows of SUBCOMMANDS. Each row but "sauce" brings,
// through attach_options, the function that adds its options and the one that does its work;
// "sauce" has a null entry, being the parent of "sauce show" and its fellows.
int run_scrtool(int argument_count, const char* const* arguments) {
    CLI::App app{
        "Screen images: make them from text, show them in a terminal, turn them back "
        "into text.",
        "scrtool"};
    // The two strings are joined by the compiler, so TXTCEL_VERSION must be a string literal.
    app.set_version_flag("--version", "scrtool " TXTCEL_VERSION);
    return run_subcommands(app, SUBCOMMANDS, std::size(SUBCOMMANDS), argument_count, arguments);
}

}  // namespace txtcel::scrtool
