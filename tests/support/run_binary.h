// Runs the built txtcel as a user would: in a directory, with arguments,
// capturing standard output, standard error and the exit status.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

namespace txtcel::testing {

struct run_result {
    int status = -1;  // the exit status, or -1 when ended by a signal
    int signal = 0;
    std::string out;
    std::string err;
};

enum class stdout_kind { pipe, closed, broken_pipe };

namespace detail {
inline void drain(int descriptor, std::string& into) {
    char chunk[4096];
    ssize_t got;
    while ((got = read(descriptor, chunk, sizeof chunk)) > 0) into.append(chunk, got);
}
}  // namespace detail

inline run_result run_binary(const std::string& binary, const std::filesystem::path& directory,
                             const std::vector<std::string>& arguments,
                             stdout_kind out_kind = stdout_kind::pipe) {
    int out_pipe[2];
    int err_pipe[2];
    if (pipe(out_pipe) != 0 || pipe(err_pipe) != 0) return {};
    if (out_kind == stdout_kind::broken_pipe) close(out_pipe[0]);
    pid_t child = fork();
    if (child == 0) {
        if (chdir(directory.c_str()) != 0) _exit(127);
        if (out_kind == stdout_kind::closed) {
            close(STDOUT_FILENO);
        } else {
            dup2(out_pipe[1], STDOUT_FILENO);
        }
        dup2(err_pipe[1], STDERR_FILENO);
        close(out_pipe[1]);
        close(err_pipe[1]);
        if (out_kind != stdout_kind::broken_pipe) close(out_pipe[0]);
        close(err_pipe[0]);
        signal(SIGPIPE, SIG_DFL);  // as a shell would start it
        std::vector<char*> argv;
        argv.push_back(const_cast<char*>(binary.c_str()));
        for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(binary.c_str(), argv.data());
        _exit(127);
    }
    close(out_pipe[1]);
    close(err_pipe[1]);
    run_result result;
    if (out_kind != stdout_kind::broken_pipe) {
        detail::drain(out_pipe[0], result.out);
        close(out_pipe[0]);
    }
    detail::drain(err_pipe[0], result.err);
    close(err_pipe[0]);
    int status = 0;
    waitpid(child, &status, 0);
    if (WIFEXITED(status)) result.status = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
    return result;
}

}  // namespace txtcel::testing
