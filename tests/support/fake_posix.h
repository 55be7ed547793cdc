// A stand-in for the POSIX calls under the file layer. It serves one input
// file from memory, collects one output file and standard output in memory,
// and fails, interrupts or shortens any call when told to. Other names and
// descriptors go to the host.
#pragma once

#include <sys/stat.h>

#include <cstddef>
#include <limits>
#include <string>
#include <vector>

#include "platform/posix_calls.h"

namespace txtcel::testing {

constexpr int FAKE_INPUT = 1000;
constexpr int FAKE_OUTPUT = 1001;

struct fake_files {
    // The input: opening `input_name` gives FAKE_INPUT, which reads `input`.
    std::string input_name = "in.txt";
    std::string input;
    std::size_t input_position = 0;
    bool input_seekable = true;

    // The output: opening `output_name` gives FAKE_OUTPUT, which collects
    // what is written to it in `output`.
    std::string output_name = "IN.SCR";
    std::string output;
    bool output_is_input = false;  // the output name reaches the input file

    std::string standard_output;                // what was written to descriptor 1
    std::string standard_output_at_first_read;  // of the input, just before it

    // Faults, by call number counted from 1 for each kind of call; 0 never.
    int interrupt_open = 0;          // of the input or the output: interrupted, opens nothing
    bool fail_fstat_input = false;   // fails with EIO
    bool fail_fstat_output = false;  // fails with EIO
    int fail_read = 0;               // fails with EIO
    int interrupt_read = 0;          // is interrupted before it reads anything
    std::size_t read_limit = std::numeric_limits<std::size_t>::max();
    int fail_write = 0;       // to the output: fails with ENOSPC
    int interrupt_write = 0;  // to the output: interrupted before writing
    int zero_write = 0;       // to the output: accepts nothing
    int short_write = 0;      // to the output: takes only its first byte
    std::size_t write_limit = std::numeric_limits<std::size_t>::max();
    // The room left on the output's disk: a write takes what still fits, and
    // one that finds no room fails with ENOSPC.
    std::size_t output_room = std::numeric_limits<std::size_t>::max();
    int fail_seek = 0;  // any lseek of the input
    bool fail_open_output = false;
    bool fail_truncate = false;
    int lock_error = 0;  // the errno of a failing lock of the output; 0 locks
    bool fail_close_input = false;
    bool fail_close_output = false;

    // What happened.
    int opens = 0;  // of the input or the output
    int reads = 0;
    int writes = 0;  // to the output
    int seeks = 0;
    bool read_failed = false;
    bool write_failed = false;     // failed or accepted nothing
    int reads_after_failure = 0;   // of the input, after one of its reads failed
    int writes_after_failure = 0;  // to the output, after write_failed
    bool input_open = false;
    bool output_open = false;
    bool output_truncated = false;
    bool output_locked = false;  // from its lock until its close
    bool locked_when_truncated = false;
    std::vector<int> closed;  // descriptors, in the order they were closed
};

// Puts the fake in place of the host's calls for its lifetime. Only one may
// exist at a time.
class fake_posix {
  public:
    fake_posix();
    ~fake_posix();
    fake_posix(const fake_posix&) = delete;
    fake_posix& operator=(const fake_posix&) = delete;

    fake_files files;
};

}  // namespace txtcel::testing
