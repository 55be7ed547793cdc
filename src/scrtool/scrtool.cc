// The command line: the table of subcommands and their options. Each
// subcommand's work is in a file of its own.
#include "scrtool/scrtool.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "scrtool/commands.h"
#include "scrtool/screen_source.h"
#include "scrtool/streams.h"

namespace txtcel::scrtool {
namespace {

const std::map<std::string, encoding> ENCODINGS = {{"cp437", encoding::cp437},
                                                   {"utf-8", encoding::utf8}};
const std::map<std::string, colour_mode> COLOUR_MODES = {{"auto", colour_mode::automatic},
                                                         {"always", colour_mode::always},
                                                         {"never", colour_mode::never}};

// The most rows --rows makes: XBin's limit, far more than display memory
// holds, so that a mistyped number cannot fill a disk.
constexpr std::uint64_t MAX_ROWS = 65535;

// A name or value from the command line as it can be shown in a message:
// each control byte as '?', so that none reaches the terminal.
std::string shown_text(const std::string& text) {
    std::string out = text;
    for (char& c : out) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F) c = '?';
    }
    return out;
}

// A count is decimal digits and nothing else: CLI11 would read "-2" into an
// unsigned number as 2^64 - 2.
const CLI::Validator DIGITS(
    [](std::string& text) -> std::string {
        if (!text.empty() &&
            std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) {
            return {};
        }
        return "'" + shown_text(text) + "' is not a number: give decimal digits";
    },
    "");

// Says which subcommand is unknown, where CLI11 would say only that one is
// required: the first word that is not an option, at the top and after
// "sauce". Returns true when it said so.
bool refuse_unknown_subcommand(int argument_count, const char* const* arguments) {
    static const char* const TOP[] = {"make", "show", "text", "sauce", "xbin", "png", "ansi"};
    static const char* const SAUCE[] = {"show", "add", "strip"};
    auto known = [](const std::string& word, const auto& names) {
        return std::any_of(std::begin(names), std::end(names),
                           [&word](const char* name) { return word == name; });
    };
    if (argument_count < 2 || arguments[1][0] == '-') return false;
    std::string word = arguments[1];
    if (!known(word, TOP)) {
        complain("unknown subcommand '" + shown_text(word) + "' (see scrtool --help)");
        return true;
    }
    if (word != "sauce" || argument_count < 3 || arguments[2][0] == '-') return false;
    word = arguments[2];
    if (known(word, SAUCE)) return false;
    complain("unknown subcommand 'sauce " + shown_text(word) + "' (see scrtool sauce --help)");
    return true;
}

void add_input_and_output(CLI::App& command, std::string& input, std::string& output) {
    command.add_option("FILE", input, "Input file; - or none for standard input")->type_name("");
    command.add_option("-o,--output", output, "Output file; - or none for standard output")
        ->type_name("OUT");
}

// An option of named values, shown and checked by their names.
template <class Value>
void add_choice(CLI::App& command, const char* flags, Value& value,
                const std::map<std::string, Value>& names, const char* description) {
    std::string shown;
    std::vector<std::string> keys;
    for (const auto& [name, unused] : names) {
        shown += (shown.empty() ? "" : "|") + name;
        keys.push_back(name);
    }
    command.add_option(flags)
        ->description(description)
        ->check(CLI::IsMember(keys).description(""))
        ->each([&value, &names](const std::string& name) { value = names.at(name); })
        ->type_name(shown);
}

void add_width(CLI::App& command, std::uint64_t& width) {
    command
        .add_option("-w,--width", width,
                    "Cells a row (1 to 65535); default from the file's record, else 80")
        ->check(DIGITS)
        ->check(CLI::Range(std::uint64_t{1}, MAX_WIDTH).description(""))
        ->type_name("WIDTH");
}

// Help and the version, as CLI11 writes them, on standard output, with
// lines that end as the system's own do.
void print_lines(const std::string& text) {
    std::string lines;
    for (char c : text) {
        if (c == '\n') {
            lines += platform::message_line_end();
        } else {
            lines += c;
        }
    }
    platform::write_standard_output(lines);
}

}  // namespace

