// The built program on an input of more than 4 GiB whose first line is
// longer than 2^32 characters: every size, position and count on the way
// must be 64 bits wide. The input is a sparse file of NUL bytes, which takes
// next to no disk. The screen, more than 8 GiB, goes once to /dev/null and
// once to a FIFO whose reader counts and checks every byte, so nothing is
// stored either.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "fifo.h"
#include "run_binary.h"
#include "skip.h"
#include "temp_dir.h"

namespace txtcel {
namespace {

namespace fs = std::filesystem;
using testing::run_result;

// A count of 32 bits or fewer would take this line for one of 10 characters
// and pad it with 70 blank cells.
const std::uint64_t LINE_LENGTH = (std::uint64_t{1} << 32) + 10;
const std::string LAST_LINE = "\r\nAB";  // the long line's end, then a short last line
const unsigned char ATTR = 30;
const std::uint64_t SCREEN_SIZE = 2 * LINE_LENGTH + 4;

class large_file : public ::testing::Test {
  protected:
    testing::temp_dir dir;

    void SetUp() override {
        const fs::path input = dir / "big.txt";
        int file = open(input.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ASSERT_GE(file, 0);
        bool written =
            ftruncate(file, static_cast<off_t>(LINE_LENGTH)) == 0 &&
            pwrite(file, LAST_LINE.data(), LAST_LINE.size(), static_cast<off_t>(LINE_LENGTH)) ==
                static_cast<ssize_t>(LAST_LINE.size());
        close(file);
        ASSERT_TRUE(written) << "cannot make the sparse input";
        struct stat status;
        ASSERT_EQ(stat(input.c_str(), &status), 0);
        if (status.st_blocks * 512 > std::int64_t{16} * 1024 * 1024) {
            TXTCEL_SKIP("this file system stores the holes of sparse files");
        }
    }

    run_result run() {
        run_result r = testing::run_binary(TXTCEL_BINARY, dir.path(), {"big.txt", "30"});
        EXPECT_EQ(r.signal, 0);
        EXPECT_EQ(r.err, "");
        return r;
    }
};

TEST_F(large_file, converts_to_a_device_with_status_0) {
    fs::create_symlink("/dev/null", dir / "BIG.SCR");
    run_result r = run();
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "");
}

// What a reader of the screen sees: how many bytes, and the offset of the
// first one that is not what the input makes.
struct screen_count {
    std::uint64_t bytes = 0;
    std::uint64_t first_wrong = UINT64_MAX;
};

// Reads the whole screen from `from` and checks it on the way: NUL cells for
// the long line, with no blank cells after it, then the cells of "AB".
screen_count count_screen(int from) {
    const std::size_t chunk_size = 1 << 20;
    std::vector<unsigned char> chunk(chunk_size);
    // The NUL cells from an even and from an odd offset.
    std::vector<unsigned char> cells(chunk_size + 1);
    for (std::size_t i = 1; i < cells.size(); i += 2) cells[i] = ATTR;
    const unsigned char last_cells[] = {'A', ATTR, 'B', ATTR};
    const std::uint64_t long_line_end = 2 * LINE_LENGTH;

    screen_count count;
    ssize_t got;
    while ((got = read(from, chunk.data(), chunk.size())) > 0) {
        const std::uint64_t at = count.bytes;
        const std::size_t size = static_cast<std::size_t>(got);
        std::size_t in_line =
            at < long_line_end
                ? static_cast<std::size_t>(std::min<std::uint64_t>(size, long_line_end - at))
                : 0;
        if (count.first_wrong == UINT64_MAX) {
            if (std::memcmp(chunk.data(), cells.data() + at % 2, in_line) != 0) {
                count.first_wrong = at;  // somewhere in this chunk
            }
            for (std::size_t i = in_line; i < size && count.first_wrong == UINT64_MAX; ++i) {
                const std::uint64_t past = at + i - long_line_end;
                if (past >= sizeof last_cells || chunk[i] != last_cells[past]) {
                    count.first_wrong = at + i;
                }
            }
        }
        count.bytes += size;
    }
    return count;
}

TEST_F(large_file, writes_every_cell_and_no_padding) {
    const fs::path screen = dir / "BIG.SCR";
    ASSERT_EQ(mkfifo(screen.c_str(), 0600), 0);
    screen_count count;
    std::thread reader([&] {
        int fifo = open(screen.c_str(), O_RDONLY);
        if (fifo < 0) return;
        count = count_screen(fifo);
        close(fifo);
    });
    run_result r = run();
    testing::release_fifo(screen);
    reader.join();
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(count.bytes, SCREEN_SIZE);
    EXPECT_EQ(count.first_wrong, UINT64_MAX)
        << "a wrong byte at or after offset " << count.first_wrong;
}

}  // namespace
}  // namespace txtcel
