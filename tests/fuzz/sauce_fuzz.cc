// The SAUCE reader on any file, the fuzz input: what it reports must lie
// within the file and agree with its bytes, and a record it reads, written
// again after the data it found, must read back the same. The whole input is
// read once, once more from its last SAUCE_MAX_TAIL bytes alone, as a
// caller holding back the tail of a pipe reads it, and once as the end of a
// file with a gigabyte before it that the reader is not given.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "formats/sauce.h"
#include "fuzz_check.h"

namespace formats = txtcel::formats;

namespace {

// Checks a reading of a file of `file_size` bytes whose last `size` bytes
// are `tail`.
void check_within_the_file(const formats::sauce_reading& reading, const std::uint8_t* tail,
                           std::size_t size, std::uint64_t file_size) {
    if (reading.status != formats::sauce_status::found) {
        FUZZ_CHECK(reading.status == formats::sauce_status::none || !reading.error.empty());
        return;
    }
    const formats::sauce_record& record = reading.record;
    FUZZ_CHECK(reading.error.empty());
    FUZZ_CHECK(record.title.size() <= formats::SAUCE_TITLE_SIZE);
    FUZZ_CHECK(record.author.size() <= formats::SAUCE_AUTHOR_SIZE);
    FUZZ_CHECK(record.group.size() <= formats::SAUCE_GROUP_SIZE);
    FUZZ_CHECK(record.date.size() == formats::SAUCE_DATE_SIZE);
    FUZZ_CHECK(record.font_name.size() <= formats::SAUCE_FONT_FIELD_SIZE);
    for (const std::string& line : record.comments)
        FUZZ_CHECK(line.size() <= formats::SAUCE_COMMENT_LINE_SIZE);
    FUZZ_CHECK(!reading.comment_id_missing || record.comments.empty());

    // The data, the 0x1A, the comment block and the record fill the file.
    const std::size_t block = record.comments.empty()
                                  ? 0
                                  : formats::SAUCE_COMMENT_ID_SIZE +
                                        record.comments.size() * formats::SAUCE_COMMENT_LINE_SIZE;
    FUZZ_CHECK(reading.data_size + (reading.has_eof_byte ? 1 : 0) + block +
                   formats::SAUCE_RECORD_SIZE ==
               file_size);
    const std::uint64_t tail_start = file_size - size;
    if (reading.has_eof_byte) {
        FUZZ_CHECK(reading.data_size >= tail_start);
        FUZZ_CHECK(tail[reading.data_size - tail_start] == formats::SAUCE_EOF_BYTE);
    }
    FUZZ_CHECK(reading.file_size_matches == (record.file_size == reading.data_size));
    // Without a matching FileSize, a 0x1A is taken off only from even data.
    if (!reading.file_size_matches && reading.has_eof_byte) FUZZ_CHECK(reading.data_size % 2 == 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const formats::sauce_reading reading = formats::read_sauce(data, size, size);
    check_within_the_file(reading, data, size, size);

    const std::size_t tail = std::min(size, formats::SAUCE_MAX_TAIL);
    const formats::sauce_reading from_tail = formats::read_sauce(data + size - tail, tail, size);
    FUZZ_CHECK(from_tail.status == reading.status);
    FUZZ_CHECK(from_tail.error == reading.error);
    FUZZ_CHECK(from_tail.record == reading.record);
    FUZZ_CHECK(from_tail.data_size == reading.data_size);

    // Where the bytes given are too few, the reader says so; otherwise it
    // finds what it found in the file alone, with the data a gigabyte longer
    // (FileSize aside, which may now fail to match).
    const std::uint64_t before = std::uint64_t{1} << 30;
    const formats::sauce_reading longer = formats::read_sauce(data, size, before + size);
    check_within_the_file(longer, data, size, before + size);
    if (longer.error.find("too few") == std::string::npos) {
        FUZZ_CHECK(longer.status == reading.status);
        FUZZ_CHECK(longer.record == reading.record);
    }

    if (reading.status != formats::sauce_status::found) return 0;
    // Written again for the data found, with a FileSize that says so, the
    // record reads back with the same fields and the same data. What the
    // writer refuses of a record it reads, a date that is no date and a font
    // name of 22 characters with no zero after it, is made writable first,
    // so that the rest is still checked.
    formats::sauce_record record = reading.record;
    record.file_size = static_cast<std::uint32_t>(reading.data_size);
    if (!formats::valid_sauce_date(record.date)) record.date = "19961231";
    if (record.font_name.size() > formats::SAUCE_FONT_NAME_MAX) {
        record.font_name.resize(formats::SAUCE_FONT_NAME_MAX);
        while (!record.font_name.empty() && record.font_name.back() == ' ')
            record.font_name.pop_back();
    }
    std::vector<unsigned char> file(data, data + reading.data_size);
    std::string error;
    FUZZ_CHECK(formats::write_sauce(record, file, error));
    FUZZ_CHECK(file.size() == reading.data_size + formats::sauce_tail_size(record.comments.size()));
    const formats::sauce_reading again = formats::read_sauce(file.data(), file.size(), file.size());
    FUZZ_CHECK(again.status == formats::sauce_status::found);
    FUZZ_CHECK(again.record == record);
    FUZZ_CHECK(again.data_size == reading.data_size);
    FUZZ_CHECK(again.has_eof_byte);
    FUZZ_CHECK(again.file_size_matches);
    return 0;
}
