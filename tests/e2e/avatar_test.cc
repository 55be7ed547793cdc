// Avatar files end to end: recognised by their name, over a record of text,
// and by their own record; the codes that do nothing named in one warning
// with ANSI's; read from a pipe with --from.
#include <gtest/gtest.h>

#include <string>

#include "format_bytes.h"
#include "run_binary.h"
#include "scrtool_test.h"

namespace txtcel {
namespace {

using testing::run_result;
using testing::write_file;

// A record of Character, of `file_type`, `width` cells wide.
std::string character_record(int file_type, int width) {
    testing::sauce_fields fields;
    fields.data_type = 1;
    fields.file_type = file_type;
    fields.tinfo1 = width;
    return testing::sauce_tail(fields);
}

class avatar_run : public testing::scrtool_test {};

TEST_F(avatar_run, is_known_by_its_name_over_a_record_of_text_and_by_its_own_record) {
    // ^Y repeats: Avatar draws XXX where ANSI draws the bytes.
    const std::string art = "\x19X\x03\r\n\x16\x01\x1f\x19-\x04";
    const struct {
        const char* name;
        std::string record;
    } cases[] = {
        {"art.avt", ""},
        {"ART.AVT", character_record(0, 8)},
        {"art.avt", character_record(1, 8)},
        {"art.ans", character_record(5, 8)},
        {"art.txt", character_record(5, 8)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + (c.record.empty() ? "" : " with a record"));
        write_file(dir / c.name, art + c.record);
        run_result r = run({"text", c.name});
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(r.out, "XXX\n----\n");
    }
    // A pipe has its record at its end: --from names the format.
    run_result r = run({"text", "--from", "avatar", "-"}, art);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "XXX\n----\n");
    // And sauce add writes Avatar's record, which sauce show names.
    write_file(dir / "new.avt", art);
    r = run({"sauce", "add", "new.avt"});
    ASSERT_EQ(r.status, 0) << r.err;
    r = run({"sauce", "show", "new.avt"});
    EXPECT_NE(r.out.find("Avatar"), std::string::npos) << r.out;
}

TEST_F(avatar_run, names_what_it_skips_in_one_warning_with_ansi_sequences) {
    write_file(dir / "art.avt",
               "\x16\x0f"
               "A\x16z\x1b[4mB\x16\x0f");
    run_result r = run({"text", "art.avt"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "AB\n");
    EXPECT_EQ(r.err,
              "scrtool: art.avt: warning: 4 sequences skipped, doing nothing here: ^V ^O (2), "
              "^V 0x7A (1), ESC[4m (1)\n");
}

TEST_F(avatar_run, drops_a_code_cut_short_by_the_end_with_a_warning) {
    write_file(dir / "art.avt", "AB\x16\x08\x05");
    run_result r = run({"text", "art.avt"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "AB\n");
    EXPECT_EQ(
        r.err,
        "scrtool: art.avt: warning: a sequence cut short by the end of the data is dropped\n");
}

// Its codes take bytes, so its text is code page 437 whatever the encoding
// asked for ANSI art.
TEST_F(avatar_run, reads_its_bytes_as_code_page_437_whatever_the_encoding) {
    write_file(dir / "art.avt", "\x19\xb1\x02\x16\x01\x1a\xdb");
    run_result r = run({"ansi", "-e", "utf-8", "--no-sauce", "art.avt", "-o", "-"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    run_result plain = run({"ansi", "--no-sauce", "art.avt", "-o", "-"});
    EXPECT_EQ(r.out, plain.out);
}

}  // namespace
}  // namespace txtcel
