/*
 * Reads, checks and writes the SAUCE record at the end of a file. read_sauce() works backwards:
 * the record, the comment lines it counts, then the 0x1A before them, and from these it settles
 * how many bytes are the file's own data. write_sauce() appends the same parts in forward order
 * once check_record() has passed them. The set_ functions fill in type and size fields and belong
 * before write_sauce(). The reader goes by the offsets below and the writer by the order of its
 * calls, so the two must change together.
 */
#include "formats/sauce.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <utility>

namespace txtcel::formats {
namespace {

constexpr std::string_view COMMENT_ID = "COMNT";
constexpr std::string_view RECORD_START = "SAUCE00";

// Offsets of the fields within the record.
constexpr std::size_t TITLE_AT = 7;
constexpr std::size_t AUTHOR_AT = 42;
constexpr std::size_t GROUP_AT = 62;
constexpr std::size_t DATE_AT = 82;
constexpr std::size_t FILE_SIZE_AT = 90;
constexpr std::size_t DATA_TYPE_AT = 94;
constexpr std::size_t FILE_TYPE_AT = 95;
constexpr std::size_t TINFO1_AT = 96;
constexpr std::size_t COMMENTS_AT = 104;
constexpr std::size_t TFLAGS_AT = 105;
constexpr std::size_t FONT_AT = 106;
// Holds the font field to the very end of the record: changing its offset or size alone stops the
// build.
static_assert(FONT_AT + SAUCE_FONT_FIELD_SIZE == SAUCE_RECORD_SIZE);

// Compares text.size() bytes without a length to check against, so the caller must have that many
// at `bytes`.
bool starts_with(const unsigned char* bytes, std::string_view text) {
    return std::memcmp(bytes, text.data(), text.size()) == 0;
}

// A text field without its padding: everything from the first zero byte,
// then the trailing spaces.
std::string field_text(const unsigned char* field, std::size_t size) {
    // "AB  " followed by a zero and leftovers gives "AB". A field of spaces gives the empty
    // string, and leading spaces stay.
    const auto* end = std::find(field, field + size, 0);
    while (end != field && end[-1] == ' ') --end;
    return {field, end};
}

std::uint16_t read_u16(const unsigned char* bytes) {
    return static_cast<std::uint16_t>(bytes[0] | bytes[1] << 8);
}

std::uint32_t read_u32(const unsigned char* bytes) {
    // Each byte is widened before its shift, since bytes[3] << 24 as an int could reach the sign
    // bit.
    return static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8 |
           static_cast<std::uint32_t>(bytes[2]) << 16 | static_cast<std::uint32_t>(bytes[3]) << 24;
}

void put_u16(std::vector<unsigned char>& out, std::uint16_t value) {
    out.push_back(static_cast<unsigned char>(value & 0xFF));
    out.push_back(static_cast<unsigned char>(value >> 8));
}

void put_u32(std::vector<unsigned char>& out, std::uint32_t value) {
    for (int shift = 0; shift < 32; shift += 8)
        out.push_back(static_cast<unsigned char>((value >> shift) & 0xFF));
}

// `text` must not be longer than `size`, or size - text.size() wraps to a huge count;
// write_sauce() runs check_record() first to make sure of it.
void put_padded(std::vector<unsigned char>& out, const std::string& text, std::size_t size,
                unsigned char pad) {
    out.insert(out.end(), text.begin(), text.end());
    out.insert(out.end(), size - text.size(), pad);
}

// The fields of a record whose first 7 bytes are "SAUCE00"; comments apart.
sauce_record parse_record(const unsigned char* bytes) {
    sauce_record record;
    record.title = field_text(bytes + TITLE_AT, SAUCE_TITLE_SIZE);
    record.author = field_text(bytes + AUTHOR_AT, SAUCE_AUTHOR_SIZE);
    record.group = field_text(bytes + GROUP_AT, SAUCE_GROUP_SIZE);
    // Kept as raw bytes, even when they are blank or no date, while the text fields are trimmed.
    record.date.assign(bytes + DATE_AT, bytes + DATE_AT + SAUCE_DATE_SIZE);
    record.file_size = read_u32(bytes + FILE_SIZE_AT);
    record.data_type = bytes[DATA_TYPE_AT];
    record.file_type = bytes[FILE_TYPE_AT];
    record.tinfo1 = read_u16(bytes + TINFO1_AT);
    record.tinfo2 = read_u16(bytes + TINFO1_AT + 2);
    record.tinfo3 = read_u16(bytes + TINFO1_AT + 4);
    record.tinfo4 = read_u16(bytes + TINFO1_AT + 6);
    record.tflags = bytes[TFLAGS_AT];
    record.font_name = field_text(bytes + FONT_AT, SAUCE_FONT_FIELD_SIZE);
    return record;
}

sauce_reading corrupt(std::string error) {
    sauce_reading reading;
    reading.status = sauce_status::corrupt;
    reading.error = std::move(error);
    return reading;
}

std::string number(std::uint64_t value) { return std::to_string(value); }

// Says which field is wrong with `text`, or returns the empty string.
std::string check_text(const char* field, const std::string& text, std::size_t limit,
                       const char* holder) {
    if (text.size() > limit) {
        return "SAUCE " + std::string(field) + " is " + number(text.size()) + " bytes long; " +
               holder + " holds " + number(limit);
    }
    // field_text() stops at the first zero, so whatever followed one would be lost when read back.
    if (text.find('\0') != std::string::npos)
        return "SAUCE " + std::string(field) + " has a zero byte, which would end it";
    return {};
}

// The date as it can be shown in a message: bytes that are not printable
// ASCII as \xNN.
std::string shown(const std::string& text) {
    std::string out;
    for (char c : text) {
        // A plain char may be signed; a byte such as 0xE9 would then be negative and print as more
        // than the two digits `escaped` has room for.
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x20 && byte < 0x7F) {
            out += c;
        } else {
            char escaped[5];
            std::snprintf(escaped, sizeof escaped, "\\x%02X", byte);
            out += escaped;
        }
    }
    return out;
}

// Each step runs only while `error` is empty, so the first problem found is the one reported.
std::string check_record(const sauce_record& record) {
    std::string error = check_text("title", record.title, SAUCE_TITLE_SIZE, "the field");
    if (error.empty()) error = check_text("author", record.author, SAUCE_AUTHOR_SIZE, "the field");
    if (error.empty()) error = check_text("group", record.group, SAUCE_GROUP_SIZE, "the field");
    if (error.empty()) {
        error = check_text("font name", record.font_name, SAUCE_FONT_NAME_MAX,
                           "the field, with its ending zero,");
    }
    if (error.empty() && record.comments.size() > SAUCE_MAX_COMMENT_LINES) {
        error = "SAUCE has " + number(record.comments.size()) + " comment lines; at most " +
                number(SAUCE_MAX_COMMENT_LINES) + " fit";
    }
    for (std::size_t i = 0; error.empty() && i < record.comments.size(); ++i) {
        const std::string field = "comment line " + number(i + 1);
        error = check_text(field.c_str(), record.comments[i], SAUCE_COMMENT_LINE_SIZE, "a line");
    }
    if (error.empty() && !valid_sauce_date(record.date))
        error = "SAUCE date \"" + shown(record.date) + "\" is not a real CCYYMMDD date";
    return error;
}

// 2000 and 2024 are leap years, 1900 is not.
bool leap_year(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int days_in_month(int year, int month) {
    constexpr int DAYS[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // `month` must be 1 to 12, as it indexes DAYS; both callers test that earlier in the same
    // condition.
    return month == 2 && leap_year(year) ? 29 : DAYS[month - 1];
}

}  // namespace

// Compares field by field, comments included, so a field added to sauce_record takes part only
// once it is named here.
bool operator==(const sauce_record& a, const sauce_record& b) {
    return a.title == b.title && a.author == b.author && a.group == b.group && a.date == b.date &&
           a.file_size == b.file_size && a.data_type == b.data_type && a.file_type == b.file_type &&
           a.tinfo1 == b.tinfo1 && a.tinfo2 == b.tinfo2 && a.tinfo3 == b.tinfo3 &&
           a.tinfo4 == b.tinfo4 && a.comments == b.comments && a.tflags == b.tflags &&
           a.font_name == b.font_name;
}

sauce_reading read_sauce(const unsigned char* tail, std::size_t tail_size,
                         std::uint64_t file_size) {
    if (tail_size > file_size) {
        // `tail` ends where the file ends, so any surplus is at the front and is dropped there.
        tail += tail_size - file_size;
        tail_size = static_cast<std::size_t>(file_size);
    }
    // A byte at `offset` in the file is tail[offset - tail_start], when the
    // offset is at least tail_start.
    const std::uint64_t tail_start = file_size - tail_size;
    const auto too_short = [tail_size] {
        return "SAUCE reader was given only the last " + number(tail_size) +
               " bytes of the file, too few to read the record";
    };

    // The file is long enough to hold a record that the given bytes do not reach, so this is an
    // error and not the answer that there is none.
    if (file_size >= SAUCE_RECORD_SIZE && tail_size < SAUCE_RECORD_SIZE)
        return corrupt(too_short());
    // The min keeps the pointer inside a tail shorter than a record; the size test below then
    // returns before anything is read through it.
    const unsigned char* record_bytes = tail + tail_size - std::min(tail_size, SAUCE_RECORD_SIZE);
    // A record is the last 128 bytes and nothing else: "SAUCE00" anywhere
    // before them, however near the end, is data (cells can spell it).
    if (file_size < SAUCE_RECORD_SIZE || !starts_with(record_bytes, RECORD_START)) return {};

    sauce_reading reading;
    reading.status = sauce_status::found;
    reading.record = parse_record(record_bytes);
    // Where the SAUCE part starts in the file. It moves back over the comments if they are found,
    // and the 0x1A is looked for just before it.
    std::uint64_t block_start = file_size - SAUCE_RECORD_SIZE;

    const std::size_t lines = record_bytes[COMMENTS_AT];
    if (lines > 0) {
        const std::size_t block_size = SAUCE_COMMENT_ID_SIZE + lines * SAUCE_COMMENT_LINE_SIZE;
        // Tested before the subtraction below, which is unsigned and would wrap.
        if (block_size > block_start) {
            return corrupt("SAUCE comment count " + number(lines) +
                           " reaches past the start of the file");
        }
        const std::uint64_t comments_start = block_start - block_size;
        // The comments fit in the file but start before the bytes that were given.
        if (comments_start < tail_start) return corrupt(too_short());
        const unsigned char* block = tail + (comments_start - tail_start);
        if (starts_with(block, COMMENT_ID)) {
            for (std::size_t i = 0; i < lines; ++i) {
                reading.record.comments.push_back(
                    field_text(block + SAUCE_COMMENT_ID_SIZE + i * SAUCE_COMMENT_LINE_SIZE,
                               SAUCE_COMMENT_LINE_SIZE));
            }
            block_start = comments_start;
        } else {
            // The count has no block to back it, so the record stands without comments and
            // block_start stays at the record, leaving the bytes before it to the data.
            reading.comment_id_missing = true;
        }
    }

    bool eof_byte_there = false;
    // With nothing before the block there is no byte to look at, and block_start - 1 would wrap.
    if (block_start > 0) {
        if (block_start - 1 < tail_start) return corrupt(too_short());
        eof_byte_there = tail[block_start - 1 - tail_start] == SAUCE_EOF_BYTE;
    }
    const std::uint64_t file_size_field = reading.record.file_size;
    // The plain case: with the block at 4001, a 0x1A at 4000 and FileSize 4000, the data is 4000
    // bytes.
    if (eof_byte_there && file_size_field == block_start - 1) {
        reading.data_size = file_size_field;
        reading.has_eof_byte = true;
        reading.file_size_matches = true;
    } else if (file_size_field == block_start && !(eof_byte_there && block_start % 2 != 0)) {
        // FileSize takes a 0x1A just before the block as data, an attribute,
        // when that leaves whole cells. When it does not, FileSize counts
        // the end-of-file byte in, a common slip of writers, and is wrong.
        reading.data_size = file_size_field;
        // With the block at 4000, a 0x1A at 3999 and FileSize 4000, that 0x1A is the last
        // attribute. With the block at 4001, a 0x1A at 4000 and FileSize 4001, this branch is
        // passed over and the next gives 4000.
        reading.file_size_matches = true;
    } else if (eof_byte_there && (block_start - 1) % 2 == 0) {
        // FileSize is no guide here, so the 0x1A counts as the end mark only because the bytes
        // before it make whole cells of 2.
        reading.data_size = block_start - 1;
        reading.has_eof_byte = true;
    } else {
        // There is no 0x1A, or an odd number of bytes comes before it: everything up to the block
        // is data.
        reading.data_size = block_start;
    }
    return reading;
}

bool valid_sauce_date(std::string_view date) {
    // The length comes first, as the digits are then picked out by fixed places.
    if (date.size() != SAUCE_DATE_SIZE) return false;
    int digits[SAUCE_DATE_SIZE];
    for (std::size_t i = 0; i < SAUCE_DATE_SIZE; ++i) {
        if (date[i] < '0' || date[i] > '9') return false;
        digits[i] = date[i] - '0';
    }
    const int year = digits[0] * 1000 + digits[1] * 100 + digits[2] * 10 + digits[3];
    const int month = digits[4] * 10 + digits[5];
    const int day = digits[6] * 10 + digits[7];
    // "20240229" passes, "20230229" fails on the day and "00000101" on the year.
    return year >= 1 && month >= 1 && month <= 12 && day >= 1 && day <= days_in_month(year, month);
}

std::string sauce_date(const std::tm& local) {
    // The fields are widened first: a tm_year near INT_MAX must not overflow.
    const long year = static_cast<long>(local.tm_year) + 1900;
    const long month = static_cast<long>(local.tm_mon) + 1;
    const long day = local.tm_mday;
    // A date outside the years 1 to 9999 or not in the calendar becomes spaces. valid_sauce_date()
    // rejects those, so write_sauce() refuses a record that carries them.
    if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 ||
        day > days_in_month(static_cast<int>(year), static_cast<int>(month)))
        return std::string(SAUCE_DATE_SIZE, ' ');
    // tm_year 124, tm_mon 1 and tm_mday 29 give 2024 * 10000 + 2 * 100 + 29 = 20240229.
    long digits = year * 10000 + month * 100 + day;
    std::string text(SAUCE_DATE_SIZE, '0');
    // Fills from the last digit back over all the places, so a year such as 987 keeps its leading
    // zero: 09870101.
    for (std::size_t i = SAUCE_DATE_SIZE; i-- > 0; digits /= 10)
        text[i] = static_cast<char>('0' + digits % 10);
    return text;
}

std::string today_sauce_date() {
    const std::time_t now = std::time(nullptr);
    // localtime may return null, and otherwise points to storage that later calls reuse, so the
    // fields are read at once.
    const std::tm* local = std::localtime(&now);
    return local == nullptr ? std::string(SAUCE_DATE_SIZE, ' ') : sauce_date(*local);
}

bool set_binary_text_width(sauce_record& record, unsigned long width, std::string& error) {
    if (width == 0 || width % 2 != 0 || width > SAUCE_MAX_BINARY_TEXT_WIDTH) {
        error = "SAUCE width " + number(width) + " cannot be recorded: a screen image's width " +
                "must be even, from 2 to " + number(SAUCE_MAX_BINARY_TEXT_WIDTH);
        return false;
    }
    record.data_type = SAUCE_DATA_BINARY_TEXT;
    // Half the width is stored, 160 as 80, which is why it must be even;
    // SAUCE_MAX_BINARY_TEXT_WIDTH has to keep the half within one byte. A refused width leaves the
    // record untouched.
    record.file_type = static_cast<std::uint8_t>(width / 2);
    return true;
}

void set_xbin_size(sauce_record& record, std::uint16_t width, std::uint16_t height) {
    record.data_type = SAUCE_DATA_XBIN;
    record.file_type = 0;
    record.tinfo1 = width;
    record.tinfo2 = height;
}

void set_ansi_size(sauce_record& record, std::uint64_t width, std::uint64_t rows) {
    constexpr std::uint64_t MOST = 0xFFFF;  // what TInfo1 and TInfo2 say
    record.data_type = SAUCE_DATA_CHARACTER;
    record.file_type = SAUCE_FILE_ANSI;
    record.tinfo1 = static_cast<std::uint16_t>(std::min(width, MOST));
    // Too many rows are recorded as 0, not cut to the limit as the width is: a width of 70000
    // gives 65535, 70000 rows give 0.
    record.tinfo2 = rows <= MOST ? static_cast<std::uint16_t>(rows) : 0;
    // Clears what an earlier use of the record may have left here.
    record.tinfo3 = record.tinfo4 = 0;
}

bool write_sauce(const sauce_record& record, std::vector<unsigned char>& out, std::string& error) {
    // Done before the first byte is added, so a failure leaves `out` as it was. The padding and
    // the one-byte comment count below rely on its limits.
    std::string problem = check_record(record);
    if (!problem.empty()) {
        error = std::move(problem);
        return false;
    }
    out.reserve(out.size() + sauce_tail_size(record.comments.size()));
    // Written with or without comments. read_sauce() finds the size to match when file_size equals
    // the number of the file's bytes before this one; the field is written as the caller set it.
    out.push_back(SAUCE_EOF_BYTE);
    if (!record.comments.empty()) {
        out.insert(out.end(), COMMENT_ID.begin(), COMMENT_ID.end());
        for (const std::string& line : record.comments)
            put_padded(out, line, SAUCE_COMMENT_LINE_SIZE, ' ');
    }
    out.insert(out.end(), RECORD_START.begin(), RECORD_START.end());
    put_padded(out, record.title, SAUCE_TITLE_SIZE, ' ');
    put_padded(out, record.author, SAUCE_AUTHOR_SIZE, ' ');
    put_padded(out, record.group, SAUCE_GROUP_SIZE, ' ');
    // Needs no padding, since check_record() lets through only a date of exactly SAUCE_DATE_SIZE
    // digits.
    out.insert(out.end(), record.date.begin(), record.date.end());
    put_u32(out, record.file_size);
    out.push_back(record.data_type);
    out.push_back(record.file_type);
    put_u16(out, record.tinfo1);
    put_u16(out, record.tinfo2);
    put_u16(out, record.tinfo3);
    put_u16(out, record.tinfo4);
    // The count has one byte, so SAUCE_MAX_COMMENT_LINES must not go above 255.
    out.push_back(static_cast<unsigned char>(record.comments.size()));
    out.push_back(record.tflags);
    // Padded with zeros where the other text fields have spaces, so the name is ended by a zero.
    put_padded(out, record.font_name, SAUCE_FONT_FIELD_SIZE, 0);
    return true;
}

}  // namespace txtcel::formats
