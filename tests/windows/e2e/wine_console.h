// Running Windows programs from Linux as a user runs them in a console: in
// wine's cmd, on a pseudo-terminal, where wine gives them a console of its
// own that the programs started from one cmd share.
#pragma once

#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "run_binary.h"

namespace txtcel::testing {

// The path Windows gives a Linux path under wine, whose drive Z: is the
// root.
inline std::string on_drive_z(const std::string& linux_path) {
    std::string path = "Z:" + std::filesystem::absolute(linux_path).string();
    std::replace(path.begin(), path.end(), '/', '\\');
    return path;
}

struct console_run {
    bool started = false;  // false when no pseudo-terminal could be had
    int status = -1;
    std::string screen;  // what the terminal got, its escape sequences and CRs taken out
    std::string raw;     // and as it came
};

// Runs `cmd /c COMMAND` under the wrapper's wine in `directory`, on a
// pseudo-terminal of its own.
inline console_run run_in_console(const std::filesystem::path& directory,
                                  const std::string& command) {
    std::vector<std::string> words = detail::wrapper_words();
    words.insert(words.end(), {"cmd", "/c", command});
    std::vector<char*> argv;
    argv.reserve(words.size() + 1);
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    console_run run;
    int terminal = -1;
    pid_t child = forkpty(&terminal, nullptr, nullptr, nullptr);
    if (child < 0) return run;
    if (child == 0) {
        if (chdir(directory.c_str()) != 0) _exit(127);
        execvp(argv[0], argv.data());
        _exit(127);
    }
    run.started = true;
    char chunk[4096];
    for (;;) {
        ssize_t got = read(terminal, chunk, sizeof chunk);
        if (got > 0) {
            run.raw.append(chunk, static_cast<std::size_t>(got));
        } else if (got == 0 || errno != EINTR) {
            break;  // EIO: the terminal's last user has gone
        }
    }
    close(terminal);
    int status = 0;
    waitpid(child, &status, 0);
    if (WIFEXITED(status)) run.status = WEXITSTATUS(status);
    for (std::size_t i = 0; i < run.raw.size(); ++i) {
        if (run.raw[i] == '\x1b' && i + 1 < run.raw.size() && run.raw[i + 1] == '[') {
            i += 2;
            while (i < run.raw.size() && !(run.raw[i] >= '@' && run.raw[i] <= '~')) ++i;
            continue;
        }
        if (run.raw[i] != '\r') run.screen += run.raw[i];
    }
    return run;
}

}  // namespace txtcel::testing
