// scrtool ansi both ways, on real files and pipes in a temporary
// directory: the bytes written, the record, the messages and the status.
#include <gtest/gtest.h>
#include <signal.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "format_bytes.h"
#include "run_binary.h"
#include "scrtool_test.h"
#include "temp_dir.h"

namespace txtcel {
namespace {

namespace fs = std::filesystem;

using testing::read_file;
using testing::run_result;
using testing::sauce_tail;
using testing::write_file;

// Size in bytes of a SAUCE record, which is the last thing in a file that has one. Size checks add
// 1 more for the 0x1A byte that parts the data from the record.
constexpr std::size_t RECORD = 128;

// Builds a screen image: two bytes a cell, the character and then its attribute, with no row
// marks, so the width has to come from -w, a record or the default. Cell n has its character at
// byte 2n and its attribute at 2n + 1, which is how the tests below patch single cells.
std::string cells_of(const std::string& text, char attribute) {
    std::string out;
    for (char c : text) {
        out += c;
        out += attribute;
    }
    return out;
}

// A record of DataType 1, Character, saying `file_type` (1 for ANSi) and
// `width` cells a row.
testing::sauce_fields character_record(std::uint8_t file_type, std::uint16_t width) {
    // Fields not set here keep the defaults of sauce_fields; a test that needs a height sets
    // tinfo2 itself.
    testing::sauce_fields record;
    record.data_type = 1;
    record.file_type = file_type;
    record.tinfo1 = width;
    return record;
}

// A record's little-endian field at `at` in the last 128 bytes.
unsigned record_field(const std::string& file, std::size_t at, std::size_t size) {
    // The file must hold at least 128 bytes: with fewer, the unsigned subtraction wraps and substr
    // throws std::out_of_range, which fails the test.
    const std::string record = file.substr(file.size() - RECORD);
    unsigned value = 0;
    // Goes from the highest byte down, as the last byte of a little-endian field weighs the most:
    // 28 00 gives 0, then 0x28, which is 40. Testing i before decrementing it lets the loop reach
    // index 0 without wrapping. The cast keeps a byte of 0x80 or more from being sign-extended
    // over the bits already gathered.
    for (std::size_t i = size; i-- > 0;)
        value = value << 8 | static_cast<unsigned char>(record[at + i]);
    return value;
}

using ansi_run = testing::scrtool_test;

TEST_F(ansi_run, writes_ansi_with_its_record_and_reads_it_back) {
    // Two rows of 40: a coloured word, then a row of blanks but its last,
    // which starts with a space, as the first row is drawn to its end.
    const std::string screen = cells_of("Hi" + std::string(38, ' '), '\x1e') +
                               cells_of(std::string(39, ' ') + "!", '\x07');
    write_file(dir / "s.scr", screen);
    run_result written = run({"ansi", "-w", "40", "s.scr", "-o", "s.ans"});
    ASSERT_EQ(written.status, 0) << written.err;
    EXPECT_EQ(written.err, "");
    const std::string ansi = read_file(dir / "s.ans");
    // Attribute 0x1E is bright yellow on blue, hence 1;33;44. The 38 blanks of the first row are
    // written out because their blue background shows, while those of the second are black: one
    // space, then a move of 38, makes the 39 before the "!". No line end stands between the rows,
    // since 2 + 38 cells fill the 40 columns and the cursor wraps by itself.
    const std::string body =
        "\x1b[0m\x1b[1;33;44mHi" + std::string(38, ' ') + "\x1b[0m \x1b[38C!\x1b[0m";
    ASSERT_EQ(ansi.substr(0, body.size() + 1), body + "\x1a");
    EXPECT_EQ(ansi.size(), body.size() + 1 + RECORD);
    EXPECT_EQ(ansi.substr(ansi.size() - RECORD, 7), "SAUCE00");
    // FileSize counts the art alone, without the 0x1A or the record.
    EXPECT_EQ(record_field(ansi, 90, 4), body.size()) << "FileSize";
    EXPECT_EQ(record_field(ansi, 94, 1), 1u) << "DataType";
    EXPECT_EQ(record_field(ansi, 95, 1), 1u) << "FileType";
    EXPECT_EQ(record_field(ansi, 96, 2), 40u) << "TInfo1";
    // 80 cells at 40 a row make 2 rows.
    EXPECT_EQ(record_field(ansi, 98, 2), 2u) << "TInfo2";

    // Back, at the record's width, as a screen image with a BinaryText
    // record; the blanks on black come back in attribute 7.
    run_result back = run({"ansi", "--extract", "s.ans", "-o", "back.scr"});
    ASSERT_EQ(back.status, 0) << back.err;
    const std::string image = read_file(dir / "back.scr");
    // 80 cells of 2 bytes, the 0x1A and the record: 160 + 1 + 128 = 289 bytes.
    ASSERT_EQ(image.size(), screen.size() + 1 + RECORD);
    EXPECT_EQ(image.substr(0, screen.size()), screen);
    EXPECT_EQ(record_field(image, 94, 1), 5u);
    // A BinaryText record keeps half the width in its one-byte FileType: 40 / 2 = 20. That is why
    // such a record cannot say an odd width, or one above 510.
    EXPECT_EQ(record_field(image, 95, 1), 20u);
    run_result bare = run({"ansi", "--extract", "--no-sauce", "s.ans", "-o", "bare.scr"});
    // Compares the whole file, so a 0x1A or a record left at the end would fail here.
    EXPECT_EQ(read_file(dir / "bare.scr"), screen);
}

TEST_F(ansi_run, reads_a_pipe_and_writes_standard_output) {
    // The second argument of run is what the program reads from its standard input. With neither a
    // file nor -o, the result goes to standard output.
    run_result r = run({"ansi", "--no-sauce", "-w", "2"}, cells_of("AB", '\x07'));
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "\x1b[0mAB\x1b[0m");
    // Row and column count from 1, so X lands on the second row after two blanks. The 0x1A ends
    // the art, and the text after it is not drawn.
    run_result extracted = run({"ansi", "--extract"},
                               "\x1b[2;3H\x1b[1;31mX\x1a"
                               "ignored");
    EXPECT_EQ(extracted.status, 0) << extracted.err;
    std::string expected =
        cells_of(std::string(80, ' '), '\x07') + cells_of("  X" + std::string(77, ' '), '\x07');
    // X is cell 80 + 2 = 82, counting from 0, and the odd byte of the pair is its attribute:
    // bright red on black. The cells the cursor skipped keep attribute 7.
    expected[2 * 82 + 1] = '\x0c';
    EXPECT_EQ(extracted.out, expected) << "80 columns, no record added";
}

TEST_F(ansi_run, refuses_cells_of_controls_with_their_places_and_writes_nothing) {
    std::string screen = cells_of(std::string(160, 'x'), '\x07');
    // ANSI.SYS's controls and those only a VT terminal acts on.
    for (std::size_t i = 0; i < 12; ++i) {
        // Puts a control in every 13th cell and leaves the attributes alone. At 80 columns, i = 6
        // is cell 78, reported as 1:79, and i = 7 is cell 91, reported as 2:12. The message lists
        // ten places, so the last two controls become "2 more".
        screen[2 * (i * 13)] = "\t\n\r\x1b\x07\x08\x1a\x0b\x0c\x0e\x0f\x7f"[i];
    }
    write_file(dir / "c.scr", screen);
    run_result r = run({"ansi", "c.scr", "-o", "c.ans"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err,
              "scrtool: c.scr: has 12 cells of a control that ANSI text cannot carry as a glyph "
              "(BEL, BS, TAB, LF, VT, FF, CR, SO, SI, 0x1A, ESC, DEL), at 1:1, 1:14, 1:27, 1:40, "
              "1:53, 1:66, 1:79, "
              "2:12, 2:25, 2:38 and 2 more; --blank-controls writes them as blanks (a tab in "
              "the text made into the screen is such a cell: expand it to spaces first)\n");
    // The refusal comes before the output is created: not even an empty c.ans is left.
    EXPECT_EQ(files(), (std::vector<std::string>{"c.scr"}));
    run_result blanked = run({"ansi", "--blank-controls", "c.scr", "-o", "c.ans"});
    EXPECT_EQ(blanked.status, 0) << blanked.err;
    // The first cell held a tab and is now a space; the x after it shows that the cells behind it
    // did not shift.
    EXPECT_EQ(read_file(dir / "c.ans").substr(0, 6), "\x1b[0m x");
}

TEST_F(ansi_run, writes_several_files_each_beside_its_input) {
    const std::string screen = cells_of("A", '\x07');
    // p.ans holds a letter of its own, so that the extraction at the end can be told from the
    // screen the other files hold.
    for (const char* name : {"a.scr", "B.SCR", "c", "p.scr", "p.ans", "r.scr", "r.bin"}) {
        write_file(dir / name, name == std::string("p.ans") ? "P" : screen);
    }
    // A wrong use of the options gives status 2, while a file that fails gives 1. The listing
    // further down has no x.ans, so this run wrote nothing.
    run_result refused = run({"ansi", "a.scr", "c", "-o", "x.ans"});
    EXPECT_EQ(refused.status, 2);
    EXPECT_EQ(refused.err,
              "scrtool: -o names one output; with several files each is written beside its "
              "input\n");

    run_result r =
        run({"ansi", "a.scr", "B.SCR", "c", "p.scr", "p.ans", "missing.scr", "r.scr", "r.bin"});
    // One file that fails sets the status but does not stop the run: r.scr comes after missing.scr
    // and is still written.
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err,
              "scrtool: p.scr: its output p.ans is one of the inputs; it is left out\n"
              "scrtool: p.ans: its output p.ans is one of the inputs; it is left out\n"
              "scrtool: missing.scr: cannot open: No such file or directory\n"
              "scrtool: r.bin: its output r.ans was written by this run already; it is left "
              "out\n");
    // The new extension follows the case of the old one, so B.SCR gives B.ANS; a name without an
    // extension gets .ANS. The names are sorted by byte, capitals first.
    EXPECT_EQ(files(), (std::vector<std::string>{"B.ANS", "B.SCR", "a.ans", "a.scr", "c", "c.ANS",
                                                 "p.ans", "p.scr", "r.ans", "r.bin", "r.scr"}));
    // In this run p.scr is not an input, so it may be replaced: its first cell goes from A to the
    // P of p.ans.
    run_result extracted = run({"ansi", "--extract", "p.ans", "B.ANS"});
    EXPECT_EQ(extracted.status, 0) << extracted.err;
    EXPECT_EQ(read_file(dir / "p.scr").substr(0, 2), "P\x07");
    EXPECT_EQ(read_file(dir / "B.SCR").substr(0, 2), "A\x07");
}

// An output is compared with the inputs as a file: another spelling of an
// input's name, or a link to it, is that input, and is left alone.
TEST_F(ansi_run, never_writes_over_an_input_by_another_name_of_it) {
    const std::string screen = cells_of("A", '\x07');
    write_file(dir / "menu.scr", screen);
    // These three bytes stand for a user's artwork; each run below must leave them as they are.
    write_file(dir / "menu.ans", "art");
    // The directory has to exist for sub/../menu.ans to resolve.
    fs::create_directory(dir / "sub");
    fs::create_symlink("menu.ans", dir / "soft.ans");
    // A hard link is an equal second name of the file with no target to follow, so comparing
    // resolved paths would miss it; the files themselves have to be compared.
    fs::create_hard_link(dir / "menu.ans", dir / "hard.ans");
    struct spelling_case {
        const char* second;  // the second input, reaching menu.ans
        const char* refused;
    } const cases[] = {
        {"./menu.ans", "./menu.ans"},
        {"sub/../menu.ans", "sub/../menu.ans"},
        {"soft.ans", "soft.ans"},
        {"hard.ans", "hard.ans"},
    };
    for (const spelling_case& c : cases) {
        SCOPED_TRACE(c.second);
        // Both inputs are left out: the output of menu.scr is the second input, and the output of
        // a .ans file is that file itself.
        run_result r = run({"ansi", "--blank-controls", "menu.scr", c.second});
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, std::string("scrtool: menu.scr: its output menu.ans is one of the "
                                     "inputs; it is left out\n") +
                             "scrtool: " + c.second + ": its output " + c.refused +
                             " is one of the inputs; it is left out\n");
        EXPECT_EQ(read_file(dir / "menu.ans"), "art");
    }
    // The same through the absolute name.
    run_result r = run({"ansi", "--blank-controls", (dir / "menu.scr").string(), "menu.ans"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(read_file(dir / "menu.ans"), "art");
    // Two inputs whose outputs are one new file, by two spellings: the
    // second is left out.
    write_file(dir / "new.scr", screen);
    write_file(dir / "new.bin", screen);
    // new.ans does not exist when the run starts, so the second input has to be matched against
    // what the first one wrote, not against the inputs.
    r = run({"ansi", "new.scr", "sub/../new.bin"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err,
              "scrtool: sub/../new.bin: its output sub/../new.ans was written by this run "
              "already; it is left out\n");
}

TEST_F(ansi_run, warns_of_what_it_skips_and_changes) {
    // Three kinds of warning from one input, with status 0. The two ESC[?25l are counted together,
    // and with ESC[r make 3. A and B are drawn in the 24-bit colour, C after the reset is not, so
    // 2 cells are counted. The final ESC[3 lacks its last byte.
    run_result r = run({"ansi", "--extract", "--no-sauce"},
                       "\x1b[?25l\x1b[?25l\x1b[2;5r\x1b[38;2;250;0;0mAB\x1b[0mC\x1b[3");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err,
              "scrtool: -: warning: 3 sequences skipped, doing nothing here: ESC[?25l (2), "
              "ESC[r (1)\n"
              "scrtool: -: warning: 2 cells drawn in a colour beyond the 16 of VGA, given the "
              "nearest\n"
              "scrtool: -: warning: a sequence cut short by the end of the data is dropped\n");
}

TEST_F(ansi_run, refuses_a_canvas_past_its_rows_and_allocates_nothing_for_moves) {
    // One row past the limit of 1000000; it is drawing the X there that is refused.
    run_result far = run({"ansi", "--extract"}, "\x1b[1000001;1HX");
    EXPECT_EQ(far.status, 1);
    EXPECT_EQ(far.err,
              "scrtool: -: draws at row 1000001; an ANSI canvas holds at most 1000000 rows\n");
    // Moving draws nothing, so even a huge move makes no rows, and the output is empty rather than
    // blank.
    run_result moved = run({"ansi", "--extract"}, "\x1b[99999999B\x1b[99999999C");
    EXPECT_EQ(moved.status, 0) << moved.err;
    EXPECT_EQ(moved.out, "");
}

// The reading stays linear in the file and the screen it makes: a row far
// down, then the whole screen erased 400 times, leaves one row.
TEST_F(ansi_run, erases_a_tall_canvas_in_what_it_leaves) {
    // Row 999999 is within the limit, and the column left out means 1.
    std::string art = "\x1b[999999HX";
    // ESC[H goes to the top left, from where ESC[J erases the whole canvas. Going through 999999
    // rows of 80 cells on each of 400 erasures would touch some 32 billion cells.
    for (int i = 0; i < 400; ++i) art += "\x1b[H\x1b[J";
    write_file(dir / "j.ans", art);
    run_result r = run({"ansi", "--extract", "j.ans", "-o", "j.scr"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(read_file(dir / "j.scr"), cells_of(std::string(80, ' '), '\x07'));
}

// A record's height the canvas cannot hold is refused before anything is
// read or drawn, never cut to what it holds.
TEST_F(ansi_run, refuses_a_record_height_past_the_canvas) {
    // The largest values the two 16-bit fields hold. 65535 rows are fewer than the 1000000
    // allowed, so it is the limit on cells that must catch this: the product, 4294836225, is far
    // above 134217728 and would overflow a signed 32-bit integer.
    testing::sauce_fields record = character_record(1, 65535);
    record.tinfo2 = 65535;
    write_file(dir / "big.ans", "hello" + sauce_tail(record));
    for (const char* subcommand : {"ansi", "text"}) {
        std::vector<std::string> arguments = {subcommand, "big.ans", "-o", "big.out"};
        // The ansi subcommand reads art into cells with --extract, which goes right after the
        // subcommand's name; text needs no such option.
        if (subcommand == std::string("ansi")) arguments.insert(arguments.begin() + 1, "--extract");
        run_result r = run(arguments);
        EXPECT_EQ(r.status, 1) << subcommand;
        EXPECT_EQ(r.err,
                  "scrtool: big.ans: its record says 65535 x 65535 cells; an ANSI canvas holds "
                  "at most 134217728 cells\n")
            << subcommand;
        EXPECT_EQ(files(), (std::vector<std::string>{"big.ans"})) << subcommand;
    }
}

// What a sequence is, as the file has it: an escape ends at a byte that
// cannot follow ESC, which is read as itself; a string is skipped whole,
// however long; a long SGR and the strings are named for what they are.
TEST_F(ansi_run, reads_each_sequence_whole_and_names_it_as_it_is) {
    // In the first case the 0x1A after ESC still ends the data, so CD is not drawn and the row is
    // filled with blanks. In the second, the next ESC starts a sequence of its own and CD turns
    // red. In the third, 0xDB is drawn as a glyph. The literals are split where a following C
    // would be taken as part of the hex escape.
    const struct {
        const char* input;
        std::string out;
    } cases[] = {
        {"AB\x1b\x1a"
         "CD",
         cells_of("AB  ", '\x07')},
        {"AB\x1b\x1b[31mCD", cells_of("AB", '\x07') + cells_of("CD", '\x04')},
        {"AB\x1b\xdb"
         "C",
         cells_of("AB\xdb"
                  "C",
                  '\x07')},
    };
    for (const auto& c : cases) {
        run_result r = run({"ansi", "--extract", "-w", "4"}, c.input);
        EXPECT_EQ(r.status, 0) << c.input;
        // Compares the leading cells alone, so whatever follows them, such as a record, does not
        // matter here.
        EXPECT_EQ(r.out.substr(0, c.out.size()), c.out) << c.input;
        EXPECT_EQ(r.err,
                  "scrtool: -: warning: 1 sequence skipped, doing nothing here: a lone ESC (1)\n")
            << c.input;
    }

    std::string sixel = "\x1bPq";
    for (int i = 0; i < 60000; ++i) sixel += "~?@#$";
    // The é after a lone ESC is decoded as a whole character and becomes 0x82. The long SGR has 17
    // parameters and is dropped entirely, so B stays in attribute 7 and is not made bright. Pure
    // red then goes to colour 4: VGA's dark red differs from it by 85 in one channel, its bright
    // red by 85 in two.
    run_result r = run({"ansi", "--extract", "--no-sauce", "-e", "utf-8", "-w", "4"},
                       "\x1b]4;1;rgb:ff/00/00\x07" + sixel +
                           "\x1b\\A\x1b\xc3\xa9\x1b[0;0;0;0;0;0;0;0;0;0;0;0;0;0;0;0;1mB"
                           "\x1b[38:2::255:0:0mC");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, cells_of("A\x82"
                              "B",
                              '\x07') +
                         cells_of("C", '\x04'));
    EXPECT_EQ(r.err,
              "scrtool: -: warning: 4 sequences skipped, doing nothing here: ESC ] string (1), "
              "ESC P string (1), a lone ESC (1), ESC[m with more than 16 parameters (1)\n"
              "scrtool: -: warning: 1 cell drawn in a colour beyond the 16 of VGA, given the "
              "nearest\n"
              "scrtool: -: warning: the palette colours or title an ESC ] string sets are not "
              "used: the cells keep the 16 colours of VGA\n"
              "scrtool: -: warning: the glyphs or pictures an ESC P string carries are not "
              "drawn\n");
}

TEST_F(ansi_run, reads_utf8_through_the_glyph_table) {
    // The four characters become C9, CD, 0A and 82. The third is a glyph whose code is that of a
    // line feed: it has to be stored as a cell and not end the row.
    run_result r = run({"ansi", "--extract", "-e", "utf-8", "-w", "4"},
                       "\xe2\x95\x94\xe2\x95\x90\xe2\x97\x99\x1b[31m\xc3\xa9");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out.substr(0, 8), "\xc9\x07\xcd\x07\x0a\x07\x82\x04");
    run_result bad = run({"ansi", "--extract", "-e", "utf-8"}, "A\n\xc5\x91");
    EXPECT_EQ(bad.status, 1);
    EXPECT_EQ(bad.err, "scrtool: -:2:1: U+0151 has no code page 437 glyph\n");
    // The file's name in the places is shown as in every message.
    write_file(dir / "b\x1b.ans", "\xc5\x91");
    // The ESC in the name is shown as "?", as it would otherwise reach the terminal and act there.
    run_result named = run({"ansi", "--extract", "-e", "utf-8", "b\x1b.ans", "-o", "b.scr"});
    EXPECT_EQ(named.status, 1);
    EXPECT_EQ(named.err, "scrtool: b?.ans:1:1: U+0151 has no code page 437 glyph\n");
}

TEST_F(ansi_run, takes_the_width_of_the_record_and_warns_when_a_screen_record_cannot_say_it) {
    // The 82nd character wraps at width 81, giving two rows.
    write_file(dir / "w.ans", std::string(81, 'x') + "y" + sauce_tail(character_record(1, 81)));
    run_result r = run({"ansi", "--extract", "w.ans", "-o", "w.scr"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err,
              "scrtool: w.ans: warning: its width of 81 cells is lost, and no SAUCE record is "
              "written: a screen image's record holds only even widths up to 510; an XBin file "
              "(scrtool xbin) keeps it\n");
    // Two rows of 81 cells of 2 bytes, 324 in all, with no record after them.
    EXPECT_EQ(read_file(dir / "w.scr").size(), 2u * 81 * 2);
}

TEST_F(ansi_run, show_text_and_xbin_read_ansi_art_found_by_its_record_its_name_or_from) {
    const std::string art = "\x1b[1;31mAB\x1b[0m\r\nC\x1b[?25l";
    write_file(dir / "art.ans", art);
    // On a file system that ignores case this is the same file as art.ans; the contents are equal,
    // so the cases below hold either way.
    write_file(dir / "ART.ANS", art);
    // The name does not say ANSI, so the record has to. plain.dat has neither a telling name nor a
    // record, and needs --from.
    write_file(dir / "recorded.bin", art + sauce_tail(character_record(1, 3)));
    write_file(dir / "ascii.txt", "A\r\nB" + sauce_tail(character_record(0, 4)));
    write_file(dir / "plain.dat", art);
    const struct {
        std::vector<std::string> arguments;
        std::string text;
    } cases[] = {
        {{"text", "art.ans"}, "AB\nC\n"},
        {{"text", "ART.ANS"}, "AB\nC\n"},
        // TInfo1 says 3: the canvas is 3 cells wide.
        {{"text", "recorded.bin"}, "AB\nC\n"},
        // A full row wraps at once: the line end after it leaves an empty row.
        {{"text", "-w", "1", "recorded.bin"}, "A\nB\n\nC\n"},
        {{"text", "ascii.txt"}, "A\nB\n"},
        {{"text", "--from", "ansi", "plain.dat"}, "AB\nC\n"},
    };
    for (const auto& c : cases) {
        run_result r = run(c.arguments);
        EXPECT_EQ(r.status, 0) << c.arguments.back() << r.err;
        // The blanks that end a row are dropped in the text: the canvas of recorded.bin is 3 wide,
        // yet its rows read "AB" and "C".
        EXPECT_EQ(r.out, c.text) << c.arguments.back();
    }
    // The reader's warning is said once, by the subcommand.
    run_result shown = run({"show", "--color=always", "recorded.bin"});
    EXPECT_EQ(shown.status, 0);
    // Unlike text, show writes each row to its full 3 cells. The blank after AB was not drawn on,
    // so it is in attribute 7 and not in AB's bright red.
    EXPECT_EQ(shown.out, "\x1b[0;91;40mAB\x1b[0;37;40m \x1b[0m\n\x1b[0;37;40mC  \x1b[0m\n");
    EXPECT_EQ(shown.err,
              "scrtool: recorded.bin: warning: 1 sequence skipped, doing nothing here: "
              "ESC[?25l (1)\n");
    // --from overrides the name, and reads a pipe as ANSI.
    run_result as_screen = run({"text", "--from", "screen", "-w", "4", "art.ans"});
    EXPECT_EQ(as_screen.out.substr(0, 4),
              "\xe2\x86\x90"
              "1")
        << "ESC in the attribute [";
    run_result piped = run({"text", "--from", "ansi", "-w", "2"}, "\x1b[32mXYZ");
    EXPECT_EQ(piped.status, 0) << piped.err;
    EXPECT_EQ(piped.out, "XY\nZ\n");
    // xbin takes the canvas, its width and its cells.
    run_result xbin = run({"xbin", "recorded.bin", "-o", "art.xb"});
    ASSERT_EQ(xbin.status, 0) << xbin.err;
    const std::string xb = read_file(dir / "art.xb");
    EXPECT_EQ(xb.substr(0, 11), testing::xbin_file_header(3, 2, 0));
    // 3 x 2 cells of 2 bytes follow the 11-byte header directly, 12 bytes in all.
    EXPECT_EQ(xb.substr(11, 12), std::string("A\x0c"
                                             "B\x0c \x07"
                                             "C\x07 \x07 \x07",
                                             12));
    EXPECT_EQ(run({"text", "art.xb"}).out, "AB\nC\n");
    // --extract of an XBin file reads nothing else.
    EXPECT_EQ(run({"ansi", "--extract", "--from", "xbin", "art.xb"}).status, 2);
}

TEST_F(ansi_run, sauce_add_says_ansi_art_with_its_width_and_rows_and_sauce_show_names_it) {
    // The blank line between AB and C counts as a row, so the record's TInfo2 must be 3, though
    // two rows have text.
    write_file(dir / "a.ans", "\x1b[?33hAB\r\n\r\nC");
    run_result added = run({"sauce", "add", "--width", "5", "--title", "Art", "a.ans"});
    ASSERT_EQ(added.status, 0) << added.err;
    const std::string file = read_file(dir / "a.ans");
    EXPECT_EQ(record_field(file, 94, 1), 1u) << "DataType";
    EXPECT_EQ(record_field(file, 95, 1), 1u) << "FileType";
    EXPECT_EQ(record_field(file, 96, 2), 5u) << "TInfo1";
    EXPECT_EQ(record_field(file, 98, 2), 3u) << "TInfo2";
    // Bit 0 of the flags byte says that the blink bit means a bright background.
    EXPECT_EQ(record_field(file, 105, 1) & 1, 1u) << "iCE, from ESC[?33h";
    // 6 bytes of ESC[?33h, 2 of AB, 4 of two line ends and 1 of C: the size of the art before the
    // record was added.
    EXPECT_EQ(record_field(file, 90, 4), 13u) << "FileSize";
    run_result shown = run({"sauce", "show", "a.ans"});
    EXPECT_NE(shown.out.find("data type name: Character\n"), std::string::npos) << shown.out;
    EXPECT_NE(shown.out.find("file type name: ANSi\n"), std::string::npos);
    EXPECT_NE(shown.out.find("width: 5\n"), std::string::npos);
    EXPECT_EQ(run({"text", "a.ans"}).out, "AB\n\nC\n");
    // A screen image is still given a BinaryText record, its width even.
    write_file(dir / "s.scr", cells_of("AB", '\x07'));
    // The same width of 5 that was taken for ANSI art is a usage error here, as it is odd.
    EXPECT_EQ(run({"sauce", "add", "--width", "5", "s.scr"}).status, 2);
}

TEST_F(ansi_run, sets_the_fields_sauce_add_sets_and_carries_the_others) {
    testing::sauce_fields record = character_record(1, 2);
    record.title = "Title";
    write_file(dir / "s.ans", "AB" + sauce_tail(record));
    // The input is ANSI art already and is written as ANSI again. Its title comes from the old
    // record, while the author, comment and date come from the options.
    run_result r = run({"ansi", "s.ans", "-o", "t.ans", "--author", "Me", "--comment", "one",
                        "--date", "19991231"});
    ASSERT_EQ(r.status, 0) << r.err;
    run_result shown = run({"sauce", "show", "t.ans"});
    // The font was in neither the old record nor the options, so it stays empty.
    for (const char* line :
         {"title: Title\n", "author: Me\n", "date: 19991231\n", "comment: one\n", "font: \n"}) {
        EXPECT_NE(shown.out.find(line), std::string::npos) << line << shown.out;
    }
    // The date has eight digits but names a 32nd day, so checking its form alone would let it
    // through.
    run_result bad = run({"ansi", "s.ans", "-o", "u.ans", "--date", "19991232"});
    EXPECT_EQ(bad.status, 2);
    EXPECT_EQ(bad.err, "scrtool: --date: '19991232' is not a real date as CCYYMMDD\n");
    // A SAUCE title holds 35 characters; one more is refused rather than cut.
    EXPECT_EQ(run({"ansi", "s.ans", "-o", "u.ans", "--title", std::string(36, 'x')}).status, 2);
    // Covers both refusals above: neither created the output.
    EXPECT_FALSE(std::filesystem::exists(dir / "u.ans"));
}

}  // namespace
}  // namespace txtcel
