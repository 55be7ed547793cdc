// Files in a bulletin board's colour codes read by scrtool as a user reads
// them: found by --from, a name or a record, their codes drawn, an unknown
// one named in a warning.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "format_bytes.h"
#include "run_binary.h"
#include "scrtool_test.h"

namespace txtcel {
namespace {

using testing::read_file;
using testing::run_result;
using testing::write_file;

class colour_codes_run : public testing::scrtool_test {
  protected:
    // The first `cells` cells read with `arguments`: written as ANSI art
    // and read back.
    std::string extracted(const std::vector<std::string>& arguments, std::size_t cells) {
        std::vector<std::string> all = {"ansi", "-o", "drawn.ans"};
        all.insert(all.end(), arguments.begin(), arguments.end());
        run_result r = run(all);
        EXPECT_EQ(r.status, 0) << r.err;
        r = run({"ansi", "--extract", "-o", "-", "drawn.ans"});
        EXPECT_EQ(r.status, 0) << r.err;
        return r.out.substr(0, 2 * cells);
    }
};

TEST_F(colour_codes_run, reads_each_kind_by_its_name_or_from) {
    write_file(dir / "art.pcb", "@X1FA@x4eB");
    write_file(dir / "menu.pip", "|15|17A|12|20B");
    write_file(dir / "menu.msg",
               "\x01w\x01h\x01"
               "4A\x01r\x01h\x01"
               "1B");
    const std::string cells = std::string(
        "A\x1F"
        "B\x4E",
        4);
    EXPECT_EQ(extracted({"art.pcb"}, 2), cells);
    EXPECT_EQ(extracted({"menu.pip"}, 2), std::string("A\x1F"
                                                      "B\x4C",
                                                      4));
    EXPECT_EQ(extracted({"menu.msg"}, 2), std::string("A\x1F"
                                                      "B\x4C",
                                                      4));
    // Under another name, --from says how to read it.
    write_file(dir / "art.txt", read_file(dir / "art.pcb"));
    EXPECT_EQ(extracted({"--from", "pcboard", "art.txt"}, 2), cells);
    // A record of ANSi art on a .PCB, as the field's editors write, does not
    // hide its codes.
    testing::sauce_fields ansi;
    ansi.data_type = 1;
    ansi.file_type = 1;
    ansi.tinfo1 = 40;
    write_file(dir / "ART2.PCB", "@X1FA@x4eB" + testing::sauce_tail(ansi));
    EXPECT_EQ(extracted({"ART2.PCB"}, 2), cells);
}

TEST_F(colour_codes_run, names_unknown_codes_in_one_warning) {
    write_file(dir / "menu.msg",
               "\x01zA\x01"
               "+B\x01zC");
    run_result r = run({"text", "menu.msg"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "ABC\n");
    EXPECT_EQ(r.err,
              "scrtool: menu.msg: warning: 3 sequences skipped, doing nothing here: ^Az (2), "
              "^A+ (1)\n");
    write_file(dir / "menu.pip", "|32A|07B");
    r = run({"text", "menu.pip"});
    EXPECT_EQ(r.out, "AB\n");
    EXPECT_EQ(r.err,
              "scrtool: menu.pip: warning: 1 sequence skipped, doing nothing here: |32 (1)\n");
}

TEST_F(colour_codes_run, reads_codes_in_utf8_text) {
    write_file(dir / "art.pcb", "@X1F\xE2\x96\x88@X\xE2\x96\x88");
    EXPECT_EQ(extracted({"-e", "utf-8", "art.pcb"}, 3), std::string("\xDB\x1F@\x1FX\x1F", 6));
}

}  // namespace
}  // namespace txtcel
