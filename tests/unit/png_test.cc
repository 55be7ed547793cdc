// png's own steps say when memory ran short for them: a file drawn beside
// others whose reading or writing found no memory, at whichever allocation
// of the run, is drawn again alone, and the run ends as a run that lacked
// nothing does.
#include <gtest/gtest.h>

#include <cstddef>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <string>
#include <thread>

#include "failing_allocator.h"
#include "scrtool/commands.h"
#include "scrtool/status.h"
#include "temp_dir.h"

namespace txtcel {
namespace {

namespace fs = std::filesystem;

std::string read_whole_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A digest of each output of the run, by its name.
std::map<std::string, std::size_t> pictures(const fs::path& dir) {
    std::map<std::string, std::size_t> found;
    for (const fs::directory_entry& entry : fs::directory_iterator(dir)) {
        if (entry.path().extension() == ".png") {
            found[entry.path().filename().string()] =
                std::hash<std::string>{}(read_whole_file(entry.path()));
        }
    }
    return found;
}

TEST(png_memory, draws_again_alone_a_file_whose_step_found_no_memory) {
    if (std::thread::hardware_concurrency() < 2) {
        GTEST_SKIP() << "with one core the files are drawn one at a time";
    }
    testing::temp_dir dir;
    std::string screen;
    for (unsigned i = 0; i < 2 * 80 * 4; ++i) screen += static_cast<char>(i % 256);
    // An XBin file of 2 x 2 cells, neither compressed nor with a palette or
    // a font.
    const std::string xbin =
        std::string("XBIN\x1a\x02\x00\x02\x00\x10\x00", 11) + "A\x1e" + "B\x1e" + "C\x4f" + "D\x4f";
    const std::map<std::string, std::string> inputs = {
        {"a.scr", screen},
        {"b.ans", "\x1b[1;33mAB\r\n\x1b[44mC"},
        {"c.xb", xbin},
        {"d.scr", screen.substr(0, 320)},
    };
    scrtool::png_options options;
    for (const auto& [name, bytes] : inputs) {
        testing::write_file(dir / name, bytes);
        options.inputs.push_back((dir / name).string());
    }

    int allocations = 0;
    {
        testing::failing_allocator counting(0);
        ASSERT_EQ(scrtool::run_png(options), scrtool::STATUS_OK);
        allocations = testing::failing_allocator::calls();
    }
    const std::map<std::string, std::size_t> drawn = pictures(dir.path());
    ASSERT_EQ(drawn.size(), inputs.size());
    ASSERT_GT(allocations, 0);

    for (int fail_at = 1; fail_at <= allocations; ++fail_at) {
        SCOPED_TRACE("allocation " + std::to_string(fail_at) + " failed");
        for (const auto& [name, digest] : drawn) fs::remove(dir / name);
        ::testing::internal::CaptureStderr();
        int status = 0;
        {
            testing::failing_allocator failing(fail_at);
            status = scrtool::run_png(options);
        }
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
        EXPECT_EQ(status, scrtool::STATUS_OK);
        EXPECT_EQ(pictures(dir.path()), drawn);
    }
}

}  // namespace
}  // namespace txtcel
