/*
 * Checks how iCE Draw data is recognised, how its header is parsed and how its run-length coded
 * cells are unpacked. Sample bytes come from the idf_file and idf_run helpers, and the expected
 * error texts are compared word for word. The decoder keeps state between calls, so decoded()
 * feeds it input and output room in small amounts until nothing moves, then asks finish() whether
 * the data ended cleanly. The same cases go through counted(), which passes no output buffer and
 * reads back just the number of cells.
 */
#include "formats/ice_draw.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "adf_idf_bytes.h"

namespace txtcel::formats {
namespace {

using testing::idf_run;

// The pointer borrows the string's storage, so the string must outlive its use; a temporary lasts
// until the end of the full expression.
const unsigned char* bytes_of(const std::string& text) {
    return reinterpret_cast<const unsigned char*>(text.data());
}

TEST(is_idf, knows_both_versions_and_nothing_else) {
    // The literal is split because a hex escape takes as many hex digits as follow: "\x041.4"
    // would begin with 0x41, not with 0x04 and '1'.
    EXPECT_TRUE(is_idf(bytes_of("\x04"
                                "1.4"),
                       4));
    EXPECT_TRUE(is_idf(bytes_of("\x04"
                                "1.3"),
                       4));
    EXPECT_FALSE(is_idf(bytes_of("\x04"
                                 "1.5"),
                        4));
    // The right bytes with a length of 3 must fail, since the ID takes 4.
    EXPECT_FALSE(is_idf(bytes_of("\x04"
                                 "1.4"),
                        3));
    EXPECT_FALSE(is_idf(bytes_of("\x05"
                                 "1.4"),
                        4));
}

TEST(parse_idf_header, reads_the_corners_and_the_width) {
    const std::string file = testing::idf_file(132, 7, "A\x07");
    idf_header header;
    std::string error;
    ASSERT_TRUE(parse_idf_header(bytes_of(file), file.size(), file.size(), header, error)) << error;
    EXPECT_EQ(header.x1, 0);
    EXPECT_EQ(header.y1, 0);
    // The corners are inclusive and count from 0: 132 columns end at x2 = 131, and 7 rows at y2 =
    // 6.
    EXPECT_EQ(header.x2, 131);
    EXPECT_EQ(header.y2, 6);
    EXPECT_EQ(header.width(), 132u);
    EXPECT_EQ(header.cells_size, 2u);
    // Only the header's bytes are read from the data; the size says the rest.
    ASSERT_TRUE(parse_idf_header(bytes_of(file), IDF_HEADER_SIZE, file.size(), header, error));
    EXPECT_EQ(header.cells_size, 2u);
}

TEST(parse_idf_header, names_what_is_wrong) {
    const std::string good = testing::idf_file(80, 1, "");
    std::string wide = good;
    // With both bytes of x2 at 0xff it is 65535, so the width is 65536, one past the limit.
    wide[8] = '\xff';
    wide[9] = '\xff';
    // The bytes handed over and the stated file size vary separately: 11 bytes of an 11-byte file
    // mean a short file, while 11 bytes of a longer one mean a short read.
    const struct {
        std::string data;
        std::uint64_t size;
        const char* error;
    } cases[] = {
        {"\x04"
         "1.5" +
             good.substr(4),
         good.size(),
         "iCE Draw ID is missing: the file does not start with 0x04 and \"1.4\" or \"1.3\""},
        {"", 0, "iCE Draw header is cut short: the file has 0 of its 12 bytes"},
        {good.substr(0, 11), 11, "iCE Draw header is cut short: the file has 11 of its 12 bytes"},
        {good.substr(0, 11), good.size(),
         "iCE Draw reader was given only 11 of the header's 12 bytes"},
        {wide, wide.size(), "iCE Draw width 65536 (x2 + 1) is more than 65535"},
        {good, good.size() - 1,
         "iCE Draw font and palette are cut short: the file has 4143 bytes after its header, "
         "and they take 4144"},
        {good, 12,
         "iCE Draw font and palette are cut short: the file has 0 bytes after its header, and "
         "they take 4144"},
    };
    for (const auto& c : cases) {
        idf_header header;
        std::string error;
        EXPECT_FALSE(parse_idf_header(bytes_of(c.data), c.data.size(), c.size, header, error));
        EXPECT_EQ(error, c.error);
    }
}

// Decodes `coded` fed `piece` bytes at a time into buffers of `room`
// cells; returns the cells, or the error.
std::string decoded(const std::string& coded, std::size_t piece, std::size_t room) {
    idf_decoder decoder;
    std::string out;
    std::vector<unsigned char> buffer(2 * room);
    std::size_t at = 0;
    for (;;) {
        // Once the input is used up this is 0, and the call still lets a run write out cells that
        // did not fit in the room before.
        std::size_t size = std::min(piece, coded.size() - at);
        idf_progress progress = decoder.decode(bytes_of(coded) + at, size, buffer.data(), room);
        at += progress.consumed;
        out.append(reinterpret_cast<const char*>(buffer.data()), 2 * progress.produced);
        // A call that neither takes nor gives anything ends the loop; input left over or a run
        // still going then counts as stuck, which keeps a stalled decoder from looping for ever.
        if (progress.consumed == 0 && progress.produced == 0) {
            if (at < coded.size() || decoder.running()) return "stuck at " + std::to_string(at);
            break;
        }
    }
    if (!decoder.finish()) return decoder.error();
    return out;
}

std::size_t counted(const std::string& coded) {
    idf_decoder decoder;
    // With no buffer and a room of 0, one call must take the whole input and still count the cells
    // in its runs.
    idf_progress progress = decoder.decode(bytes_of(coded), coded.size(), nullptr, 0);
    EXPECT_EQ(progress.consumed, coded.size());
    return progress.produced;
}

TEST(idf_decoder, repeats_the_cell_after_a_run_marker) {
    const struct {
        const char* name;
        std::string coded;
        std::string cells;
    } cases[] = {
        {"plain",
         "A\x07"
         "B\x1e",
         "A\x07"
         "B\x1e"},
        {"run", "A\x07" + idf_run(3, 'X', 0x4f) + "B\x07",
         "A\x07X\x4fX\x4fX\x4f"
         "B\x07"},
        {"a count of 0", idf_run(0, 'X', 0x4f) + "B\x07", "B\x07"},
        {"a count past one byte", idf_run(258, ' ', 0x10),
         [] {
             std::string cells;
             for (int i = 0; i < 258; ++i) cells += " \x10";
             return cells;
         }()},
        // Only attribute 0 makes character 1 a marker.
        {"character 1 in colour", std::string("\x01\x07\x01\x80", 4),
         std::string("\x01\x07\x01\x80", 4)},
        {"a run of the marker", idf_run(2, 1, 0), std::string("\x01\x00\x01\x00", 4)},
        {"a run after a run", idf_run(1, 'a', 1) + idf_run(1, 'b', 2),
         "a\x01"
         "b\x02"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Odd pieces split cells, and pieces under 6 bytes split a run's marker, count and cell; a
        // small room spreads one run over several calls. The cells must come out the same for each
        // pairing.
        for (std::size_t piece : {1, 2, 3, 5, 1000}) {
            for (std::size_t room : {1, 2, 7, 1000}) {
                EXPECT_EQ(decoded(c.coded, piece, room), c.cells) << piece << ", " << room;
            }
        }
        EXPECT_EQ(counted(c.coded), c.cells.size() / 2);
    }
}

TEST(idf_decoder, refuses_a_cell_or_run_cut_short) {
    const struct {
        std::string coded;
        const char* error;
    } cases[] = {
        {"A\x07"
         "B",
         "iCE Draw cells are cut short: they end in the middle of a cell"},
        {std::string("\x01\x00", 2),
         "iCE Draw run is cut short: its count and cell take 4 bytes after the marker, and the "
         "cells end 0 bytes into them"},
        {idf_run(5, 'X', 7).substr(0, 5),
         "iCE Draw run is cut short: its count and cell take 4 bytes after the marker, and the "
         "cells end 3 bytes into them"},
    };
    for (const auto& c : cases) {
        for (std::size_t piece : {1, 4, 1000}) {
            // The error is reached only if decode() has consumed the incomplete tail; left unread,
            // it would give "stuck at" instead.
            EXPECT_EQ(decoded(c.coded, piece, 3), c.error) << piece;
        }
    }
}

}  // namespace
}  // namespace txtcel::formats
