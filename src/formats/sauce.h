// The SAUCE 00 record that text-mode art carries at the end of a file: the
// data, an end-of-file byte 0x1A, an optional comment block ("COMNT" and
// lines of 64 bytes) and the 128-byte record as the last bytes of the file.
// Everything here works on bytes in memory; nothing reads a file or prints.
// Text fields are raw code page 437 bytes; turning them into anything else
// is the caller's business.
#pragma once

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>
#include <vector>

namespace txtcel::formats {

constexpr std::size_t SAUCE_RECORD_SIZE = 128;
constexpr std::size_t SAUCE_COMMENT_LINE_SIZE = 64;
constexpr std::size_t SAUCE_MAX_COMMENT_LINES = 255;
constexpr std::size_t SAUCE_COMMENT_ID_SIZE = 5;  // "COMNT"
constexpr unsigned char SAUCE_EOF_BYTE = 0x1A;
// The most a file can carry after its data: the end-of-file byte, the
// largest comment block and the record. Every record can be read from this
// many bytes at the end of a file.
constexpr std::size_t SAUCE_MAX_TAIL = 1 + SAUCE_COMMENT_ID_SIZE +
                                       SAUCE_MAX_COMMENT_LINES * SAUCE_COMMENT_LINE_SIZE +
                                       SAUCE_RECORD_SIZE;
static_assert(SAUCE_MAX_TAIL == 16454);

// The ID and version the record starts with; only version 00 exists, and a
// record of another version is not read as one.
constexpr std::string_view SAUCE_ID = "SAUCE";
constexpr std::string_view SAUCE_VERSION = "00";

// The widths of the text fields, in bytes. The font name is a zero-ended
// string in a field of 22, so it holds 21 characters at most.
constexpr std::size_t SAUCE_TITLE_SIZE = 35;
constexpr std::size_t SAUCE_AUTHOR_SIZE = 20;
constexpr std::size_t SAUCE_GROUP_SIZE = 20;
constexpr std::size_t SAUCE_DATE_SIZE = 8;
constexpr std::size_t SAUCE_FONT_FIELD_SIZE = 22;
constexpr std::size_t SAUCE_FONT_NAME_MAX = SAUCE_FONT_FIELD_SIZE - 1;

constexpr std::uint8_t SAUCE_DATA_CHARACTER = 1;  // text: ASCII, ANSI and the like
constexpr std::uint8_t SAUCE_FILE_ASCII = 0;      // of DataType 1
constexpr std::uint8_t SAUCE_FILE_ANSI = 1;       // of DataType 1
constexpr std::uint8_t SAUCE_FILE_AVATAR = 5;     // of DataType 1
constexpr std::uint8_t SAUCE_DATA_BINARY_TEXT = 5;
constexpr std::uint8_t SAUCE_DATA_XBIN = 6;
// A BinaryText record keeps half the width in its FileType, so only even
// widths up to 2 x 255 can be said.
constexpr unsigned SAUCE_MAX_BINARY_TEXT_WIDTH = 510;

// The TFlags of text-mode data: bit 0 asks for bright backgrounds (iCE
// colours) in place of blinking, bits 1-2 give the letter spacing and bits
// 3-4 the aspect ratio. The value 3 of either pair is not defined.
constexpr std::uint8_t SAUCE_FLAG_ICE = 0x01;
enum class sauce_letter_spacing : std::uint8_t { none = 0, eight_pixels = 1, nine_pixels = 2 };
enum class sauce_aspect_ratio : std::uint8_t { none = 0, legacy = 1, square = 2 };

// One record with its comments. Title, author, group, the comment lines and
// the font name are read without their padding: trailing spaces, and
// everything from a zero byte on, which some writers leave instead of
// spaces. So a trailing space of the text itself cannot survive a round
// trip. The date is kept as its 8 stored bytes, whatever they are.
struct sauce_record {
    std::string title;
    std::string author;
    std::string group;
    std::string date = std::string(SAUCE_DATE_SIZE, ' ');
    std::uint32_t file_size = 0;  // the size of the data alone; 0 for none given
    std::uint8_t data_type = 0;
    std::uint8_t file_type = 0;
    std::uint16_t tinfo1 = 0;
    std::uint16_t tinfo2 = 0;
    std::uint16_t tinfo3 = 0;
    std::uint16_t tinfo4 = 0;
    std::vector<std::string> comments;  // the record's Comments field is their number
    std::uint8_t tflags = 0;
    std::string font_name;  // TInfoS
};

// Field by field, comments included.
bool operator==(const sauce_record& a, const sauce_record& b);
inline bool operator!=(const sauce_record& a, const sauce_record& b) { return !(a == b); }

enum class sauce_status { none, found, corrupt };

// What the reader found at the end of a file.
struct sauce_reading {
    sauce_status status = sauce_status::none;
    std::string error;  // for corrupt: what is wrong, naming the field
    // The rest is set for found only.
    sauce_record record;
    // The size of the data alone: the file's bytes before the 0x1A, the
    // comments and the record. At most the file's size less the record.
    std::uint64_t data_size = 0;
    bool has_eof_byte = false;       // a 0x1A lies between the data and the comments or record
    bool file_size_matches = false;  // the record's FileSize equals data_size
    // The record counts comment lines but no "COMNT" is where they must
    // start. They are then taken as absent, as lenient readers do, so the
    // data runs up to the 0x1A before the record, and `comments` is empty.
    bool comment_id_missing = false;
};

// --- Interface ---

// Reads the record at the end of a file of `file_size` bytes from `tail`,
// its last `tail_size` bytes. The tail should hold the last
// min(file_size, SAUCE_MAX_TAIL) bytes: then every record can be read.
// A tail longer than the file is taken as ending with the file's bytes.
//
// There is no record when the last 128 bytes do not start with "SAUCE00";
// the bytes "SAUCE00" anywhere else are data. The record is corrupt when
// its comment block would start before the file does, or when a byte it
// needs is before the tail.
//
// The data's end: the comment block, when the record has comment lines and
// "COMNT" starts them, comes right before the record; before that block, or
// the record, may lie the 0x1A. FileSize says where the data ends when it
// agrees with the file, that is when it equals the offset of that 0x1A or,
// whether or not a 0x1A is there, the offset of the block (but not when a
// 0x1A is there and the block's offset is odd: that FileSize counts the
// end-of-file byte in, a common slip). Otherwise the
// data is taken to be whole cells of 2 bytes: a 0x1A before the block ends
// the data when the data before it is of even size, and is an attribute,
// part of the data, when it is not.
sauce_reading read_sauce(const unsigned char* tail, std::size_t tail_size, std::uint64_t file_size);

// Returns true when `date` is 8 digits CCYYMMDD naming a day of the
// Gregorian calendar, from the year 0001 to 9999.
bool valid_sauce_date(std::string_view date);

// Returns the local calendar day of `local` (as from std::localtime) as
// CCYYMMDD, or 8 spaces when its year is outside 0001..9999.
std::string sauce_date(const std::tm& local);

// Returns today's local date as CCYYMMDD. Uses std::localtime, so it must not
// race with another caller of it.
std::string today_sauce_date();

// Makes `record` describe a screen image `width` cells wide: DataType 5
// (BinaryText) and FileType the width halved. Returns false and sets
// `error` when the width is 0, odd or over 510, which the record cannot say.
bool set_binary_text_width(sauce_record& record, unsigned long width, std::string& error);

// Makes `record` describe an XBin file: DataType 6, FileType 0 and TInfo1
// and TInfo2 the width and the height.
void set_xbin_size(sauce_record& record, std::uint16_t width, std::uint16_t height);

// Makes `record` describe ANSI art drawn `width` cells wide (at most
// 65535) in `rows` rows: DataType 1 (Character), FileType 1 (ANSi), TInfo1
// the width and TInfo2 the rows, which a height past 16 bits leaves unsaid
// (0), and TInfo3 and TInfo4 0.
void set_ansi_size(sauce_record& record, std::uint64_t width, std::uint64_t rows);

// The FileSize that says `data_size`: a size past 32 bits cannot be said,
// so it says 0, none given.
constexpr std::uint32_t sauce_file_size(std::uint64_t data_size) {
    return data_size <= 0xFFFFFFFFu ? static_cast<std::uint32_t>(data_size) : 0;
}

// Appends to `out` the 0x1A, the comment block when there are comments and
// the 128-byte record: text fields space-padded, the font name zero-padded,
// and FileSize, DataType and FileType as given. Returns false and sets
// `error`, with `out` as it was, when a text is too long for its field, a
// text has a zero byte (which would end it on reading), there are more than
// 255 comment lines or the date is not a real CCYYMMDD date. Nothing is cut.
bool write_sauce(const sauce_record& record, std::vector<unsigned char>& out, std::string& error);

// The number of bytes write_sauce appends for `comment_lines` lines.
constexpr std::size_t sauce_tail_size(std::size_t comment_lines) {
    return 1 +
           (comment_lines == 0 ? 0
                               : SAUCE_COMMENT_ID_SIZE + comment_lines * SAUCE_COMMENT_LINE_SIZE) +
           SAUCE_RECORD_SIZE;
}

// The flags, each read from or set in a TFlags byte.
constexpr bool sauce_ice_colours(std::uint8_t tflags) { return (tflags & SAUCE_FLAG_ICE) != 0; }
// Returns the two letter-spacing bits, 0 to 3 (3 is not defined).
constexpr unsigned sauce_letter_spacing_bits(std::uint8_t tflags) { return (tflags >> 1) & 3U; }
// Returns the two aspect-ratio bits, 0 to 3 (3 is not defined).
constexpr unsigned sauce_aspect_ratio_bits(std::uint8_t tflags) { return (tflags >> 3) & 3U; }
constexpr std::uint8_t with_sauce_ice_colours(std::uint8_t tflags, bool on) {
    return static_cast<std::uint8_t>(on ? tflags | SAUCE_FLAG_ICE : tflags & ~SAUCE_FLAG_ICE);
}
constexpr std::uint8_t with_sauce_letter_spacing(std::uint8_t tflags,
                                                 sauce_letter_spacing spacing) {
    return static_cast<std::uint8_t>((tflags & ~0x06U) | (static_cast<unsigned>(spacing) << 1));
}
constexpr std::uint8_t with_sauce_aspect_ratio(std::uint8_t tflags, sauce_aspect_ratio ratio) {
    return static_cast<std::uint8_t>((tflags & ~0x18U) | (static_cast<unsigned>(ratio) << 3));
}

}  // namespace txtcel::formats
