// TundraDraw files end to end: read by every subcommand from a file and a
// pipe, their colours kept as an XBin palette, the record sauce add writes
// for them, and files cut short or corrupt refused with one message each.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "format_bytes.h"
#include "run_binary.h"
#include "scrtool_test.h"
#include "temp_dir.h"

namespace txtcel {
namespace {

using namespace std::string_literals;
using testing::read_file;
using testing::run_result;
using testing::tundra_both;
using testing::tundra_colour;
using testing::tundra_foreground;
using testing::TUNDRA_HEADER;
using testing::tundra_position;
using testing::write_file;

// "Hi" in dark red on a deep blue, then "ok" on the third row in grey:
// colours whose nearest VGA colours are 4, 1 and 8, none shared.
const std::string ART =
    TUNDRA_HEADER + tundra_both('H', tundra_colour(150, 10, 20), tundra_colour(0, 0, 120)) + "i" +
    tundra_position(2, 0) + tundra_foreground('o', tundra_colour(90, 90, 80)) + "k";

class tundra_files : public testing::scrtool_test {
  protected:
    void SetUp() override {
        scrtool_test::SetUp();
        write_file(dir / "art.tnd", ART);
    }
};

TEST_F(tundra_files, are_read_by_every_subcommand) {
    run_result text = run({"text", "art.tnd"});
    EXPECT_EQ(text.status, 0) << text.err;
    EXPECT_EQ(text.out, "Hi\n\nok\n");
    // By their header from a pipe, by --from whatever their name.
    EXPECT_EQ(run({"text", "-"}, ART).out, "Hi\n\nok\n");
    write_file(dir / "art.dat", ART);
    EXPECT_EQ(run({"text", "--from", "tundra", "art.dat"}).out, "Hi\n\nok\n");
    // The cells take the nearest VGA colours' numbers.
    run_result shown = run({"show", "--color", "always", "art.tnd"});
    EXPECT_EQ(shown.status, 0) << shown.err;
    EXPECT_EQ(shown.err, "");

    // xbin keeps the colours as its palette, 6 bits a channel.
    run_result xbin = run({"xbin", "art.tnd", "-o", "art.xb"});
    ASSERT_EQ(xbin.status, 0) << xbin.err;
    EXPECT_EQ(xbin.err, "");
    const std::string written = read_file(dir / "art.xb");
    ASSERT_GE(written.size(), 11u + 48u);
    EXPECT_EQ(written.substr(5, 4), "\x50\x00\x03\x00"s) << "80 x 3";
    auto entry = [&written](int number) { return written.substr(11 + 3 * number, 3); };
    EXPECT_EQ(entry(4), "\x26\x03\x05"s);
    EXPECT_EQ(entry(1), "\x00\x00\x1E"s);
    EXPECT_EQ(entry(8), "\x17\x17\x14"s);
    EXPECT_EQ(entry(7), "\x2A\x2A\x2A"s) << "VGA's own";
    run_result back = run({"xbin", "--extract", "art.xb", "-o", "back.scr"});
    ASSERT_EQ(back.status, 0) << back.err;
    EXPECT_EQ(back.err,
              "scrtool: art.xb: warning: its palette is not kept: a screen image has none\n");
    EXPECT_EQ(read_file(dir / "back.scr").substr(0, 4), "H\x14i\x14"s);
}

TEST_F(tundra_files, get_a_record_of_character_tundradraw) {
    run_result added = run({"sauce", "add", "art.tnd", "-o", "signed.tnd"});
    ASSERT_EQ(added.status, 0) << added.err;
    const std::string signed_file = read_file(dir / "signed.tnd");
    ASSERT_EQ(signed_file.size(), ART.size() + 129);
    EXPECT_EQ(signed_file.substr(0, ART.size()), ART);
    const std::string record = signed_file.substr(ART.size() + 1);
    EXPECT_EQ(record.substr(94, 2), "\x01\x08"s) << "Character, TundraDraw";
    EXPECT_EQ(record.substr(96, 4), "\x50\x00\x03\x00"s) << "80 wide, 3 rows";
    run_result shown = run({"sauce", "show", "signed.tnd"});
    EXPECT_NE(shown.out.find("file type name: TundraDraw"), std::string::npos) << shown.out;
    // Read again, the record is not drawn.
    EXPECT_EQ(run({"text", "signed.tnd"}).out, "Hi\n\nok\n");
}

TEST_F(tundra_files, in_colours_that_share_a_vga_colour_are_drawn_in_the_vga_colours) {
    write_file(dir / "reds.tnd", TUNDRA_HEADER + tundra_foreground('A', tundra_colour(160, 0, 0)) +
                                     tundra_foreground('B', tundra_colour(180, 0, 0)) + "C");
    run_result r = run({"xbin", "reds.tnd", "-o", "reds.xb"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err,
              "scrtool: reds.tnd: warning: 3 cells drawn in a colour beyond the 16 of VGA, given "
              "the nearest\n");
    EXPECT_EQ(read_file(dir / "reds.xb").substr(10, 1), "\x00"s) << "no palette";
}

TEST_F(tundra_files, cut_short_or_corrupt_are_refused_with_one_message) {
    const struct {
        std::string bytes;
        const char* message;
    } cases[] = {
        {TUNDRA_HEADER.substr(0, 5), "the TundraDraw file ends in its header"},
        {TUNDRA_HEADER + "AB" + tundra_position(0, 1).substr(0, 6),
         "the TundraDraw file ends inside a position"},
        {TUNDRA_HEADER + "\x04X\x00\x10"s, "the TundraDraw file ends inside a colour"},
        {TUNDRA_HEADER + tundra_position(3, 80) + "A",
         "the TundraDraw file has a position at column 80, past the 80 of a row"},
        {"\x18TUNDRA23AB"s, "not a TundraDraw file: it does not start with its header"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        write_file(dir / "bad.tnd", c.bytes);
        for (const char* subcommand : {"text", "xbin", "ansi"}) {
            run_result r = run({subcommand, "bad.tnd", "-o", "out"});
            EXPECT_EQ(r.status, 1) << subcommand;
            EXPECT_EQ(r.err, "scrtool: bad.tnd: " + std::string(c.message) + "\n") << subcommand;
        }
        EXPECT_EQ(files(), std::vector<std::string>({"art.tnd", "bad.tnd"}));
        run_result piped = run({"text", "--from", "tundra", "-"}, c.bytes);
        EXPECT_EQ(piped.status, 1);
        EXPECT_EQ(piped.err, "scrtool: -: " + std::string(c.message) + "\n");
    }
}

}  // namespace
}  // namespace txtcel
