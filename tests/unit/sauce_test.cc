/*
 * Checks the SAUCE record writer and reader against bytes laid out by separate helpers, then
 * against each other. Expected bytes come from testing::sauce_fields, while records under test go
 * through write_sauce and read_sauce, so a mistake shared by writer and reader still shows in the
 * layout tests. Tables of hand-built file ends cover how the reader finds where the data stops,
 * and a table of spoiled records covers what the writer refuses. The remaining tests take the
 * date, width, size and flag functions one at a time. Each test builds its own record, so they
 * need no order among themselves.
 */
#include "formats/sauce.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <ctime>
#include <ostream>
#include <string>
#include <vector>

#include "format_bytes.h"

namespace txtcel::formats {
namespace {

using bytes = std::vector<unsigned char>;

// Copies by length, not up to a zero, so zero bytes placed inside a field reach the reader.
bytes to_bytes(const std::string& text) { return {text.begin(), text.end()}; }

// A record with the given FileSize and as many comment lines (each of 64
// 'c') and every other field blank; its bytes and its comment block are
// taken apart, so that a file may have the block or not.
testing::sauce_fields blank_fields(std::uint32_t file_size, std::size_t lines) {
    // The date is fixed so that the bytes are the same on every run.
    testing::sauce_fields fields;
    fields.date = "20240131";
    fields.file_size = file_size;
    // Full lines leave no padding in the block, so each line adds exactly 64 bytes to it.
    fields.comments.assign(lines, std::string(SAUCE_COMMENT_LINE_SIZE, 'c'));
    return fields;
}

// Gives the 128 bytes of the record alone. With lines above 0 the record still counts comments
// although no block precedes it, which is how the tables build files with a missing or cut block.
std::string record_bytes(std::uint32_t file_size, std::size_t lines) {
    return testing::sauce_record_bytes(blank_fields(file_size, lines));
}

// Gives "COMNT" and the lines, 5 + 64 * lines bytes. To form a consistent file, the same number of
// lines must go to record_bytes(). The block holds no FileSize, so the 0 passed here has no
// effect.
std::string comment_block(std::size_t lines) {
    return testing::sauce_comment_block(blank_fields(0, lines));
}

// The buffer is the entire file, so the length of the bytes given and the size of the file are the
// same number. Tests of a partial tail call read_sauce directly.
sauce_reading read_whole(const bytes& file) {
    return read_sauce(file.data(), file.size(), file.size());
}

// A record the writer accepts, with title, group and font name filled to their limits of 35, 20
// and 21 bytes. The refusal table relies on this: adding one 'x' to any of these three must tip it
// over. The TInfo values all differ, so that fields swapped by the writer or the reader would
// show.
sauce_record full_record() {
    sauce_record record;
    record.title = std::string(SAUCE_TITLE_SIZE, 'T');
    record.author = "author \x80\xFF";  // code page 437 bytes pass as they are
    record.group = std::string(SAUCE_GROUP_SIZE, 'G');
    record.date = "20240229";
    record.file_size = 4000;
    record.data_type = SAUCE_DATA_BINARY_TEXT;
    record.file_type = 40;
    record.tinfo1 = 0x1234;
    record.tinfo2 = 0xFEDC;
    record.tinfo3 = 1;
    record.tinfo4 = 0xFFFF;
    record.tflags = with_sauce_letter_spacing(SAUCE_FLAG_ICE, sauce_letter_spacing::nine_pixels);
    record.font_name = std::string(SAUCE_FONT_NAME_MAX, 'F');
    return record;
}

// The bytes written for `record` after `data`; the test fails when the
// writer refuses the record.
bytes written_file(const bytes& data, const sauce_record& record) {
    bytes file = data;
    std::string error;
    // EXPECT is used because an ASSERT cannot return from a function that returns a value. After a
    // refusal the caller still gets a file, so its own checks may fail as well.
    EXPECT_TRUE(write_sauce(record, file, error)) << error;
    return file;
}

TEST(sauce_writer, lays_out_the_record_as_the_format_says) {
    sauce_record record;
    record.title = "Menu";
    record.author = "Ann";
    record.group = "Grp";
    record.date = "20240131";
    // Four different bytes, so a wrong byte order cannot go unseen; tinfo1 does the same with two.
    record.file_size = 0x01020304;
    record.data_type = SAUCE_DATA_BINARY_TEXT;
    record.file_type = 40;
    record.tinfo1 = 0x0A0B;
    // One line shorter than the field, which must be padded, and one that fills its 64 bytes and
    // has no room for an ending byte.
    record.comments = {"first", std::string(SAUCE_COMMENT_LINE_SIZE, 'x')};
    record.tflags = SAUCE_FLAG_ICE;
    record.font_name = "IBM VGA";
    // The same fields, laid out by hand.
    testing::sauce_fields fields;
    fields.title = "Menu";
    fields.author = "Ann";
    fields.group = "Grp";
    fields.date = "20240131";
    fields.file_size = 0x01020304;
    // Plain numbers stand here in place of the SAUCE_ constants, so a constant changed by mistake
    // makes the two layouts differ.
    fields.data_type = 5;
    fields.file_type = 40;
    fields.tinfo1 = 0x0A0B;
    fields.comments = {"first", std::string(64, 'x')};
    fields.tflags = 0x01;
    fields.font_name = "IBM VGA";
    const std::string expected = testing::sauce_tail(fields);
    EXPECT_EQ(written_file({}, record), to_bytes(expected));
    // Two lines give 1 + (5 + 2 * 64) + 128 = 262 bytes: end-of-file byte, comment block, record.
    EXPECT_EQ(expected.size(), sauce_tail_size(2));
}

TEST(sauce_writer, writes_no_comment_block_without_comments) {
    const bytes file = written_file(to_bytes("AB"), full_record());
    ASSERT_EQ(file.size(), 2 + sauce_tail_size(0));
    // The data takes offsets 0 and 1, so the 0x1A is at 2 and the record starts straight after it
    // at 3, with no "COMNT" between.
    EXPECT_EQ(file[2], SAUCE_EOF_BYTE);
    EXPECT_EQ(std::string(file.begin() + 3, file.begin() + 10), "SAUCE00");
}

// Written after data of each size, with each number of comment lines, the
// record reads back field for field, and the data's end is found.
TEST(sauce_round_trip, gives_back_every_field_and_the_data_size) {
    for (std::size_t lines : {0, 1, 2, 255}) {
        for (std::size_t data_size : {0, 1, 2, 4000, 20000}) {
            SCOPED_TRACE("comment lines " + std::to_string(lines) + ", data " +
                         std::to_string(data_size));
            sauce_record record = full_record();
            // Must equal the data size. With one data byte the file has two 0x1A before the tail,
            // and only a matching FileSize tells that the second is the end-of-file byte; an odd
            // count would otherwise make it an attribute.
            record.file_size = static_cast<std::uint32_t>(data_size);
            for (std::size_t i = 0; i < lines; ++i)
                record.comments.push_back(std::string(i % 65, static_cast<char>('a' + i % 26)));
            bytes data(data_size, SAUCE_EOF_BYTE);  // every attribute 0x1A, to mislead
            const bytes file = written_file(data, record);
            ASSERT_EQ(file.size(), data_size + sauce_tail_size(lines));

            const sauce_reading reading = read_whole(file);
            ASSERT_EQ(reading.status, sauce_status::found) << reading.error;
            EXPECT_EQ(reading.record, record);
            EXPECT_EQ(reading.data_size, data_size);
            EXPECT_TRUE(reading.has_eof_byte);
            EXPECT_TRUE(reading.file_size_matches);
            EXPECT_FALSE(reading.comment_id_missing);

            // The same from the last SAUCE_MAX_TAIL bytes alone.
            const std::size_t tail = std::min(file.size(), SAUCE_MAX_TAIL);
            // The third argument is still the size of the whole file: data_size must be counted
            // from the file's start, not from the start of the buffer. With 255 comment lines this
            // also shows that SAUCE_MAX_TAIL is enough for the largest tail.
            const sauce_reading from_tail =
                read_sauce(file.data() + file.size() - tail, tail, file.size());
            EXPECT_EQ(from_tail.status, sauce_status::found);
            EXPECT_EQ(from_tail.record, record);
            EXPECT_EQ(from_tail.data_size, data_size);
        }
    }
}

TEST(sauce_reader, reads_the_tail_of_a_file_too_large_for_file_size) {
    // Six gigabytes of data the reader never sees, then the 0x1A and a
    // record whose FileSize, 0, says nothing.
    const std::uint64_t data_size = std::uint64_t{6} << 30;
    // full_record() sets FileSize to 4000, which cannot match 6442450944, a size beyond 32 bits.
    // The reader must work from the file size passed to it; the even number of bytes before the
    // 0x1A then marks that byte as the end of the data.
    const bytes tail = written_file({}, full_record());
    const sauce_reading reading = read_sauce(tail.data(), tail.size(), data_size + tail.size());
    ASSERT_EQ(reading.status, sauce_status::found);
    EXPECT_EQ(reading.data_size, data_size);
    EXPECT_TRUE(reading.has_eof_byte);
    EXPECT_FALSE(reading.file_size_matches);
}

TEST(sauce_reader, reads_padding_left_by_other_writers) {
    // A title ended by a zero byte with junk after it, a font name padded
    // with spaces and a comment line ended by a zero byte.
    testing::sauce_fields fields = blank_fields(0, 0);
    // The length 10 is given because the string would otherwise stop at its zero byte.
    fields.title = std::string("Title\0junk", 10);
    // 7 + 15 bytes fill the whole 22-byte field, so there is no ending zero and the trailing
    // spaces alone must be stripped.
    fields.font_name = "IBM VGA" + std::string(15, ' ');
    // 10 + 54 bytes make one full 64-byte line. Cutting at the zero leaves "line" with two spaces,
    // and these must go too, so the cut comes before the strip.
    fields.comments = {std::string("line  \0xyz", 10) + std::string(54, 'z')};
    const std::string file =
        testing::sauce_comment_block(fields) + testing::sauce_record_bytes(fields);
    const sauce_reading reading = read_whole(to_bytes(file));
    ASSERT_EQ(reading.status, sauce_status::found);
    EXPECT_EQ(reading.record.title, "Title");
    EXPECT_EQ(reading.record.font_name, "IBM VGA");
    EXPECT_EQ(reading.record.comments, std::vector<std::string>{"line"});
    EXPECT_EQ(reading.record.date, "20240131");
}

// One file and how it must be read. The last two flags and data_size count only where the status
// is found; in other rows they are fillers.
struct tail_case {
    const char* name;
    std::string file;
    const char* error;        // for corrupt; empty otherwise
    std::uint64_t data_size;  // for found
    sauce_status status;
    bool has_eof_byte;
    bool file_size_matches;
};

void PrintTo(const tail_case& c, std::ostream* os) { *os << c.name; }

// A std::string, so that + joins it to the literals beside it. It must stay above TAIL_CASES,
// which uses it while being initialised, as objects in one file are built in order.
const std::string EOF_BYTE = "\x1A";

// The found rows show how a 0x1A before the tail is judged. FileSize decides if it fits either
// reading: "ABC", 0x1A with FileSize 3 gives 3 bytes and an end byte, while the same length with
// FileSize 4 gives 4 bytes and none. Otherwise parity decides, since a cell takes two bytes:
// "ABCD", 0x1A with FileSize 9 leaves 4, even, so the 0x1A ends the data; "ABC", 0x1A leaves 3,
// odd, so it is an attribute and the data has 4 bytes.
const tail_case TAIL_CASES[] = {
    {"empty", "", "", 0, sauce_status::none, false, false},
    {"no_record", std::string(300, 'A'), "", 0, sauce_status::none, false, false},
    {"another_version", "AB" + EOF_BYTE + "SAUCE01" + record_bytes(2, 0).substr(7), "", 0,
     sauce_status::none, false, false},
    {"short_file_without_id", std::string(127, 'A'), "", 0, sauce_status::none, false, false},
    // "SAUCE00" anywhere but at the start of the last 128 bytes is data:
    // cells can spell it.
    {"id_in_a_short_file", record_bytes(0, 0).substr(0, 100), "", 0, sauce_status::none, false,
     false},
    {"id_within_the_last_127_bytes", std::string(400, 'A') + record_bytes(0, 0).substr(0, 60), "",
     0, sauce_status::none, false, false},
    {"id_one_byte_after_the_record_start",
     std::string(401, 'A') + record_bytes(0, 0).substr(0, 127), "", 0, sauce_status::none, false,
     false},
    {"record_alone", record_bytes(0, 0), "", 0, sauce_status::found, false, true},
    {"eof_byte_and_record", EOF_BYTE + record_bytes(0, 0), "", 0, sauce_status::found, true, true},
    {"comment_count_past_the_start", "AB" + EOF_BYTE + record_bytes(2, 200),
     "SAUCE comment count 200 reaches past the start of the file", 0, sauce_status::corrupt, false,
     false},
    // 5 + 64 bytes are needed before the record; 68 are there.
    {"comment_count_one_byte_past_the_start", std::string(68, 'A') + record_bytes(0, 1),
     "SAUCE comment count 1 reaches past the start of the file", 0, sauce_status::corrupt, false,
     false},
    {"comments_from_the_first_byte", comment_block(1) + record_bytes(0, 1), "", 0,
     sauce_status::found, false, true},
    // Lines counted but no COMNT: the comments are taken as absent.
    {"comment_id_missing", std::string(100, 'A') + EOF_BYTE + record_bytes(100, 1), "", 100,
     sauce_status::found, true, true},
    {"file_size_wrong_data_even", "ABCD" + EOF_BYTE + record_bytes(9, 0), "", 4,
     sauce_status::found, true, false},
    // What is left before the 0x1A is odd, so the 0x1A is an attribute.
    {"file_size_wrong_data_odd", "ABC" + EOF_BYTE + record_bytes(9, 0), "", 4, sauce_status::found,
     false, false},
    {"file_size_right_data_odd", "ABC" + EOF_BYTE + record_bytes(3, 0), "", 3, sauce_status::found,
     true, true},
    // No end-of-file byte was written, and the last attribute is 0x1A.
    {"attribute_eof_before_record", "AB" + ("C" + EOF_BYTE) + record_bytes(4, 0), "", 4,
     sauce_status::found, false, true},
    {"attribute_eof_before_record_file_size_wrong", "AB" + ("C" + EOF_BYTE) + record_bytes(0, 0),
     "", 4, sauce_status::found, false, false},
    {"attribute_eof_before_comments",
     "AB" + ("C" + EOF_BYTE) + comment_block(2) + record_bytes(0, 2), "", 4, sauce_status::found,
     false, false},
    {"no_eof_byte_file_size_wrong", "ABCDE" + record_bytes(1000, 0), "", 5, sauce_status::found,
     false, false},
    // The common slip of other tools: FileSize counts the whole file.
    {"file_size_of_the_whole_file", "ABCD" + EOF_BYTE + record_bytes(133, 0), "", 4,
     sauce_status::found, true, false},
};

class sauce_tail : public ::testing::TestWithParam<tail_case> {};

TEST_P(sauce_tail, is_read_as_expected) {
    const tail_case& c = GetParam();
    const sauce_reading reading = read_whole(to_bytes(c.file));
    ASSERT_EQ(reading.status, c.status) << reading.error;
    // Compared for each status, so a row that is none or found must also leave the error empty.
    EXPECT_EQ(reading.error, c.error);
    if (c.status != sauce_status::found) return;
    EXPECT_EQ(reading.data_size, c.data_size);
    EXPECT_EQ(reading.has_eof_byte, c.has_eof_byte);
    EXPECT_EQ(reading.file_size_matches, c.file_size_matches);
    // The flag has no column in the table: the row is picked by its name, so renaming that row
    // means changing this string too.
    EXPECT_EQ(reading.comment_id_missing, std::string(c.name) == "comment_id_missing");
}

// The row names become part of the test names, so they must be unique and made of letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(cases, sauce_tail, ::testing::ValuesIn(TAIL_CASES),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(sauce_reader, says_when_the_tail_given_is_too_short) {
    const std::string file = std::string(1000, 'A') + comment_block(3) + record_bytes(1000, 3);
    // The file has 1000 + (5 + 3 * 64) + 128 = 1325 bytes and its tail takes 325. The last 150
    // hold the whole record but only 22 bytes of the comment block, so the comments fit in the
    // file yet not in what was given.
    const bytes tail = to_bytes(file.substr(file.size() - 150));
    const sauce_reading reading = read_sauce(tail.data(), tail.size(), file.size());
    ASSERT_EQ(reading.status, sauce_status::corrupt);
    EXPECT_NE(reading.error.find("only the last 150 bytes"), std::string::npos) << reading.error;