int run_scrtool(int argument_count, const char* const* arguments) {
    CLI::App app{
        "Screen images: make them from text, show them in a terminal, turn them back "
        "into text.",
        "scrtool"};
    app.set_version_flag("--version", "scrtool " TXTCEL_VERSION);
    app.require_subcommand(1);

    make_options make;
    CLI::App* make_command = app.add_subcommand(
        "make",
        "Text into a screen image: a cell for each character, each line filled with "
        "blank cells to 80 columns");
    add_input_and_output(*make_command, make.input, make.output);
    make_command->add_option("-a,--attribute", make.attribute,
                             "Attribute of every cell: 0..255, 0xNN, or FG/BG colour names "
                             "(default 7)");
    add_choice(*make_command, "-e,--encoding", make.text_encoding, ENCODINGS,
               "Encoding of the text (default cp437)");
    make_command->add_option("--rows", make.rows, "Make exactly N rows of 80 cells (at most 65535)")
        ->check(DIGITS)
        ->check(CLI::Range(std::uint64_t{1}, MAX_ROWS).description(""))
        ->type_name("N");

    show_options show;
    CLI::App* show_command =
        app.add_subcommand("show", "A screen image in a terminal, coloured as a PC shows it");
    add_input_and_output(*show_command, show.input, show.output);
    add_width(*show_command, show.width);
    add_choice(*show_command, "--color", show.colour, COLOUR_MODES,
               "Colour a terminal only and not under NO_COLOR (auto, the default), always, or "
               "never");
    show_command->add_flag("--ice", show.ice, "Bit 7 is a bright background, not blink");
    show_command->add_flag("--truecolor", show.truecolor, "The exact VGA colours, in 24-bit SGR");

    text_options text;
    CLI::App* text_command = app.add_subcommand(
        "text", "The text of a screen image, one line a row, attributes dropped");
    add_input_and_output(*text_command, text.input, text.output);
    add_width(*text_command, text.width);
    add_choice(*text_command, "-e,--encoding", text.text_encoding, ENCODINGS,
               "Encoding of the text written (default utf-8)");
    text_command->add_flag("--crlf", text.crlf, "End lines with CR LF, not LF");

    sauce_options sauce;
    CLI::App* sauce_command =
        app.add_subcommand("sauce", "The SAUCE record at the end of a file: its width and credits");
    sauce_command->require_subcommand(1);
    CLI::App* sauce_show = sauce_command->add_subcommand("show", "Print the record's fields");
    CLI::App* sauce_add = sauce_command->add_subcommand("add", "Add a record, in place or to -o");
    CLI::App* sauce_strip =
        sauce_command->add_subcommand("strip", "Remove the record, leaving the data as it was");
    for (CLI::App* command : {sauce_show, sauce_add, sauce_strip}) {
        command->add_option("FILE", sauce.input, "Input file; - for standard input")
            ->type_name("")
            ->required();
        command
            ->add_option("-o,--output", sauce.output,
                         command == sauce_show
                             ? "Output file; - or none for standard output"
                             : "Output file; none to rewrite FILE in place, - for standard output")
            ->type_name("OUT");
    }
    sauce_show->add_flag("--json", sauce.json, "Print one JSON object");
    sauce_add->add_option("--title", sauce.title, "Title, at most 35 characters");
    sauce_add->add_option("--author", sauce.author, "Author, at most 20 characters");
    sauce_add->add_option("--group", sauce.group, "Group, at most 20 characters");
    sauce_add->add_option("--date", sauce.date, "Date as CCYYMMDD (default today)");
    sauce_add
        ->add_option("--comment", sauce.comments,
                     "A comment line of at most 64 characters; repeat for more, up to 255")
        ->type_name("LINE");
    sauce_add->add_flag("--ice", sauce.ice, "Bright backgrounds instead of blink");
    sauce_add->add_option("--font", sauce.font, "Font name (default IBM VGA)")->type_name("NAME");
    sauce_add->add_option("--width", sauce.width, "Cells a row, even, at most 510 (default 80)")
        ->check(DIGITS)
        ->type_name("WIDTH");
    sauce_add->add_flag("--replace", sauce.replace, "Replace a record the file has already");

    xbin_options xbin;
    CLI::App* xbin_command = app.add_subcommand(
        "xbin", "A screen image into an XBin file, which readers draw at its own width");
    add_input_and_output(*xbin_command, xbin.input, xbin.output);
    add_width(*xbin_command, xbin.width);
    xbin_command->add_flag("--ice", xbin.ice, "Bright backgrounds instead of blink");
    xbin_command->add_flag("--compress", xbin.compress, "Use the format's run-length coding");
    xbin_command->add_flag("--extract", xbin.extract, "Turn an XBin file back into a screen image");
    xbin_command->add_flag("--no-sauce", xbin.no_sauce,
                           "Write no SAUCE record: none carried over, none added by --extract");

    png_options png;
    CLI::App* png_command = app.add_subcommand(
        "png", PNG_AVAILABLE
                   ? "A screen image drawn as a PC draws it, 8 by 16 pixels a cell, as PNG"
                   : "Left out of this build: drawing needs libansilove, which this "
                     "system lacks");
    add_input_and_output(*png_command, png.input, png.output);
    png_command->get_option("--output")
        ->description("PNG file; default FILE with its extension made .png, or standard output");
    add_width(*png_command, png.width);
    png_command->add_flag("--ice", png.ice, "Bit 7 is a bright background, not blink");
    png_command->add_option("--font", png.font, "A font of the drawing library, such as 80x25")
        ->type_name("NAME");

    ansi_options ansi;
    CLI::App* ansi_command = app.add_subcommand(
        "ansi",
        "A screen image, XBin or ANSI file as ANSI art; --extract draws ANSI art into a "
        "screen image");
    ansi_command->add_option("FILE", ansi.inputs, "Input files; - or none for standard input")
        ->type_name("");
    ansi_command
        ->add_option("-o,--output", ansi.output,
                     "Output file, for one input; - or none for standard output")
        ->type_name("OUT");
    add_width(*ansi_command, ansi.width);
    ansi_command->add_flag("--ice", ansi.ice, "Bit 7 is a bright background, not blink");
    ansi_command->add_flag("--no-sauce", ansi.no_sauce, "Write no SAUCE record");
    ansi_command->add_flag("--blank-controls", ansi.blank_controls,
                           "Write cells of BEL, BS, TAB, LF, CR, 0x1A and ESC as blanks");
    ansi_command->add_flag("--extract", ansi.extract, "Draw ANSI art into a screen image");
    add_choice(*ansi_command, "-e,--encoding", ansi.text_encoding, ENCODINGS,
               "Encoding of the ANSI read (default cp437)");

    if (refuse_unknown_subcommand(argument_count, arguments)) return STATUS_USAGE;
    try {
        app.parse(argument_count, arguments);
    } catch (const CLI::ParseError& error) {
        // Help and the version are asked for: they go to standard output.
        if (error.get_exit_code() == static_cast<int>(CLI::ExitCodes::Success)) {
            std::ostringstream text;
            app.exit(error, text, text);
            print_lines(text.str());
            return STATUS_OK;
        }
        complain(std::string(error.what()) + " (see scrtool --help)");
        return STATUS_USAGE;
    }
    if (make_command->parsed()) return run_make(make);
    if (show_command->parsed()) return run_show(show);
    if (png_command->parsed()) return run_png(png);
    if (sauce_show->parsed()) return run_sauce_show(sauce);
    if (sauce_add->parsed()) return run_sauce_add(sauce);
    if (sauce_strip->parsed()) return run_sauce_strip(sauce);
    if (xbin_command->parsed()) return run_xbin(xbin);
    if (ansi_command->parsed()) return run_ansi(ansi);
    return run_text(text);
}

}  // namespace txtcel::scrtool
