// scrtool's replacement of an output under a failure of each call it makes
// on real files: each failing call gives one message, the target keeps its
// bytes and no temporary file is left. The one exception is a target
// rewritten in place, whose copy may fail after its first write: then the
// finished temporary file is kept, and the message names it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "platform/posix_calls.h"
#include "screen_bytes.h"
#include "scrtool/scrtool.h"
#include "temp_dir.h"

namespace txtcel {
namespace {

namespace fs = std::filesystem;
using testing::read_file;
using testing::write_file;

// The kinds of call that can be made to fail, each with the errno it fails
// with.
enum class call {
    open,
    read,
    write,
    ftruncate,
    lstat,
    readlink,
    stat,
    access,
    mkostemp,
    chown,
    chmod,
    rename,
    unlink,
    listxattr
};

const struct {
    const char* name;
    call kind;
    int error;
} CALLS[] = {
    {"open", call::open, EACCES},
    {"read", call::read, EIO},
    {"write", call::write, ENOSPC},
    {"ftruncate", call::ftruncate, EIO},
    {"lstat", call::lstat, EIO},
    {"readlink", call::readlink, EIO},
    {"stat", call::stat, EIO},
    {"access", call::access, EACCES},
    {"mkostemp", call::mkostemp, ENOSPC},
    {"chown", call::chown, EIO},
    {"chmod", call::chmod, EIO},
    {"rename", call::rename, EXDEV},
    {"unlink", call::unlink, EIO},
    {"listxattr", call::listxattr, EIO},
};

// What the calls saw, and which one is to fail.
struct fault_state {
    std::map<call, int> made;
    call failing = call::open;
    int failing_at = 0;  // 0: none
    int error = 0;
    std::string standard_error;
    // A directory where mkostemp is refused, as where the user may not write.
    std::string refused_directory;
};

fault_state state;

// Counts the call and says whether it is the one to fail, with its errno
// set.
bool fails(call kind) {
    int number = ++state.made[kind];
    if (kind != state.failing || number != state.failing_at) return false;
    errno = state.error;
    return true;
}

const platform::posix_calls& host() { return platform::host_calls(); }

platform::posix_calls faulty_calls() {
    platform::posix_calls calls = host();
    calls.open = [](const char* name, int flags, mode_t mode) {
        return fails(call::open) ? -1 : host().open(name, flags, mode);
    };
    calls.read = [](int descriptor, void* buffer, size_t size) -> ssize_t {
        return fails(call::read) ? -1 : host().read(descriptor, buffer, size);
    };
    // Messages are collected, never failed.
    calls.write = [](int descriptor, const void* bytes, size_t size) -> ssize_t {
        if (descriptor == STDERR_FILENO) {
            state.standard_error.append(static_cast<const char*>(bytes), size);
            return static_cast<ssize_t>(size);
        }
        return fails(call::write) ? -1 : host().write(descriptor, bytes, size);
    };
    calls.ftruncate = [](int descriptor, off_t length) {
        return fails(call::ftruncate) ? -1 : host().ftruncate(descriptor, length);
    };
    calls.lstat = [](const char* name, struct stat* status) {
        return fails(call::lstat) ? -1 : host().lstat(name, status);
    };
    calls.readlink = [](const char* name, char* buffer, size_t size) -> ssize_t {
        return fails(call::readlink) ? -1 : host().readlink(name, buffer, size);
    };
    calls.stat = [](const char* name, struct stat* status) {
        return fails(call::stat) ? -1 : host().stat(name, status);
    };
    calls.access = [](const char* name, int mode) {
        return fails(call::access) ? -1 : host().access(name, mode);
    };
    calls.mkostemp = [](char* pattern, int flags) {
        const std::string& refused = state.refused_directory;
        if (!refused.empty() && std::string(pattern).rfind(refused + "/.", 0) == 0) {
            errno = EACCES;
            return -1;
        }
        return fails(call::mkostemp) ? -1 : host().mkostemp(pattern, flags);
    };
    calls.chown = [](const char* name, uid_t owner, gid_t group) {
        return fails(call::chown) ? -1 : host().chown(name, owner, group);
    };
    calls.chmod = [](const char* name, mode_t mode) {
        return fails(call::chmod) ? -1 : host().chmod(name, mode);
    };
    calls.rename = [](const char* from, const char* to) {
        return fails(call::rename) ? -1 : host().rename(from, to);
    };
    calls.unlink = [](const char* name) { return fails(call::unlink) ? -1 : host().unlink(name); };
    calls.listxattr = [](const char* name, char* list, size_t size) -> ssize_t {
        return fails(call::listxattr) ? -1 : host().listxattr(name, list, size);
    };
    return calls;
}

struct replacement_case {
    const char* name;
    std::vector<std::string> arguments;  // names relative to the directory
    const char* target;
    bool in_place;  // the target has another link, so it is copied in place
};

void PrintTo(const replacement_case& c, std::ostream* os) { *os << c.name; }

const std::string CELLS =
    "A\x1e"
    "B\x1e";

// The directory every case starts from: a text, a screen image, one with a
// record, an old output behind a symbolic link, and a screen image with a
// second hard link.
void make_files(const fs::path& dir) {
    write_file(dir / "in.txt", "Hi\n");
    write_file(dir / "in.scr", CELLS);
    write_file(dir / "OUT.SCR", "old");
    fs::create_symlink("OUT.SCR", dir / "link.scr");
    write_file(dir / "h1.scr", CELLS);
    fs::create_hard_link(dir / "h1.scr", dir / "h2.scr");
}

const replacement_case CASES[] = {
    {"make_through_a_link", {"make", "-o", "link.scr", "in.txt"}, "OUT.SCR", false},
    {"make_a_new_file", {"make", "-o", "NEW.SCR", "in.txt"}, "NEW.SCR", false},
    {"xbin", {"xbin", "-o", "OUT.SCR", "in.scr"}, "OUT.SCR", false},
    {"sauce_add_in_place", {"sauce", "add", "--title", "T", "in.scr"}, "in.scr", false},
    {"sauce_add_to_a_hard_link", {"sauce", "add", "--title", "T", "h1.scr"}, "h1.scr", true},
    {"sauce_strip_to_a_hard_link", {"sauce", "strip", "h2.scr"}, "h2.scr", true},
};

class replacement_fault : public ::testing::TestWithParam<replacement_case> {
  protected:
    void TearDown() override { platform::active_calls() = platform::host_calls(); }