    // 100 bytes cannot hold a record, but the file is long enough to have one. The answer must
    // therefore be corrupt, not none as for a file that is itself under 128 bytes.
    const sauce_reading no_record_bytes = read_sauce(tail.data(), 100, file.size());
    EXPECT_EQ(no_record_bytes.status, sauce_status::corrupt);
}

// spoil is a plain function pointer, so the lambdas in the table can capture nothing; each changes
// one field of a record that is otherwise accepted.
struct refusal_case {
    const char* name;
    void (*spoil)(sauce_record&);
    const char* error;
};

void PrintTo(const refusal_case& c, std::ostream* os) { *os << c.name; }

// The messages are compared whole, so a change of wording in the writer must be made here too. The
// last row shows that a control byte is escaped, as \x0A, which keeps the message on one line.
const refusal_case REFUSAL_CASES[] = {
    {"title_too_long", [](sauce_record& r) { r.title += 'x'; },
     "SAUCE title is 36 bytes long; the field holds 35"},
    {"author_too_long", [](sauce_record& r) { r.author = std::string(21, 'a'); },
     "SAUCE author is 21 bytes long; the field holds 20"},
    {"group_too_long", [](sauce_record& r) { r.group += 'x'; },
     "SAUCE group is 21 bytes long; the field holds 20"},
    {"font_name_too_long", [](sauce_record& r) { r.font_name += 'x'; },
     "SAUCE font name is 22 bytes long; the field, with its ending zero, holds 21"},
    {"comment_too_long",
     [](sauce_record& r) {
         r.comments = {"one", "two", std::string(65, 'c')};
     },
     "SAUCE comment line 3 is 65 bytes long; a line holds 64"},
    {"too_many_comments", [](sauce_record& r) { r.comments.assign(256, "c"); },
     "SAUCE has 256 comment lines; at most 255 fit"},
    {"zero_byte_in_title", [](sauce_record& r) { r.title = std::string("a\0b", 3); },
     "SAUCE title has a zero byte, which would end it"},
    {"zero_byte_in_comment", [](sauce_record& r) { r.comments = {std::string("\0", 1)}; },
     "SAUCE comment line 1 has a zero byte, which would end it"},
    {"no_29_february_in_2023", [](sauce_record& r) { r.date = "20230229"; },
     "SAUCE date \"20230229\" is not a real CCYYMMDD date"},
    {"blank_date", [](sauce_record& r) { r.date = std::string(8, ' '); },
     "SAUCE date \"        \" is not a real CCYYMMDD date"},
    {"short_date", [](sauce_record& r) { r.date = "2024"; },
     "SAUCE date \"2024\" is not a real CCYYMMDD date"},
    {"date_with_control_byte", [](sauce_record& r) { r.date = std::string("2024013\n"); },
     "SAUCE date \"2024013\\x0A\" is not a real CCYYMMDD date"},
};

class sauce_refusal : public ::testing::TestWithParam<refusal_case> {};

TEST_P(sauce_refusal, names_the_field_and_writes_nothing) {
    sauce_record record = full_record();
    GetParam().spoil(record);
    // Starts with data in place, so that a writer which appended the 0x1A or some comments before
    // finding the fault would be caught by the last comparison.
    bytes out = to_bytes("data");
    std::string error;
    EXPECT_FALSE(write_sauce(record, out, error));
    EXPECT_EQ(error, GetParam().error);
    EXPECT_EQ(out, to_bytes("data"));
}

INSTANTIATE_TEST_SUITE_P(cases, sauce_refusal, ::testing::ValuesIn(REFUSAL_CASES),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(valid_sauce_date, knows_the_calendar) {
    // Century years are leap only when 400 divides them: 2000 and 2400 pass, 1900 and 2100 do not.
    // The year 0 is refused and the year 1 accepted. "2023-1-1" and "2023 101" have the right
    // length of eight, so they reach the check for digits.
    const struct {
        const char* date;
        bool valid;
    } cases[] = {
        {"20240229", true},  {"20230229", false}, {"20000229", true},   {"19000229", false},
        {"21000229", false}, {"24000229", true},  {"20230228", true},   {"20230431", false},
        {"20230430", true},  {"20231231", true},  {"20231232", false},  {"20231301", false},
        {"20230001", false}, {"20230100", false}, {"00010101", true},   {"00000101", false},
        {"99991231", true},  {"2023123", false},  {"202312310", false}, {"2023-1-1", false},
        {"2023 101", false}, {"", false},
    };
    for (const auto& c : cases) EXPECT_EQ(valid_sauce_date(c.date), c.valid) << c.date;
}

TEST(sauce_date, formats_a_local_day_and_refuses_years_it_cannot_write) {
    std::tm day{};
    // std::tm counts years from 1900 and months from 0, so a month of 1 is February.
    day.tm_year = 2024 - 1900;
    day.tm_mon = 1;
    day.tm_mday = 29;
    EXPECT_EQ(sauce_date(day), "20240229");
    day.tm_year = 10000 - 1900;
    // Eight spaces keep the field's width and are not a valid date, so write_sauce refuses a
    // record that carries them.
    EXPECT_EQ(sauce_date(day), "        ");
    day.tm_year = -1900;  // the year 0
    EXPECT_EQ(sauce_date(day), "        ");
    // The result depends on the clock, so just its validity can be checked.
    EXPECT_TRUE(valid_sauce_date(today_sauce_date()));
}

TEST(set_binary_text_width, halves_even_widths_up_to_510) {
    for (unsigned long width : {2UL, 80UL, 160UL, 510UL}) {
        sauce_record record;
        std::string error;
        ASSERT_TRUE(set_binary_text_width(record, width, error)) << width;
        EXPECT_EQ(record.data_type, SAUCE_DATA_BINARY_TEXT);
        // Half the width goes into one byte, which sets the upper limit: 510 / 2 = 255.
        EXPECT_EQ(record.file_type, width / 2);
    }
    // 512 and 131072 halve to 256 and 65536, both with a low byte of 0, so a check made after
    // narrowing the half to a byte would see the wrong number.
    for (unsigned long width : {0UL, 1UL, 81UL, 512UL, 65536UL * 2}) {
        sauce_record record;
        std::string error;
        EXPECT_FALSE(set_binary_text_width(record, width, error)) << width;
        EXPECT_EQ(error, "SAUCE width " + std::to_string(width) +
                             " cannot be recorded: a screen image's width must be even, from 2 "
                             "to 510");
        // A refused width leaves the record's type as it was when constructed.
        EXPECT_EQ(record.data_type, 0);
    }
}

TEST(set_xbin_size, keeps_the_size_in_tinfo) {
    sauce_record record;
    // A leftover value, as from a binary text width, so the check for 0 below proves that it is
    // cleared.
    record.file_type = 40;
    set_xbin_size(record, 65535, 25);
    EXPECT_EQ(record.data_type, SAUCE_DATA_XBIN);
    EXPECT_EQ(record.file_type, 0);
    EXPECT_EQ(record.tinfo1, 65535);
    EXPECT_EQ(record.tinfo2, 25);
}

TEST(sauce_flags, set_each_field_without_touching_the_others) {
    // Starts with all bits set, so a setter that only ORs its value in would fail to clear the old
    // one.
    std::uint8_t flags = 0xFF;
    flags = with_sauce_letter_spacing(flags, sauce_letter_spacing::eight_pixels);
    // Bits 1 and 2 now hold 1: bit 2 is cleared and bit 1 stays.
    EXPECT_EQ(flags, 0xFB);
    EXPECT_EQ(sauce_letter_spacing_bits(flags), 1U);
    flags = with_sauce_aspect_ratio(flags, sauce_aspect_ratio::square);
    // Bits 3 and 4 now hold 2: bit 3 is cleared and bit 4 stays, with the letter spacing
    // untouched.
    EXPECT_EQ(flags, 0xF3);
    EXPECT_EQ(sauce_aspect_ratio_bits(flags), 2U);
    flags = with_sauce_ice_colours(flags, false);
    EXPECT_EQ(flags, 0xF2);
    EXPECT_FALSE(sauce_ice_colours(flags));
    EXPECT_TRUE(sauce_ice_colours(with_sauce_ice_colours(0, true)));
    EXPECT_EQ(sauce_letter_spacing_bits(0x06), 3U);  // not defined, but reported
}

}  // namespace
}  // namespace txtcel::formats
