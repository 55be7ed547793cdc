// Holds each read of one file until the test has let it through, so that a
// test can change the file between two reads of another process, at a point
// it knows exactly. Built on fanotify permission events, which need
// CAP_SYS_ADMIN: `available()` says whether the gate could be set up.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <sys/fanotify.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>

namespace txtcel::testing {

class read_gate {
  public:
    // Before the read numbered `at` (from 1) is let through, `act` is called
    // with the reading process. `act` must not read the file itself: its own
    // read would wait on the gate that is running it.
    read_gate(const std::filesystem::path& file, int at, std::function<void(pid_t)> act)
        : at_(at), act_(std::move(act)) {
        group_ = fanotify_init(FAN_CLASS_CONTENT | FAN_CLOEXEC, O_RDONLY | O_LARGEFILE);
        if (group_ < 0) return;
        if (fanotify_mark(group_, FAN_MARK_ADD, FAN_ACCESS_PERM, AT_FDCWD, file.c_str()) != 0 ||
            pipe(stop_) != 0) {
            close(group_);
            group_ = -1;
            return;
        }
        thread_ = std::thread([this] { answer(); });
    }

    // Lets every read through from now on.
    ~read_gate() {
        if (group_ < 0) return;
        char stop = 0;
        ssize_t ignored = write(stop_[1], &stop, 1);
        (void)ignored;
        thread_.join();
        close(group_);  // a read still held now goes through
        close(stop_[0]);
        close(stop_[1]);
    }

    read_gate(const read_gate&) = delete;
    read_gate& operator=(const read_gate&) = delete;

    bool available() const { return group_ >= 0; }

    // The reads seen so far; read it after the reading process has ended.
    int reads() const { return reads_; }

  private:
    void answer() {
        for (;;) {
            pollfd ends[2] = {{group_, POLLIN, 0}, {stop_[0], POLLIN, 0}};
            if (poll(ends, 2, -1) < 0) {
                if (errno == EINTR) continue;
                return;
            }
            if (ends[1].revents != 0) return;
            alignas(fanotify_event_metadata) char events[4096];
            ssize_t size = read(group_, events, sizeof events);
            if (size <= 0) continue;
            auto* event = reinterpret_cast<fanotify_event_metadata*>(events);
            for (; FAN_EVENT_OK(event, size); event = FAN_EVENT_NEXT(event, size)) {
                if (++reads_ == at_) act_(event->pid);
                fanotify_response response = {event->fd, FAN_ALLOW};
                ssize_t ignored = write(group_, &response, sizeof response);
                (void)ignored;
                close(event->fd);
            }
        }
    }

    int at_;
    std::function<void(pid_t)> act_;
    int group_ = -1;
    int stop_[2] = {-1, -1};
    std::atomic<int> reads_ = 0;
    std::thread thread_;
};

// The file position of `process` on its open `file`, or -1 when it has no
// such file open.
inline std::int64_t file_position(pid_t process, const std::filesystem::path& file) {
    namespace fs = std::filesystem;
    const fs::path proc = fs::path("/proc") / std::to_string(process);
    std::error_code failed;
    const fs::path target = fs::canonical(file, failed);
    for (const auto& entry : fs::directory_iterator(proc / "fd", failed)) {
        if (fs::read_symlink(entry.path(), failed) != target) continue;
        std::ifstream info(proc / "fdinfo" / entry.path().filename());
        for (std::string field; info >> field;) {
            std::int64_t value;
            if (info >> value && field == "pos:") return value;
        }
    }
    return -1;
}

}  // namespace txtcel::testing
