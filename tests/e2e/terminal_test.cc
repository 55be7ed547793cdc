// scrtool in a real terminal, as a person sees it: each command runs in a
// tmux pane, and the pane is read back with its colours.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "format_bytes.h"
#include "temp_dir.h"

namespace txtcel {
namespace {

using testing::write_file;

// Runs a shell command and returns what it printed.
std::string output_of(const std::string& command) {
    std::string out;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char chunk[4096];
        for (std::size_t got; (got = fread(chunk, 1, sizeof chunk, pipe)) > 0;)
            out.append(chunk, got);
        pclose(pipe);
    }
    return out;
}

// What a character on the screen looks like: its colours as SGR numbers (39
// and 49 for the terminal's own) and whether it blinks.
struct shown_cell {
    std::string glyph;  // the character's UTF-8 bytes
    int foreground = 39;
    int background = 49;
    bool blink = false;
    bool bold = false;
};

// Reads a pane captured with its escape sequences into rows of cells,
// following the SGR sequences as a terminal does.
std::vector<std::vector<shown_cell>> read_pane(const std::string& captured) {
    std::vector<std::vector<shown_cell>> rows(1);
    shown_cell state;
    for (std::size_t i = 0; i < captured.size();) {
        if (captured.compare(i, 2, "\x1b[") == 0) {
            std::size_t end = captured.find('m', i);
            std::string numbers = captured.substr(i + 2, end - i - 2);
            for (std::size_t at = 0; at <= numbers.size();) {
                std::size_t next = numbers.find(';', at);
                if (next == std::string::npos) next = numbers.size();
                int n = std::atoi(numbers.substr(at, next - at).c_str());
                if (n == 0) state = shown_cell{};
                if (n == 1) state.bold = true;
                if (n == 5) state.blink = true;
                if (n == 39 || (n >= 30 && n <= 37) || (n >= 90 && n <= 97)) state.foreground = n;
                if (n == 49 || (n >= 40 && n <= 47) || (n >= 100 && n <= 107)) state.background = n;
                at = next + 1;
            }
            i = end + 1;
            continue;
        }
        if (captured[i] == '\n') {
            rows.emplace_back();
            ++i;
            continue;
        }
        std::size_t size = 1;
        auto lead = static_cast<unsigned char>(captured[i]);
        if (lead >= 0xF0) {
            size = 4;
        } else if (lead >= 0xE0) {
            size = 3;
        } else if (lead >= 0xC0) {
            size = 2;
        }
        shown_cell cell = state;
        cell.glyph = captured.substr(i, size);
        rows.back().push_back(cell);
        i += size;
    }
    return rows;
}

class terminal_run : public ::testing::Test {
  protected:
    testing::temp_dir dir;
    const std::string socket = "scrtool-test-" + std::to_string(getpid());
    int sessions = 0;

    void SetUp() override {
        if (output_of("command -v tmux").empty()) {
            if (std::getenv("TXTCEL_NO_SKIP") != nullptr) FAIL() << "tmux is not installed";
            GTEST_SKIP() << "tmux is not installed";
        }
    }
    void TearDown() override {
        for (int session = 1; session <= sessions; ++session) {
            output_of("tmux -L " + socket + "-" + std::to_string(session) +
                      " kill-server 2>/dev/null");
        }
    }

