// Runs the built txtcel as a user would: in a directory, with arguments,
// capturing standard output, standard error and the exit status.
//
// When the environment variable TXTCEL_WRAPPER is set, its words are put in
// front of the command, so that every run of the binary can be made under a
// checker such as valgrind.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace txtcel::testing {

struct run_result {
    int status = -1;  // the exit status, or -1 when ended by a signal
    int signal = 0;
    std::string out;
    std::string err;
};

// Standard output as captured, closed, a pipe nobody reads, or a device
// that refuses every write.
enum class stdout_kind { pipe, closed, broken_pipe, full_device };

namespace detail {
// Reads both pipes to their ends at once, so that a child filling one of
// them (a checker reporting at length on standard error) cannot stall on it
// while the other is being read. A descriptor of -1 is skipped.
inline void drain(int out, std::string& out_text, int err, std::string& err_text) {
    pollfd open_ends[2] = {{out, POLLIN, 0}, {err, POLLIN, 0}};
    std::string* texts[2] = {&out_text, &err_text};
    while (open_ends[0].fd >= 0 || open_ends[1].fd >= 0) {
        if (poll(open_ends, 2, -1) < 0) {
            if (errno == EINTR) continue;
            return;
        }
        for (int i = 0; i < 2; ++i) {
            if (open_ends[i].fd < 0 || open_ends[i].revents == 0) continue;
            char chunk[4096];
            ssize_t got = read(open_ends[i].fd, chunk, sizeof chunk);
            if (got > 0) {
                texts[i]->append(chunk, static_cast<std::size_t>(got));
            } else if (got == 0 || errno != EINTR) {
                open_ends[i].fd = -1;  // poll skips negative descriptors
            }
        }
    }
}

// The words of TXTCEL_WRAPPER, split at blanks.
inline std::vector<std::string> wrapper_words() {
    std::vector<std::string> words;
    if (const char* wrapper = std::getenv("TXTCEL_WRAPPER")) {
        std::istringstream in(wrapper);
        for (std::string word; in >> word;) words.push_back(word);
    }
    return words;
}
}  // namespace detail

// The program under test: the one named by the environment variable
// TXTCEL_PROGRAM when it is set (so that one test binary can check another
// build of the program, such as the static release), else `built`.
inline std::string program_under_test(const std::string& built) {
    const char* chosen = std::getenv("TXTCEL_PROGRAM");
    return chosen != nullptr && *chosen != '\0' ? chosen : built;
}

// Runs `binary` in `directory`. With `address_space` set, the child's
// address space is limited to that many bytes, as `ulimit -v` does. With
// `standard_input` given, the child reads it from a pipe; otherwise its
// standard input is the test's own.
inline run_result run_binary(const std::string& binary, const std::filesystem::path& directory,
                             const std::vector<std::string>& arguments,
                             stdout_kind out_kind = stdout_kind::pipe,
                             rlim_t address_space = RLIM_INFINITY,
                             const std::string* standard_input = nullptr) {
    int out_pipe[2];
    int err_pipe[2];
    int in_pipe[2] = {-1, -1};
    // Close-on-exec, so that a child started at the same time by another
    // thread does not hold these ends open.
    if (pipe2(out_pipe, O_CLOEXEC) != 0 || pipe2(err_pipe, O_CLOEXEC) != 0) return {};
    if (standard_input != nullptr && pipe2(in_pipe, O_CLOEXEC) != 0) return {};
    if (out_kind == stdout_kind::broken_pipe) close(out_pipe[0]);
    std::vector<std::string> command = detail::wrapper_words();
    command.push_back(binary);
    command.insert(command.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    argv.reserve(command.size() + 1);
    for (std::string& word : command) argv.push_back(word.data());
    argv.push_back(nullptr);
    pid_t child = fork();
    if (child == 0) {
        if (chdir(directory.c_str()) != 0) _exit(127);
        if (out_kind == stdout_kind::closed) {
            close(STDOUT_FILENO);
        } else if (out_kind == stdout_kind::full_device) {
            int full = open("/dev/full", O_WRONLY);
            if (full < 0 || dup2(full, STDOUT_FILENO) < 0) _exit(127);
            close(full);
        } else {
            dup2(out_pipe[1], STDOUT_FILENO);
        }
        dup2(err_pipe[1], STDERR_FILENO);
        if (standard_input != nullptr) {
            dup2(in_pipe[0], STDIN_FILENO);
            close(in_pipe[0]);
            close(in_pipe[1]);
        }
        close(out_pipe[1]);
        close(err_pipe[1]);
        if (out_kind != stdout_kind::broken_pipe) close(out_pipe[0]);
        close(err_pipe[0]);
        signal(SIGPIPE, SIG_DFL);  // as a shell would start it
        signal(SIGXFSZ, SIG_DFL);
        if (address_space != RLIM_INFINITY) {
            rlimit limit = {address_space, address_space};
            if (setrlimit(RLIMIT_AS, &limit) != 0) _exit(127);
        }
        execvp(argv[0], argv.data());
        _exit(127);
    }
    close(out_pipe[1]);
    close(err_pipe[1]);
    std::thread feeder;
    if (standard_input != nullptr) {
        close(in_pipe[0]);
        // A thread of its own, so that a child that writes before it has
        // read everything does not stall on a full pipe.
        feeder = std::thread([fd = in_pipe[1], standard_input] {
            const char* at = standard_input->data();
            std::size_t left = standard_input->size();
            while (left > 0) {
                ssize_t put = write(fd, at, left);
                if (put < 0 && errno == EINTR) continue;
                if (put <= 0) break;  // the child stopped reading
                at += put;
                left -= static_cast<std::size_t>(put);
            }
            close(fd);
        });
    }
    run_result result;
    int out = out_kind == stdout_kind::broken_pipe ? -1 : out_pipe[0];
    detail::drain(out, result.out, err_pipe[0], result.err);
    if (out >= 0) close(out);
    close(err_pipe[0]);
    if (feeder.joinable()) feeder.join();
    int status = 0;
    waitpid(child, &status, 0);
    if (WIFEXITED(status)) result.status = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
    return result;
}

}  // namespace txtcel::testing
