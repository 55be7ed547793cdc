// FIFOs whose other end a test thread holds while the program opens its own.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

namespace txtcel::testing {

// Lets go of a test thread still waiting to open either end of `fifo`,
// because the program that was to open the other end never did: the thread's
// open returns, and it finds the FIFO at its end or without a reader. A
// thread that is done with the FIFO is not disturbed.
inline void release_fifo(const std::filesystem::path& fifo) {
    int read_end = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    int write_end = open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
    if (write_end >= 0) close(write_end);
    if (read_end >= 0) close(read_end);
}

}  // namespace txtcel::testing
