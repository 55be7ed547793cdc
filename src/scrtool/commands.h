// The subcommands, one file each; main.cc holds their table.
#pragma once

#include <cstdint>
#include <string>

namespace txtcel::scrtool {

enum class encoding { cp437, utf8 };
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
    colour_mode colour = colour_mode::automatic;
    bool ice = false;
    bool truecolor = false;
};

struct text_options {
    std::string input;
    std::string output;
    std::uint64_t width = 0;  // 0: from the file, else 80
    encoding text_encoding = encoding::utf8;
    bool crlf = false;
};

struct png_options {
    std::string input;
    std::string output;       // empty: FILE with its extension made .png
    std::uint64_t width = 0;  // 0: from the file, else 80
    bool ice = false;
    std::string font;  // empty: the library's default, the VGA font
};

// Whether this build has the png subcommand (the Windows build has not).
extern const bool PNG_AVAILABLE;

// --- Interface ---

// Each returns the exit status, having said what failed.
int run_make(const make_options& options);
int run_show(const show_options& options);
int run_text(const text_options& options);
int run_png(const png_options& options);

}  // namespace txtcel::scrtool