    // What the directory held just before the run under test.
    std::vector<std::string> names_before;
    std::string target_before;  // empty: no target

    // Runs the case in a fresh directory with the `failing_at`-th call of
    // `kind` failing (0: none), and returns the status.
    int run(testing::temp_dir& dir, call kind, int failing_at, int error) {
        make_files(dir.path());
        const replacement_case& c = GetParam();
        if (c.arguments[1] == "strip") {  // it needs a record to take away
            std::string target = (dir / c.target).string();
            const char* add[] = {"scrtool", "sauce", "add", target.c_str()};
            EXPECT_EQ(scrtool::run_scrtool(4, add), 0);
        }
        names_before = testing::sorted_names(dir.path());
        target_before = fs::exists(dir / c.target) ? read_file(dir / c.target) : "";
        std::vector<std::string> words = {"scrtool"};
        for (const std::string& a : c.arguments) {
            bool is_name = a.find('.') != std::string::npos;
            words.push_back(is_name ? (dir / a).string() : a);
        }
        std::vector<const char*> argv;
        argv.reserve(words.size() + 1);
        for (const std::string& w : words) argv.push_back(w.c_str());
        state = fault_state{};
        state.failing = kind;
        state.failing_at = failing_at;
        state.error = error;
        platform::active_calls() = faulty_calls();
        int status = scrtool::run_scrtool(static_cast<int>(argv.size()), argv.data());
        platform::active_calls() = platform::host_calls();
        return status;
    }
};

TEST_P(replacement_fault, at_each_failing_call_leaves_the_target_as_it_was) {
    const replacement_case& c = GetParam();
    // A faultless run gives the bytes a whole run writes, and the number of
    // calls of each kind.
    testing::temp_dir clean;
    ASSERT_EQ(run(clean, call::open, 0, 0), 0) << state.standard_error;
    const std::map<call, int> made = state.made;
    const std::string written = read_file(clean / c.target);
    const std::vector<std::string> names_after = testing::sorted_names(clean.path());

    int kept_runs = 0;
    int failing_runs = 0;
    for (const auto& kind : CALLS) {
        auto count = made.find(kind.kind);
        for (int k = 1; count != made.end() && k <= count->second; ++k) {
            SCOPED_TRACE(std::string(kind.name) + " " + std::to_string(k) + " of " +
                         std::to_string(count->second));
            testing::temp_dir dir;
            int status = run(dir, kind.kind, k, kind.error);
            ++failing_runs;
            EXPECT_EQ(status, 1);
            const std::string& message = state.standard_error;
            EXPECT_EQ(message.rfind("scrtool: ", 0), 0u) << message;
            EXPECT_EQ(std::count(message.begin(), message.end(), '\n'), 1) << message;
            std::vector<std::string> names = testing::sorted_names(dir.path());
            if (message.find(" is kept as ") != std::string::npos ||
                message.find(" cannot be removed") != std::string::npos) {
                // The copy in place failed after the target was touched: the
                // finished file is kept beside it, the one name more.
                ++kept_runs;
                EXPECT_TRUE(c.in_place) << message;
                ASSERT_EQ(names.size(), names_after.size() + 1) << message;
                std::vector<std::string> extra;
                std::set_difference(names.begin(), names.end(), names_after.begin(),
                                    names_after.end(), std::back_inserter(extra));
                ASSERT_EQ(extra.size(), 1u);
                EXPECT_NE(message.find(extra[0]), std::string::npos) << message;
                EXPECT_EQ(read_file(dir / extra[0]), written);
                continue;
            }
            EXPECT_EQ(names, names_before) << message;
            if (!target_before.empty()) {
                EXPECT_EQ(read_file(dir / c.target), target_before) << message;
            }
        }
    }
    EXPECT_GT(failing_runs, 5);
    if (c.in_place) {
        EXPECT_GT(kept_runs, 0) << "no fault reached the copy in place";
    }
}

INSTANTIATE_TEST_SUITE_P(cases, replacement_fault, ::testing::ValuesIn(CASES),
                         [](const auto& info) { return std::string(info.param.name); });

// A file in a directory where no temporary file can be made is copied in
// place from one made in TMPDIR; when the copy fails after its first write,
// that file is kept, and the message names it where it is.
TEST(replacement_away_from_the_target, copies_from_tmpdir_and_names_a_kept_file_there) {
    testing::temp_dir dir;
    fs::create_directory(dir / "tmp");
    const std::string tmp = (dir / "tmp").string();
    const char* tmpdir_before = std::getenv("TMPDIR");
    const std::string saved = tmpdir_before != nullptr ? tmpdir_before : "";
    setenv("TMPDIR", tmp.c_str(), 1);
    write_file(dir / "in.txt", "Hi\n");
    const std::string target = (dir / "OUT.SCR").string();
    const std::string input = (dir / "in.txt").string();
    const char* argv[] = {"scrtool", "make", "-o", target.c_str(), input.c_str()};
    for (int failing_ftruncate : {0, 1}) {
        SCOPED_TRACE(failing_ftruncate);
        write_file(dir / "OUT.SCR", "old");
        state = fault_state{};
        state.refused_directory = dir.path().string();
        state.failing = call::ftruncate;  // the end of the copy, after its writes
        state.failing_at = failing_ftruncate;
        state.error = EIO;
        platform::active_calls() = faulty_calls();
        int status = scrtool::run_scrtool(5, argv);
        platform::active_calls() = platform::host_calls();
        EXPECT_EQ(testing::sorted_names(dir.path()),
                  (std::vector<std::string>{"OUT.SCR", "in.txt", "tmp"}));
        std::vector<std::string> kept = testing::sorted_names(dir / "tmp");
        if (failing_ftruncate == 0) {
            EXPECT_EQ(status, 0) << state.standard_error;
            EXPECT_EQ(state.standard_error, "");
            EXPECT_EQ(read_file(dir / "OUT.SCR"), testing::row("Hi", 7));
            EXPECT_TRUE(kept.empty());
            continue;
        }
        EXPECT_EQ(status, 1);
        ASSERT_EQ(kept.size(), 1u);
        std::string expected = "scrtool: " + target;
        expected += ": cannot write: Input/output error; it may be cut short, and the new file is ";
        expected += "kept as " + tmp + "/" + kept[0] + "\n";
        EXPECT_EQ(state.standard_error, expected);
        EXPECT_EQ(kept[0].rfind(".OUT.SCR.", 0), 0u);
        fs::remove(dir / "tmp" / kept[0]);
    }
    if (tmpdir_before != nullptr) {
        setenv("TMPDIR", saved.c_str(), 1);
    } else {
        unsetenv("TMPDIR");
    }
}

}  // namespace
}  // namespace txtcel
