// A test that runs the built scrtool as a user would, in a temporary
// directory of its own. A run that scrtool ends by a signal fails the test.
// The test target defines SCRTOOL_BINARY, the program's path.
#pragma once

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <string>
#include <vector>

#include "run_binary.h"
#include "temp_dir.h"

namespace txtcel::testing {

class scrtool_test : public ::testing::Test {
  protected:
    temp_dir dir;

    // A pipe scrtool closes early fails the test's write, not the test.
    void SetUp() override { signal(SIGPIPE, SIG_IGN); }

    run_result run(const std::vector<std::string>& arguments,
                   rlim_t address_space = RLIM_INFINITY) {
        return check(
            run_binary(SCRTOOL_BINARY, dir.path(), arguments, stdout_kind::pipe, address_space));
    }
    // With `input` on standard input, a pipe.
    run_result run(const std::vector<std::string>& arguments, const std::string& input) {
        return check(run_binary(SCRTOOL_BINARY, dir.path(), arguments, stdout_kind::pipe,
                                RLIM_INFINITY, &input));
    }

    // The names in the directory, sorted: a failed run leaves no temporary
    // file behind.
    std::vector<std::string> files() { return sorted_names(dir.path()); }

  private:
    static run_result check(run_result r) {
        EXPECT_EQ(r.signal, 0) << "scrtool must not die by a signal";
        return r;
    }
};

}  // namespace txtcel::testing
