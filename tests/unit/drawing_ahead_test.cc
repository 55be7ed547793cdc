// Several files drawn at once, by a kind of drawing of the test's own: a
// file that a step failed for want of memory is drawn again alone, and so
// is every file after it; a file that failed otherwise is not, whatever
// its name or its message says.
#include "scrtool/drawing_ahead.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/scrtool_file.h"
#include "scrtool/status.h"
#include "scrtool/streams.h"
#include "temp_dir.h"

namespace txtcel {
namespace {

using scrtool::STATUS_FAILED;
using scrtool::STATUS_OK;
using scrtool::step_result;

// What becomes of a file, as its bytes say: drawn, refused, or short of
// memory when it is prepared or written. Neither of the last says so in
// its message.
const std::string DRAWN = "drawn";
const std::string REFUSED = "refused";
const std::string SHORT_PREPARING = "short preparing";
const std::string SHORT_WRITING = "short writing";

class test_work final : public scrtool::drawing_work {
  public:
    int open(const std::string& name, scrtool::input_file& input) override {
        return scrtool::open_input(name, input);
    }
    step_result prepare(scrtool::input_file& input) override {
        unsigned char bytes[64];
        std::int64_t got = platform::read_load(input.file, bytes, sizeof bytes);
        held_.assign(reinterpret_cast<const char*>(bytes),
                     static_cast<std::size_t>(got < 0 ? 0 : got));
        if (held_ == REFUSED) {
            scrtool::complain_about(input.name, "has nothing to draw");
            return {STATUS_FAILED, false};
        }
        if (held_ == SHORT_PREPARING) {
            scrtool::complain_about(input.name, "cannot hold its cells");
            return {STATUS_FAILED, true};
        }
        return {};
    }
    std::uint64_t pixels() const override { return 1; }
    void run() override { drawn_ = held_; }
    step_result write(const scrtool::input_file& input, scrtool::output_file& output) override {
        if (drawn_ == SHORT_WRITING) {
            scrtool::complain_about(input.name, "cannot hold its picture");
            return {STATUS_FAILED, true};
        }
        scrtool::byte_writer writer;
        if (writer.start(output)) {
            writer.put(drawn_.data(), drawn_.size());
            writer.flush();
        }
        return {writer.failed() ? STATUS_FAILED : STATUS_OK, false};
    }
    void release() override {
        held_.clear();
        drawn_.clear();
    }

  private:
    std::string held_;
    std::string drawn_;
};

// Each file run alone is listed, and said nothing of.
class test_kind final : public scrtool::drawing_kind {
  public:
    std::unique_ptr<scrtool::drawing_work> new_work() override {
        return std::make_unique<test_work>();
    }
    int run_alone(const std::string& input, const std::string&) override {
        alone.push_back(input);
        return STATUS_OK;
    }
    std::vector<std::string> alone;
};

struct memory_case {
    const char* what;
    std::vector<std::pair<std::string, std::string>> files;  // name, bytes
    std::vector<std::string> alone;                          // the files run alone
    std::vector<std::string> said;                           // of the files, in order
};

const memory_case MEMORY_CASES[] = {
    {"a name that says memory, refused for its cells",
     {{"a: no memory", REFUSED}, {"b", DRAWN}, {"c: out of memory", REFUSED}},
     {},
     {"a: no memory.scr: has nothing to draw", "c: out of memory.scr: has nothing to draw"}},
    {"short of memory when prepared",
     {{"a", DRAWN}, {"b", SHORT_PREPARING}, {"c", DRAWN}, {"d", DRAWN}},
     {"b", "c", "d"},
     {}},
    {"short of memory when written", {{"a", SHORT_WRITING}, {"b", DRAWN}}, {"a", "b"}, {}},
};

TEST(drawing_ahead, draws_again_alone_what_a_step_found_short_of_memory_and_nothing_else) {
    for (const memory_case& c : MEMORY_CASES) {
        SCOPED_TRACE(c.what);
        testing::temp_dir dir;
        std::vector<std::string> inputs;
        std::map<std::string, std::string> names;  // a path's file name
        for (const auto& [name, bytes] : c.files) {
            inputs.push_back((dir / (name + ".scr")).string());
            names[inputs.back()] = name;
            testing::write_file(inputs.back(), bytes);
        }
        scrtool::worker_pool pool(2);
        ASSERT_GT(pool.size(), 0u);
        test_kind kind;
        ::testing::internal::CaptureStderr();
        int status = 0;
        {
            scrtool::drawing_ahead run(kind, pool);
            status = scrtool::run_each_beside(
                inputs, "", [](const std::string& input) { return input + ".out"; }, run);
        }
        const std::string err = ::testing::internal::GetCapturedStderr();

        std::vector<std::string> alone;
        for (const std::string& input : kind.alone) alone.push_back(names[input]);
        EXPECT_EQ(alone, c.alone);
        std::string said;
        for (const std::string& line : c.said) {
            said += "scrtool: " + (dir / "").string() + line + "\n";
        }
        EXPECT_EQ(err, said);
        EXPECT_EQ(status, c.said.empty() ? STATUS_OK : STATUS_FAILED);
        // A file drawn beside others is written; one run alone is the
        // kind's to write.
        for (const auto& [name, bytes] : c.files) {
            const std::string output = (dir / (name + ".scr.out")).string();
            const bool alone_run = std::find(c.alone.begin(), c.alone.end(), name) != c.alone.end();
            EXPECT_EQ(std::filesystem::exists(output), bytes == DRAWN && !alone_run) << name;
        }
    }
}

}  // namespace
}  // namespace txtcel
