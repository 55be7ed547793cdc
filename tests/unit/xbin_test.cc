/*
 * Checks the XBin header functions, the decoder that takes its input in pieces, and the row
 * compressor, both against hand-made bytes and against each other. Header tests compare written
 * bytes with a helper's and parse headers whose palette, font or size fields vary. Decoder and
 * compressor tests mostly go through decode_in_pieces, which feeds a stream to an xbin_decoder and
 * gathers cells, bytes consumed and error into one result. Compressor tests decode what they coded
 * and compare it with the row, and some also compare the coded size with the least possible one.
 * Random data comes from fixed seeds, so a failure repeats.
 */
#include "formats/xbin.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "format_bytes.h"

namespace txtcel::formats {
namespace {

using bytes = std::vector<unsigned char>;

bytes to_bytes(const std::string& text) { return {text.begin(), text.end()}; }

using testing::xbin_file_header;

// The two boolean arguments together give flags 0x04 | 0x08 = 0x0C. The sizes 0x1234 and 0xFFFF
// have high bytes, which 80 and 25 lack, so a lost or swapped byte of a size would show.
TEST(xbin_header_bytes, are_the_format_header_for_the_writer) {
    const auto written = xbin_header_bytes(80, 25, false, false);
    EXPECT_EQ(bytes(written.begin(), written.end()), to_bytes(xbin_file_header(80, 25, 0)));
    const auto both = xbin_header_bytes(0x1234, 0xFFFF, true, true);
    EXPECT_EQ(bytes(both.begin(), both.end()), to_bytes(xbin_file_header(0x1234, 0xFFFF, 0x0C)));
    EXPECT_TRUE(is_xbin(both.data(), both.size()));
    // The ID is five bytes, "XBIN" and 0x1A, so four bytes of a good header must not pass for one.
    EXPECT_FALSE(is_xbin(both.data(), 4));
    std::string no_eof_byte = xbin_file_header(80, 25, 0);
    // Five bytes are enough to hold the ID, so the changed last byte is what has to cause the
    // refusal.
    no_eof_byte[4] = '\x1B';
    EXPECT_FALSE(is_xbin(reinterpret_cast<const unsigned char*>(no_eof_byte.data()), 5));
}

TEST(parse_xbin_header, finds_the_parts_in_order) {
    const struct {
        unsigned char flags;
        unsigned char font_height;
        // The parts follow the 11 bytes of the header: a palette of 48 bytes if bit 0 is set, then
        // a font if bit 1 is. A font takes its height times 256 bytes, or times 512 with bit 4.
        // For flags 0x13 and height 16 the palette is at 11, the font at 11 + 48 = 59 with 16 *
        // 512 = 8192 bytes, and the cells at 59 + 8192. A part that is absent has offset and size
        // 0.
        std::uint64_t palette_offset, palette_size, font_offset, font_size, cells_offset;
    } cases[] = {
        {0x00, 16, 0, 0, 0, 0, 11},
        {0x01, 16, 11, 48, 0, 0, 59},
        {0x02, 8, 0, 0, 11, 2048, 11 + 2048},  // fonts of 256 characters
        {0x03, 32, 11, 48, 59, 8192, 59 + 8192},
        {0x13, 16, 11, 48, 59, 8192, 59 + 8192},  // 512 characters
        {0x10, 0, 0, 0, 0, 0, 11},                // 512 characters and no font: nothing to skip
        {0x0C, 0, 0, 0, 0, 0, 11},                // no font, so its height is not checked
        {0xE4, 16, 0, 0, 0, 0, 11},               // bits 5 to 7 mean nothing
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("flags " + std::to_string(c.flags));
        const bytes file = to_bytes(xbin_file_header(80, 25, c.flags, c.font_height));
        xbin_header parsed;
        std::string error;
        // The buffer holds the header alone, while the size given for the file reaches just to the
        // cells. The parser has to work out the offsets from the header and check them against
        // that size, without needing the palette, the font or a single cell in memory.
        ASSERT_TRUE(parse_xbin_header(file.data(), file.size(), c.cells_offset, parsed, error))
            << error;
        EXPECT_EQ(parsed.width, 80);
        EXPECT_EQ(parsed.height, 25);
        EXPECT_EQ(parsed.font_height, c.font_height);
        EXPECT_EQ(parsed.flags, c.flags);
        EXPECT_EQ(parsed.palette_offset, c.palette_offset);
        EXPECT_EQ(parsed.palette_size, c.palette_size);
        EXPECT_EQ(parsed.font_offset, c.font_offset);
        EXPECT_EQ(parsed.font_size, c.font_size);
        EXPECT_EQ(parsed.cells_offset, c.cells_offset);
        EXPECT_EQ(parsed.compressed(), (c.flags & 0x04) != 0);
        EXPECT_EQ(parsed.non_blink(), (c.flags & 0x08) != 0);
    }
}

// The data is what the parser gets in its buffer, and file_size is what it is told of the whole
// file. Keeping them apart lets a case cut a palette short by a number, such as 11 + 47, without
// making those bytes.
struct header_case {
    const char* name;
    std::string data;
    std::uint64_t file_size;
    const char* error;
};

// GoogleTest finds this by the type's namespace and shows the name for a failed parameter instead
// of a dump of the object's bytes.
void PrintTo(const header_case& c, std::ostream* os) { *os << c.name; }

// The sizes are chosen so that one fault is there to be named: font_height_33 claims the full 33 *
// 256 bytes of font, so that a short file cannot be the reason for its refusal. font_cut_short has
// the palette too, so its font starts at 59 and lacks one byte of 16 * 256 = 4096.
const header_case HEADER_CASES[] = {
    {"empty", "", 0, "XBin header is cut short: the file has 0 of its 11 bytes"},
    {"id_only", xbin_file_header(80, 25, 0).substr(0, 5), 5,
     "XBin header is cut short: the file has 5 of its 11 bytes"},
    {"ten_bytes", xbin_file_header(80, 25, 0).substr(0, 10), 10,
     "XBin header is cut short: the file has 10 of its 11 bytes"},
    {"another_id", "XBIM" + xbin_file_header(80, 25, 0).substr(4), 11,
     "XBin ID is missing: the file does not start with \"XBIN\" and 0x1A"},
    {"no_eof_byte_in_id", "XBIN " + xbin_file_header(80, 25, 0).substr(5), 11,
     "XBin ID is missing: the file does not start with \"XBIN\" and 0x1A"},
    {"width_0", xbin_file_header(0, 25, 0), 11, "XBin width is 0"},
    {"height_0", xbin_file_header(80, 0, 0), 11, "XBin height is 0"},
    {"font_height_0", xbin_file_header(80, 25, 0x02, 0), 11,
     "XBin font height 0 is outside 1 to 32"},
    {"font_height_33", xbin_file_header(80, 25, 0x02, 33), 11 + 33 * 256,
     "XBin font height 33 is outside 1 to 32"},
    {"palette_cut_short", xbin_file_header(80, 25, 0x01), 11 + 47,
     "XBin palette is cut short: the file ends 47 bytes into its 48"},
    {"palette_missing", xbin_file_header(80, 25, 0x01), 11,
     "XBin palette is cut short: the file ends 0 bytes into its 48"},
    {"font_cut_short", xbin_file_header(80, 25, 0x03), 59 + 4095,
     "XBin font is cut short: the file ends 4095 bytes into its 4096"},
    {"font_of_512_cut_short", xbin_file_header(80, 25, 0x12), 11 + 4096,
     "XBin font is cut short: the file ends 4096 bytes into its 8192"},
    // The caller's buffer is shorter than the header of a longer file.
    {"buffer_short", xbin_file_header(80, 25, 0).substr(0, 8), 4000,
     "XBin reader was given only 8 of the header's 11 bytes"},
};

class xbin_corrupt_header : public ::testing::TestWithParam<header_case> {};

TEST_P(xbin_corrupt_header, is_refused_naming_the_field) {
    const header_case& c = GetParam();
    const bytes data = to_bytes(c.data);
    xbin_header parsed;
    // No case has a width of 7, so this value shows whether a refused header was partly stored in
    // the caller's struct.
    parsed.width = 7;
    std::string error;
    EXPECT_FALSE(parse_xbin_header(data.data(), data.size(), c.file_size, parsed, error));
    EXPECT_EQ(error, c.error);
    EXPECT_EQ(parsed.width, 7);  // left as it was
}

// The case name becomes part of the test name, so names in the table must be unique and made of
// letters, digits and underscores, as GoogleTest requires.
INSTANTIATE_TEST_SUITE_P(cases, xbin_corrupt_header, ::testing::ValuesIn(HEADER_CASES),
                         [](const auto& info) { return std::string(info.param.name); });

// What a decoder gave for a whole stream.
struct decoded {
    // Characters and attributes by turns, two bytes a cell, row after row.
    bytes cells;
    // Counts the stream bytes the decoder took, so a tail after the image is not in it.
    std::size_t consumed = 0;
    // The answer of finish(), which is false both for a failed stream and for one that ended too
    // early; the error then says which.
    bool finished = false;
    std::string error;
};

// Feeds `stream` in pieces of `piece` bytes, decoding into a buffer of
// `out_size` bytes, until the decoder is done with it, then finishes.
decoded decode_in_pieces(std::uint16_t width, std::uint16_t height, bool compressed,
                         const bytes& stream, std::size_t piece, std::size_t out_size) {
    xbin_decoder decoder(width, height, compressed);
    decoded result;
    // One cell takes two bytes, so out_size must be at least 2 for the decoder to get anywhere. An
    // odd size leaves a byte unused, since cells are expected to come out whole.
    bytes out(out_size);
    std::size_t at = 0;
    for (;;) {
        // The last piece is cut to what remains. Once the stream is used up the size is 0, which
        // still gives the decoder a round without input.
        const std::size_t size = std::min(piece, stream.size() - at);
        std::size_t used = 0;
        // One call may stop because the output is full, so the rest of the piece is offered again
        // until a call neither takes nor gives anything. Testing consumed alone would lose cells:
        // a repeated run of 64 cells has its 3 bytes taken long before a 2-byte buffer has carried
        // its cells out.
        for (;;) {
            const xbin_progress step =
                decoder.decode(stream.data() + at + used, size - used, out.data(), out.size());
            EXPECT_EQ(step.produced % 2, 0U);
            result.cells.insert(result.cells.end(), out.begin(),
                                out.begin() + static_cast<std::ptrdiff_t>(step.produced));
            used += step.consumed;
            if (step.consumed == 0 && step.produced == 0) break;
        }
        at += used;
        // Bytes left in the piece mean that the decoder wants no more, because the image is
        // complete or the data is bad. A size of 0 means that the stream has run out. Without the
        // second test a truncated stream would loop here forever.
        if (used < size || size == 0) break;
    }
    result.consumed = at;
    // finish() comes before error() is read, since a stream that merely stops too early is found
    // out only when the decoder is told that no more will come.
    result.finished = decoder.finish();
    result.error = decoder.error();
    return result;
}

// The output has room for one cell more than the image, so a decoder that gives too many cells is
// caught by the comparison and not hidden by a full buffer. The size_t factor stands first to keep
// the product out of int, which 65535 * 65535 would overflow.
decoded decode_whole(std::uint16_t width, std::uint16_t height, bool compressed,
                     const bytes& stream) {
    return decode_in_pieces(width, height, compressed, stream, stream.size() + 1,
                            std::size_t{2} * width * height + 2);
}

std::string cell(char character, unsigned char attribute) {
    return std::string(1, character) + static_cast<char>(attribute);
}

// The top two bits of a count byte choose the kind of run and the low six hold its length less
// one: 0x42 is kind 01 with 2 + 1 = 3 cells, 0xC2 is kind 11 with 3. The four runs give 2 + 3 + 4
// + 3 = 12 cells, just the 3 * 4 of the image, so the decoder must stop there and leave the tail.
TEST(xbin_decoder, reads_each_kind_of_run) {
    // Width 3, height 4: runs that cross the ends of rows, then a SAUCE tail.
    const bytes stream = {
        0x01, 'A', 1,   'B', 2,         // 2 plain cells
        0x42, 'C', 3,   4,   5,         // character C with 3 attributes
        0x83, 6,   'D', 'E', 'F', 'G',  // attribute 6 with 4 characters
        0xC2, 'H', 7,                   // H on 7, 3 times
    };
    const std::string expected = cell('A', 1) + cell('B', 2) + cell('C', 3) + cell('C', 4) +
                                 cell('C', 5) + cell('D', 6) + cell('E', 6) + cell('F', 6) +
                                 cell('G', 6) + cell('H', 7) + cell('H', 7) + cell('H', 7);
    bytes file = stream;
    const std::string tail = testing::sauce_tail({});
    file.insert(file.end(), tail.begin(), tail.end());
    const decoded result = decode_whole(3, 4, true, file);
    EXPECT_TRUE(result.finished) << result.error;
    EXPECT_EQ(result.cells, to_bytes(expected));
    EXPECT_EQ(result.consumed, stream.size());  // the bytes after the last cell are left
}

// The image is 2 * 2 cells, 8 bytes, and the ninth byte must stay unread although it was offered
// in the same piece.
TEST(xbin_decoder, copies_plain_cells_and_leaves_what_follows) {
    const std::string cells = cell('a', 1) + cell('b', 2) + cell('c', 3) + cell('d', 4);
    const decoded result = decode_whole(2, 2, false, to_bytes(cells + "\x1A"));
    EXPECT_TRUE(result.finished);
    EXPECT_EQ(result.cells, to_bytes(cells));
    EXPECT_EQ(result.consumed, cells.size());
}

// A compressed image of every kind of run, with runs that cross rows, in
// pieces of every size into buffers of every size: the cells are the same.
struct piece_case {
    // The most input bytes offered at a time, so 1 splits a run between its count, character and
    // attribute.
    std::size_t piece;
    std::size_t out_size;
};

void PrintTo(const piece_case& c, std::ostream* os) {
    *os << "pieces of " << c.piece << ", output " << c.out_size;
}

class xbin_decoder_pieces : public ::testing::TestWithParam<piece_case> {};

// Nine rows coded by the compressor and two written by hand make the 11 rows the decoder is told
// of. The expected cells are gathered beside the stream as it grows, so both must be extended in
// the same order.
TEST_P(xbin_decoder_pieces, give_the_cells_of_the_whole) {
    std::mt19937 random(7);
    bytes cells;
    bytes stream;
    const std::uint16_t width = 70;  // one run of 64 and one of 6 a row at most
    for (int y = 0; y < 9; ++y) {
        bytes row(std::size_t{2} * width);
        // The value of y % 3 sets the mix: 0 takes any byte, 1 makes the whole row 'A' because
        // random() % 1 is 0, and 2 picks 'A' or 'B'. The remainder by y % 3 is not evaluated for
        // 0, so there is no division by zero.
        for (std::size_t x = 0; x < row.size(); ++x) {
            // Rows of few values, so that every kind of run turns up.
            row[x] = static_cast<unsigned char>(y % 3 == 0 ? random() : 'A' + random() % (y % 3));
        }
        bytes coded(xbin_row_bound(width));
        // The buffer is made as large as the bound first, because the compressor writes through a
        // bare pointer, and is then cut to the size returned.
        coded.resize(compress_xbin_row(row.data(), width, coded.data()));
        stream.insert(stream.end(), coded.begin(), coded.end());
        cells.insert(cells.end(), row.begin(), row.end());
    }
    // Two more rows whose runs cross the end of the first of them: 64 and
    // 64 repeated cells, 10 more, then 2 plain cells.
    const bytes crossing = {0xFF, 'X',  0x1F, 0xFF, 'Y', 0x1E, 0xC9,
                            'Z',  0x1D, 0x01, 'p',  1,   'q',  2};
    // The runs hold 64 + 64 + 10 + 2 = 140 cells, two rows of 70. The first row ends 6 cells into
    // the run of 'Y', a crossing that rows coded one by one do not contain.
    stream.insert(stream.end(), crossing.begin(), crossing.end());
    for (int i = 0; i < 64; ++i) cells.insert(cells.end(), {'X', 0x1F});
    for (int i = 0; i < 64; ++i) cells.insert(cells.end(), {'Y', 0x1E});
    for (int i = 0; i < 10; ++i) cells.insert(cells.end(), {'Z', 0x1D});
    cells.insert(cells.end(), {'p', 1, 'q', 2});
    const std::string tail = testing::sauce_tail({});
    stream.insert(stream.end(), tail.begin(), tail.end());

    const decoded result =
        decode_in_pieces(width, 11, true, stream, GetParam().piece, GetParam().out_size);
    EXPECT_TRUE(result.finished) << result.error;
    EXPECT_EQ(result.cells, cells);
    EXPECT_EQ(result.consumed, stream.size() - tail.size());

    // The plain image too.
    const decoded plain =
        decode_in_pieces(width, 11, false, cells, GetParam().piece, GetParam().out_size);
    EXPECT_TRUE(plain.finished) << plain.error;
    EXPECT_EQ(plain.cells, cells);
}

// The pairs go from one byte in and one cell out at a time to sizes beyond the whole image, whose
// cells take 11 * 140 = 1540 bytes. Outputs of 3 and 5 bytes end in the middle of a cell.
INSTANTIATE_TEST_SUITE_P(sizes, xbin_decoder_pieces,
                         ::testing::Values(piece_case{1, 2}, piece_case{1, 1000}, piece_case{2, 3},
                                           piece_case{3, 5}, piece_case{7, 2}, piece_case{64, 130},
                                           piece_case{100000, 2}, piece_case{100000, 100000}),
                         [](const auto& info) {
                             return "piece_" + std::to_string(info.param.piece) + "_out_" +
                                    std::to_string(info.param.out_size);
                         });

struct stream_case {
    const char* name;
    std::uint16_t width;
    std::uint16_t height;
    bool compressed;
    bytes stream;
    const char* error;
};

void PrintTo(const stream_case& c, std::ostream* os) { *os << c.name; }

// The message depends on where the data stops. After {0xC3, 'A', 7} a row of 4 is complete and no
// run is open, so the height is blamed; with 0x41, 'B', 1 added, a run of 2 lacks an attribute, so
// the run is. A run too long is refused by its count: in a 2 by 2 image 0xC2 fills 3 cells and
// 0xC1 then asks for 2 where 1 remains.
const stream_case STREAM_CASES[] = {
    {"count_byte_only",
     2,
     1,
     true,
     {0x01},
     "XBin run-length data ends inside a run, after 0 of 1 rows"},
    {"character_run_cut_short",
     4,
     2,
     true,
     {0xC3, 'A', 7, 0x41, 'B', 1},
     "XBin run-length data ends inside a run, after 1 of 2 rows"},
    {"fixed_bytes_cut_short",
     2,
     1,
     true,
     {0xC1, 'A'},
     "XBin run-length data ends inside a run, after 0 of 1 rows"},
    {"plain_run_cut_mid_cell",
     2,
     1,
     true,
     {0x01, 'A', 1, 'B'},
     "XBin run-length data ends inside a run, after 0 of 1 rows"},
    {"rows_missing_between_runs",
     4,
     2,
     true,
     {0xC3, 'A', 7},
     "XBin height 2 disagrees with the data: 1 row"},
    {"nothing", 80, 25, true, {}, "XBin height 25 disagrees with the data: 0 rows"},
    {"run_past_the_last_row",
     2,
     2,
     true,
     {0xC2, 'A', 7, 0xC1, 'B', 7},
     "XBin run of 2 cells reaches past the last row: 1 cell remains"},
    {"run_of_64_in_a_small_image",
     2,
     1,
     true,
     {0x3F},
     "XBin run of 64 cells reaches past the last row: 2 cells remain"},
    {"plain_12_of_30_rows", 80, 30, false, bytes(std::size_t{12} * 160, 'p'),
     "XBin height 30 disagrees with the data: 12 rows"},
    {"plain_cut_mid_cell",
     2,
     2,
     false,
     {'A', 'a', 'B', 'b', 'C'},
     "XBin height 2 disagrees with the data: 1 row and part of another"},
    {"plain_cut_mid_row",
     2,
     2,
     false,
     {'A', 'a', 'B', 'b', 'C', 'c'},
     "XBin height 2 disagrees with the data: 1 row and part of another"},
};

class xbin_corrupt_stream : public ::testing::TestWithParam<stream_case> {};

TEST_P(xbin_corrupt_stream, is_refused_whole_or_byte_by_byte) {
    const stream_case& c = GetParam();
    const bytes& stream = c.stream;
    // The same text is expected for both piece sizes, so an error must not depend on how the
    // caller happened to divide the stream.
    for (std::size_t piece : {stream.size() + 1, std::size_t{1}}) {
        SCOPED_TRACE("pieces of " + std::to_string(piece));
        const decoded result = decode_in_pieces(c.width, c.height, c.compressed, stream, piece, 64);
        EXPECT_FALSE(result.finished);
        EXPECT_EQ(result.error, c.error);
    }
}

INSTANTIATE_TEST_SUITE_P(cases, xbin_corrupt_stream, ::testing::ValuesIn(STREAM_CASES),
                         [](const auto& info) { return std::string(info.param.name); });

// The count byte 0xC2 asks for 3 cells where the image has 2, so the decoder fails on that byte
// alone, and still counts it as consumed. Later calls must take and give nothing, and finish()
// must not replace the first error with one about missing rows.
TEST(xbin_decoder, does_nothing_once_failed) {
    xbin_decoder decoder(2, 1, true);
    const bytes stream = {0xC2, 'A', 7};
    bytes out(16);
    EXPECT_EQ(decoder.decode(stream.data(), 1, out.data(), out.size()).consumed, 1U);
    EXPECT_TRUE(decoder.failed());
    const xbin_progress after = decoder.decode(stream.data() + 1, 2, out.data(), out.size());
    EXPECT_EQ(after.consumed, 0U);
    EXPECT_EQ(after.produced, 0U);
    EXPECT_FALSE(decoder.finish());
    EXPECT_EQ(decoder.error(), "XBin run of 3 cells reaches past the last row: 2 cells remain");
}

// Rows for the compressor, each made of `width` cells by `make(x)`.
struct row_case {
    const char* name;
    std::size_t width;
    // Results of type int or size_t are narrowed to 16 bits here, so a generator has to keep its
    // value within 0xFFFF; (x % 256) << 8 | 0xDB is at most 0xFFDB.
    std::function<std::uint16_t(std::size_t)> make;  // character, then attribute << 8
};

void PrintTo(const row_case& c, std::ostream* os) { *os << c.name; }

// Takes bits 7 to 22 of the product, which are the same for a size_t of 32 or 64 bits. It depends
// on x alone, so it can be called again for the same cell.
std::uint16_t noise(std::size_t x) { return static_cast<std::uint16_t>((x * 2654435761U) >> 7); }

// The widths lie around 64, the longest run, and go up to 65535, the largest a 16-bit width holds.
// one_cell_65 needs a second run for its last cell. The mask 0x0101 leaves four different cells,
// so short runs of several kinds compete.
const row_case ROW_CASES[] = {
    {"width_1", 1, [](std::size_t) { return 0x0741; }},
    {"width_2_same", 2, [](std::size_t) { return 0x0741; }},
    {"width_3_one_attribute", 3, [](std::size_t x) { return 0x0700 | (0x41 + x); }},
    {"one_cell_80", 80, [](std::size_t) { return 0x1FB0; }},
    {"one_cell_64", 64, [](std::size_t) { return 0x1FB0; }},
    {"one_cell_65", 65, [](std::size_t) { return 0x1FB0; }},
    {"one_cell_65535", 65535, [](std::size_t) { return 0x0020; }},
    {"alternating_cells", 80, [](std::size_t x) { return x % 2 == 0 ? 0x0741 : 0x7042; }},
    {"one_character_many_attributes", 130, [](std::size_t x) { return (x % 256) << 8 | 0xDB; }},
    {"one_attribute_many_characters", 130, [](std::size_t x) { return 0x4E00 | (x % 256); }},
    {"pairs", 81, [](std::size_t x) { return 0x0700 | (0x41 + x / 2); }},
    {"noise_80", 80, noise},
    {"noise_129", 129, noise},
    {"noise_65535", 65535, noise},
    {"few_values_65535", 65535, [](std::size_t x) { return noise(x) & 0x0101; }},
    {"runs_of_each_kind", 200,
     [](std::size_t x) {
         // Repeated cells, then one character, then one attribute, then noise.
         const std::size_t part = x / 50;
         if (part == 0) return std::uint16_t{0x0958};
         if (part == 1) return static_cast<std::uint16_t>((x % 16) << 8 | 0x59);
         // Here x goes from 100 to 149, which stays in the low byte, so the attribute remains 0x0A
         // while the character changes.
         if (part == 2) return static_cast<std::uint16_t>(0x0A00 | x);
         return noise(x);
     }},
};

class xbin_row_compression : public ::testing::TestWithParam<row_case> {};

TEST_P(xbin_row_compression, decodes_to_the_row_and_keeps_within_the_bound) {
    const row_case& c = GetParam();
    bytes row(2 * c.width);
    for (std::size_t x = 0; x < c.width; ++x) {
        const std::uint16_t value = c.make(x);
        row[2 * x] = static_cast<unsigned char>(value & 0xFF);
        row[2 * x + 1] = static_cast<unsigned char>(value >> 8);
    }
    // Guard bytes after the bound show any write past it.
    bytes coded(xbin_row_bound(c.width) + 16, 0xEE);
    const std::size_t size = compress_xbin_row(row.data(), c.width, coded.data());
    // This one is an assertion because the steps below cut the buffer to this size and decode it,
    // which means nothing once the bound is broken.
    ASSERT_LE(size, xbin_row_bound(c.width));
    EXPECT_TRUE(std::all_of(coded.begin() + static_cast<std::ptrdiff_t>(xbin_row_bound(c.width)),
                            coded.end(), [](unsigned char b) { return b == 0xEE; }));
    coded.resize(size);
    // An image of this row alone uses every byte: no run crosses its end.
    const decoded result = decode_whole(static_cast<std::uint16_t>(c.width), 1, true, coded);
    EXPECT_TRUE(result.finished) << result.error;
    EXPECT_EQ(result.cells, row);
    EXPECT_EQ(result.consumed, size);
}

INSTANTIATE_TEST_SUITE_P(rows, xbin_row_compression, ::testing::ValuesIn(ROW_CASES),
                         [](const auto& info) { return std::string(info.param.name); });

// The fewest bytes that code the row, each run ending in it, by trying
// every run at every cell.
std::size_t fewest_bytes(const bytes& row, std::size_t width) {
    // Filled from the end, so that the entries a run leads to are final when it is tried;
    // from[width] stays 0 as nothing is left to code. For the characters AAB on one attribute the
    // entries become 3 for B, 4 for AB, and 5 for AAB, where one attribute run (2 + 3) beats a
    // repeat of AA and then B (3 + 3).
    std::vector<std::size_t> from(width + 1, 0);  // the fewest for cells k to the end
    // The index is unsigned, so it is tested before it is lowered: the body still runs for cell 0
    // and the loop ends without comparing a wrapped value.
    for (std::size_t k = width; k-- > 0;) {
        from[k] = SIZE_MAX;
        bool same_character = true;
        bool same_attribute = true;
        for (std::size_t length = 1; length <= 64 && k + length <= width; ++length) {
            const std::size_t last = k + length - 1;
            // Once a cell differs from the first of the run the flag stays false for greater
            // lengths, so comparing the newest cell is enough.
            same_character = same_character && row[2 * last] == row[2 * k];
            same_attribute = same_attribute && row[2 * last + 1] == row[2 * k + 1];
            std::size_t best = 1 + 2 * length;  // plain cells
            if (same_character || same_attribute) best = std::min(best, 2 + length);
            // The prices count the bytes of a run: 1 + 2n for plain cells, 1 + 1 + n when one half
            // of the cell is shared, and 1 + 1 + 1 when both are, whatever the length.
            if (same_character && same_attribute) best = std::min<std::size_t>(best, 3);
            from[k] = std::min(from[k], best + from[k + length]);
        }
    }
    return from[0];
}

TEST(compress_xbin_row, codes_each_row_in_the_fewest_bytes) {
    std::mt19937 random(22);
    for (int trial = 0; trial < 3000; ++trial) {
        // The first 2000 rows are short, where mixes of runs are dense; the other 1000 go up to
        // 300 cells, so that the limit of 64 matters.
        const std::size_t width = 1 + random() % (trial < 2000 ? 20 : 300);
        // Few characters and attributes, so that runs of every kind overlap.
        const unsigned characters = 1 + random() % 4;
        const unsigned attributes = 1 + random() % 4;
        bytes row(2 * width);
        for (std::size_t x = 0; x < width; ++x) {
            // Now and then a stretch of one value, to make runs past 64.
            const bool stretch = trial % 5 == 0 && x % 100 < 70;
            // In one trial out of five the character stays 'S' for 70 cells of each hundred. The
            // attribute still varies unless the trial drew just one, so the stretch may be a
            // character run or a full repeat.
            row[2 * x] = static_cast<unsigned char>(stretch ? 'S' : 'A' + random() % characters);
            row[2 * x + 1] = static_cast<unsigned char>(random() % attributes);
        }
        bytes coded(xbin_row_bound(width));
        const std::size_t size = compress_xbin_row(row.data(), width, coded.data());
        // Sizes are compared, not bytes, because different splits can cost the same. The decoding
        // below then shows that the short form is also a right one.
        ASSERT_EQ(size, fewest_bytes(row, width)) << "trial " << trial << ", width " << width;
        coded.resize(size);
        const decoded result = decode_whole(static_cast<std::uint16_t>(width), 1, true, coded);
        ASSERT_TRUE(result.finished) << result.error;
        ASSERT_EQ(result.cells, row) << "trial " << trial;
    }
}

TEST(compress_xbin_row, codes_repeats_shorter_than_plain_cells) {
    const struct {
        const char* name;
        std::size_t width;
        // A plain function pointer is enough, as the generators capture nothing. The loop below
        // calls one twice for a cell, so it must give the same value both times.
        std::uint16_t (*make)(std::size_t);
        std::size_t size;
    } cases[] = {
        // Runs of 64 and 16 repeated cells: 3 bytes each.
        {"one_cell", 80, [](std::size_t) -> std::uint16_t { return 0x1FB0; }, 6},
        // One attribute: 1 + 1 + 64, then 1 + 1 + 16.
        {"one_attribute", 80,
         [](std::size_t x) -> std::uint16_t { return static_cast<std::uint16_t>(0x0700 | x); }, 84},
        {"one_character", 80,
         [](std::size_t x) -> std::uint16_t { return static_cast<std::uint16_t>(x << 8 | 'A'); },
         84},
        // Nothing repeats: plain runs of 64 and 16 cells.
        {"noise", 80, noise, 2 * 80 + 2},
        {"width_1", 1, [](std::size_t) -> std::uint16_t { return 0x0741; }, 3},
        // Repeated cells inside a longer run of one attribute: AAAABBBB is
        // two runs of 3 bytes, not one of 10 for the attribute.
        {"repeats_in_one_attribute", 8,
         [](std::size_t x) -> std::uint16_t { return static_cast<std::uint16_t>(0x0741 + x / 4); },
         6},
        // ABC for the attribute (5 bytes), then DDDDD repeated (3).
        {"one_attribute_then_a_repeat", 8,
         [](std::size_t x) -> std::uint16_t {
             return static_cast<std::uint16_t>(0x0741 + std::min<std::size_t>(x, 3));
         },
         8},
        // 20 runs of 4 repeated cells, where the attribute runs through all 80.
        {"twenty_repeats_in_one_attribute", 80,
         [](std::size_t x) -> std::uint16_t { return static_cast<std::uint16_t>(0x0741 + x / 4); },
         60},
        // One character whose attribute changes every 2 cells: a run of the
        // character (66 bytes for 64 cells), not 32 repeated pairs.
        {"pairs_in_one_character", 64,
         [](std::size_t x) -> std::uint16_t {
             return static_cast<std::uint16_t>((x / 2) << 8 | 'A');
         },
         66},
    };
    for (const auto& c : cases) {
        bytes row(2 * c.width);
        for (std::size_t x = 0; x < c.width; ++x) {
            row[2 * x] = static_cast<unsigned char>(c.make(x) & 0xFF);
            row[2 * x + 1] = static_cast<unsigned char>(c.make(x) >> 8);
        }
        bytes coded(xbin_row_bound(c.width));
        EXPECT_EQ(compress_xbin_row(row.data(), c.width, coded.data()), c.size) << c.name;
    }
    // The values fit 2 bytes a cell and a count byte for each 64 cells begun: 2 * 64 + 1 = 129,
    // and 2 * 65 + 2 = 132 since the last cell starts a second run. A row of no cells needs no
    // count byte.
    EXPECT_EQ(xbin_row_bound(0), 0U);
    EXPECT_EQ(xbin_row_bound(64), 129U);
    EXPECT_EQ(xbin_row_bound(65), 132U);
}

}  // namespace
}  // namespace txtcel::formats
