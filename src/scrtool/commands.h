// The subcommands, one file each; scrtool.cc holds their table.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "scrtool/screen_formats.h"
#include "scrtool/streams.h"

namespace txtcel::scrtool {

enum class colour_mode { automatic, always, never };

struct make_options {
    std::string input;
    std::string output;
    std::string attribute = "7";
    encoding text_encoding = encoding::cp437;
    std::uint64_t rows = 0;  // 0: as many as the text needs
};

struct show_options {
    std::string input;
    std::string output;
    std::uint64_t width = 0;  // 0: from the file, else 80
    format_choice from;       // --from; none: found from the input
    colour_mode colour = colour_mode::automatic;
    bool ice = false;
    bool truecolor = false;
};

struct text_options {
    std::string input;
    std::string output;
    std::uint64_t width = 0;  // 0: from the file, else 80
    format_choice from;       // --from; none: found from the input
    encoding text_encoding = encoding::utf8;
    bool crlf = false;
};

struct png_options {
    std::vector<std::string> inputs;  // none: standard input
    std::string output;               // with one input only; empty: FILE made .png
    std::uint64_t width = 0;          // 0: from the file, else 80
    format_choice from;               // --from; none: found from the input
    bool ice = false;
    std::string font;  // empty: the library's default, the VGA font
};

// The credits of a SAUCE record as the command line gives them, in UTF-8:
// a field not given is left as it was (empty, or carried over).
struct sauce_fields {
    std::optional<std::string> title;
    std::optional<std::string> author;
    std::optional<std::string> group;
    std::optional<std::string> date;    // CCYYMMDD
    std::vector<std::string> comments;  // none: left as they were
    std::optional<std::string> font;
};

struct sauce_options {
    std::string input;
    std::string output;  // empty: the input itself, in place
    bool json = false;
    sauce_fields fields;  // the date today and the font IBM VGA when not given
    bool ice = false;
    std::uint64_t width = 0;  // 0: 80, or for ANSI art its record's, else 80
    format_choice from;       // of add; none: found from the input
    bool replace = false;
};

struct bin_options {
    std::vector<std::string> inputs;  // none: standard input
    std::string output;               // with one input only
    std::uint64_t width = 0;          // 0: from the file, else its format's
    format_choice from;               // --from; none: found from the input
    bool no_sauce = false;            // write no SAUCE record, not even one carried over
};

struct xbin_options {
    std::string input;
    std::string output;
    std::uint64_t width = 0;  // 0: from the file, else 80
    format_choice from;       // --from; none: found from the input
    bool ice = false;
    bool compress = false;
    bool extract = false;
    bool no_sauce = false;  // write no SAUCE record, not even one carried over
};

struct ansi_options {
    std::vector<std::string> inputs;  // none: standard input
    std::string output;               // with one input only
    std::uint64_t width = 0;          // 0: from the file, else 80
    format_choice from;               // --from; none: found from the input
    bool ice = false;
    bool no_sauce = false;
    bool blank_controls = false;
    bool extract = false;
    encoding text_encoding = encoding::cp437;  // of ANSI read
    sauce_fields fields;                       // set in the record written
};

// Whether this build has the png subcommand (the Windows build has not).
extern const bool PNG_AVAILABLE;

// --- Interface ---

// Each returns the exit status, having said what failed.
int run_make(const make_options& options);
int run_show(const show_options& options);
int run_text(const text_options& options);
int run_png(const png_options& options);
int run_sauce_show(const sauce_options& options);
int run_sauce_add(const sauce_options& options);
int run_sauce_strip(const sauce_options& options);
int run_xbin(const xbin_options& options);
int run_bin(const bin_options& options);
int run_ansi(const ansi_options& options);

}  // namespace txtcel::scrtool
