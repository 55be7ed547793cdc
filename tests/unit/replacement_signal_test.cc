// scrtool's replacement of an output under a signal that comes at the worst
// moment: a call of the fault table raises it from inside itself, just
// after doing its work, and the run dies by it in a child process. Whatever
// the moment, no temporary file is left unless it may be the only whole
// copy, and then the notice names it; a notice never names a file that is
// gone.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "platform/posix_calls.h"
#include "platform/scrtool_file.h"
#include "scrtool/scrtool.h"
#include "temp_dir.h"

namespace txtcel {
namespace {

namespace fs = std::filesystem;
using testing::read_file;
using testing::sorted_names;
using testing::write_file;

enum class call { mkostemp, ftruncate, rename, unlink };

// Which call raises which signal, once.
struct raise_state {
    call raising = call::mkostemp;
    int signal_number = 0;
    bool raised = false;
};

raise_state state;

const platform::posix_calls& host() { return platform::host_calls(); }

void after(call kind) {
    if (kind != state.raising || state.raised) return;
    state.raised = true;
    raise(state.signal_number);
}

platform::posix_calls raising_calls() {
    platform::posix_calls calls = host();
    calls.mkostemp = [](char* pattern, int flags) {
        int descriptor = host().mkostemp(pattern, flags);
        after(call::mkostemp);
        return descriptor;
    };
    calls.ftruncate = [](int descriptor, off_t length) {
        int result = host().ftruncate(descriptor, length);
        after(call::ftruncate);
        return result;
    };
    calls.rename = [](const char* from, const char* to) {
        int result = host().rename(from, to);
        after(call::rename);
        return result;
    };
    calls.unlink = [](const char* name) {
        int result = host().unlink(name);
        after(call::unlink);
        return result;
    };
    return calls;
}

const std::string CELLS =
    "A\x1e"
    "B\x1e";

struct signal_case {
    const char* name;
    const char* command;  // its words, the names relative to the directory
    const char* target;
    const char* error;  // what standard error must match
    call raising;       // raises the signal the first time it is made
    int signal_number;
    bool written;  // the target holds the new bytes
    bool kept;     // the finished temporary file is kept, and named
};

void PrintTo(const signal_case& c, std::ostream* os) { *os << c.name; }

// h1.scr has a second link, so sauce add copies the new bytes into it: the
// ftruncate ends the copy, and the unlink removes the finished file.
const signal_case CASES[] = {
    {"just_after_the_temporary_file_is_made", "make -o OUT.SCR in.txt", "OUT.SCR", "^$",
     call::mkostemp, SIGINT, false, false},
    {"just_after_the_rename", "make -o OUT.SCR in.txt", "OUT.SCR", "^$", call::rename, SIGTERM,
     true, false},
    {"during_the_copy_in_place", "sauce add --title T h1.scr", "h1.scr",
     "^scrtool: [^\n]*h1\\.scr: interrupted while it was rewritten in place; the new file is "
     "kept as [^\n]*\\.h1\\.scr\\.[^\n]*\n$",
     call::ftruncate, SIGHUP, true, true},
    {"just_after_the_copy_is_removed", "sauce add --title T h1.scr", "h1.scr", "^$", call::unlink,
     SIGTERM, true, false},
};

class replacement_signal : public ::testing::TestWithParam<signal_case> {};

// Runs scrtool as its main() does, with the fault table in place.
void run_scrtool(const std::vector<std::string>& words) {
    std::vector<const char*> argv;
    argv.reserve(words.size());
    for (const std::string& w : words) argv.push_back(w.c_str());
    platform::prepare_scrtool_process();
    platform::active_calls() = raising_calls();
    scrtool::run_scrtool(static_cast<int>(argv.size()), argv.data());
    platform::active_calls() = host();
}

TEST_P(replacement_signal, leaves_no_temporary_file_but_one_it_names) {
    const signal_case& c = GetParam();
    testing::temp_dir dir;
    write_file(dir / "in.txt", "Hi\n");
    write_file(dir / "OUT.SCR", "old");
    write_file(dir / "h1.scr", CELLS);
    fs::create_hard_link(dir / "h1.scr", dir / "h2.scr");
    const std::vector<std::string> names_before = sorted_names(dir.path());
    const std::string target_before = read_file(dir / c.target);
    std::vector<std::string> words = {"scrtool"};
    std::istringstream command(c.command);
    for (std::string a; command >> a;) {
        words.push_back(a.find('.') != std::string::npos ? (dir / a).string() : a);
    }
    state = raise_state{c.raising, c.signal_number, false};
    EXPECT_EXIT(run_scrtool(words), ::testing::KilledBySignal(c.signal_number), c.error);

    std::vector<std::string> names = sorted_names(dir.path());
    if (c.kept) {
        ASSERT_EQ(names.size(), names_before.size() + 1);
        for (const std::string& name : names) {
            if (name.rfind(".h1.scr.", 0) == 0) {
                EXPECT_EQ(read_file(dir / name), read_file(dir / c.target));
            }
        }
    } else {
        EXPECT_EQ(names, names_before);
    }
    std::string target = read_file(dir / c.target);
    if (c.written) {
        EXPECT_NE(target, target_before);
    } else {
        EXPECT_EQ(target, target_before);
    }
    EXPECT_EQ(read_file(dir / "h2.scr"), read_file(dir / "h1.scr")) << "the links stay one file";
}

INSTANTIATE_TEST_SUITE_P(cases, replacement_signal, ::testing::ValuesIn(CASES),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace txtcel