    // Runs `command` in a new pane of `width` by `height` cells and returns
    // the pane with its escape sequences once the command has ended and
    // printed its status.
    std::string in_terminal(const std::string& command, int width = 200, int height = 10) {
        // A server of its own for each command: a new session on a server
        // still shutting down from the last one can fail on a loaded machine.
        const std::string socket = this->socket + "-" + std::to_string(++sessions);
        std::string script =
            "cd '" + dir.path().string() + "' && " + command + "; echo status=\\$?; sleep 60";
        output_of("tmux -L " + socket + " -f /dev/null new-session -d -x " + std::to_string(width) +
                  " -y " + std::to_string(height) + " \"" + script + "\"");
        std::string pane;
        // Up to 30 s: a sanitized build on a loaded machine starts slowly.
        for (int tries = 0; tries < 3000; ++tries) {
            pane = output_of("tmux -L " + socket + " capture-pane -p -e");
            if (pane.find("status=") != std::string::npos) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        output_of("tmux -L " + socket + " kill-server 2>/dev/null");
        return pane;
    }
};

TEST_F(terminal_run, shows_glyphs_in_their_colours) {
    // Yellow on blue, light red on blue with bit 7, light grey on black.
    write_file(dir / "screen.scr", std::string("\x01\x1e\xc9\x1e\xcd\x1e"
                                               "A\x9c"
                                               "B\x07",
                                               10));
    std::string pane = in_terminal("env -u NO_COLOR " SCRTOOL_BINARY " show -w 3 screen.scr");
    auto rows = read_pane(pane);
    ASSERT_GE(rows.size(), 3u) << pane;
    ASSERT_GE(rows[0].size(), 3u) << pane;
    ASSERT_GE(rows[1].size(), 2u) << pane;
    const struct {
        std::size_t row, column;
        const char* glyph;
        int foreground, background;
        bool blink;
    } expected[] = {
        {0, 0, "\u263a", 93, 44, false}, {0, 1, "\u2554", 93, 44, false},
        {0, 2, "\u2550", 93, 44, false}, {1, 0, "A", 91, 44, true},  // bit 7 blinks by default
        {1, 1, "B", 37, 40, false},
    };
    for (const auto& e : expected) {
        const shown_cell& cell = rows[e.row][e.column];
        EXPECT_EQ(cell.glyph, e.glyph) << e.row << "," << e.column;
        EXPECT_EQ(cell.foreground, e.foreground) << e.glyph;
        EXPECT_EQ(cell.background, e.background) << e.glyph;
        EXPECT_EQ(cell.blink, e.blink) << e.glyph;
    }
    // No colour runs on past a row: what follows it has the terminal's own.
    ASSERT_GE(rows[2].size(), 1u);
    EXPECT_EQ(rows[2][0].foreground, 39);
    EXPECT_EQ(rows[2][0].background, 49);
    EXPECT_NE(pane.find("status=0"), std::string::npos);
}

TEST_F(terminal_run, shows_ansi_art_at_the_width_of_its_record) {
    // A record of ANSI art 4 cells wide; iCE turned on by ESC[?33h.
    const std::string art = "\x1b[?33h\x1b[1;33;44m\xc9\xcd\x1b[0;31mAB\x1b[5;42mC";
    testing::sauce_fields record;
    record.data_type = 1;  // Character
    record.file_type = 1;  // ANSi
    record.tinfo1 = 4;
    write_file(dir / "art.ans", art + testing::sauce_tail(record));
    std::string pane = in_terminal("env -u NO_COLOR " SCRTOOL_BINARY " show art.ans");
    auto rows = read_pane(pane);
    ASSERT_GE(rows.size(), 2u) << pane;
    ASSERT_GE(rows[0].size(), 4u) << pane;
    ASSERT_GE(rows[1].size(), 1u) << pane;
    const struct {
        std::size_t row, column;
        const char* glyph;
        int foreground, background;
    } expected[] = {
        {0, 0, "\u2554", 93, 44}, {0, 1, "\u2550", 93, 44}, {0, 2, "A", 31, 40},
        {0, 3, "B", 31, 40},      {1, 0, "C", 31, 102},  // bit 7 a bright background
    };
    for (const auto& e : expected) {
        const shown_cell& cell = rows[e.row][e.column];
        EXPECT_EQ(cell.glyph, e.glyph) << e.row << "," << e.column;
        EXPECT_EQ(cell.foreground, e.foreground) << e.glyph;
        EXPECT_EQ(cell.background, e.background) << e.glyph;
        EXPECT_FALSE(cell.blink) << e.glyph;
    }
    EXPECT_NE(pane.find("status=0"), std::string::npos);
}

// ANSI written for a screen, shown by cat in a terminal as wide as the
// screen: each cell where it belongs. Such a terminal wraps after the last
// column only when the next glyph comes, so rows drawn to their end are
// followed here by each way a row can start: a glyph, blanks, an empty row;
// and it ignores the C0 bytes that ANSI.SYS draws as glyphs.
TEST_F(terminal_run, shows_the_ansi_written_with_every_cell_in_its_place) {
    const std::string blank(80, ' ');
    const struct {
        std::string text;
        unsigned char attribute;
    } rows[] = {
        {std::string(80, 'A'), 0x07},
        {std::string(10, ' ') + "B" + std::string(69, ' '), 0x07},
        {blank, 0x07},  // after a row not drawn to its end
        {std::string(80, 'C'), 0x1E},
        {blank, 0x07},
        {std::string(79, 'D') + "E", 0x4F},
        {std::string(75, ' ') + "FFFFF", 0x02},
        // C0 glyphs, which the terminal ignores: amid a full row, first
        // after one, and last in one.
        {std::string(40, 'I') + "\x18\x19" + std::string(38, 'J'), 0x07},
        {"\x1e" + std::string(78, 'K') + "\x1f", 0x1E},
        {std::string(80, 'L'), 0x07},
        {"G" + std::string(78, ' ') + "H", 0x07},  // drawn to its end, as the status follows
    };
    std::string screen;
    for (const auto& row : rows) {
        for (char c : row.text) {
            screen += c;
            screen += static_cast<char>(row.attribute);
        }
    }
    write_file(dir / "screen.scr", screen);
    const std::string pane =
        in_terminal(SCRTOOL_BINARY " ansi --no-sauce -o art.ans screen.scr && cat art.ans", 80, 15);
    ASSERT_NE(pane.find("status=0"), std::string::npos) << pane;
    auto shown = read_pane(pane);
    ASSERT_GT(shown.size(), std::size(rows)) << pane;
    constexpr int TERMINAL[8] = {0, 4, 2, 6, 1, 5, 3, 7};
    for (std::size_t r = 0; r < std::size(rows); ++r) {
        for (std::size_t column = 0; column < 80; ++column) {
            SCOPED_TRACE("row " + std::to_string(r) + ", column " + std::to_string(column));
            // tmux leaves out a row's trailing blanks in the terminal's own colours.
            const shown_cell cell =
                column < shown[r].size() ? shown[r][column] : shown_cell{" ", 39, 49, false, false};
            const char glyph = rows[r].text[column];
            const unsigned attribute = rows[r].attribute;
            // A C0 glyph's cell shows what the terminal makes of it; the
            // cells around it are in their place.
            if (glyph < 0x20) continue;
            ASSERT_EQ(cell.glyph, std::string(1, glyph));
            // ESC[0m, where the output starts, is light grey on black.
            const int background = cell.background == 49 ? 40 : cell.background;
            EXPECT_EQ(background, 40 + TERMINAL[attribute >> 4 & 7]);
            if (glyph == ' ') continue;
            EXPECT_EQ(cell.foreground == 39 ? 37 : cell.foreground, 30 + TERMINAL[attribute & 7]);
            EXPECT_EQ(cell.bold, (attribute & 8) != 0);
        }
    }
}

TEST_F(terminal_run, honours_no_color) {
    write_file(dir / "screen.scr", std::string("A\x1e", 2));
    auto rows = read_pane(in_terminal("NO_COLOR=1 " SCRTOOL_BINARY " show screen.scr"));
    ASSERT_FALSE(rows[0].empty());
    EXPECT_EQ(rows[0][0].glyph, "A");
    EXPECT_EQ(rows[0][0].foreground, 39);
    EXPECT_EQ(rows[0][0].background, 49);
}

TEST_F(terminal_run, refuses_to_write_bytes_to_a_terminal) {
    write_file(dir / "a.txt", "A\n");
    write_file(dir / "a.scr", "AB");
    // A name of standard output is standard output, a terminal here; and
    // any other name of a terminal is a terminal.
    for (const char* command :
         {" make a.txt", " text -e cp437 a.scr", " make -o /dev/stdout a.txt",
          " xbin -o /dev/fd/1 a.scr", " text -e cp437 -o /proc/self/fd/1 a.scr",
          " make -o /dev//stdout a.txt", " make -o /dev/tty a.txt", " xbin -o \\$(tty) a.scr",
          " sauce add -o /dev/tty a.scr", " ansi -o /dev/tty a.scr"}) {
        std::string pane = in_terminal(std::string(SCRTOOL_BINARY) + command);
        EXPECT_NE(pane.find("scrtool: will not write binary data to a terminal: give -o FILE, or "
                            "view a screen image with scrtool show"),
                  std::string::npos)
            << pane;
        EXPECT_NE(pane.find("status=2"), std::string::npos) << pane;
    }
    // Nor does an output beside its input, of several, that is a terminal.
    std::filesystem::create_symlink("/dev/tty", dir / "b.ans");
    write_file(dir / "b.scr", "AB");
    std::string pane = in_terminal(std::string(SCRTOOL_BINARY) + " ansi a.scr b.scr");
    EXPECT_NE(pane.find("scrtool: will not write binary data to a terminal: give -o FILE, or "
                        "view a screen image with scrtool show\nstatus=1"),
              std::string::npos)
        << pane;
    // Text is for terminals.
    for (const char* command :
         {" text a.scr", " text -o /dev/stdout a.scr", " text -o /dev/tty a.scr"}) {
        std::string pane = in_terminal(std::string(SCRTOOL_BINARY) + command);
        EXPECT_NE(pane.find("A\nstatus=0"), std::string::npos) << pane;
    }
}

}  // namespace
}  // namespace txtcel
