#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "platform/file.h"
#include "platform/posix_calls.h"

namespace txtcel::platform {
namespace {

int host_open(const char* name, int flags, mode_t mode) { return ::open(name, flags, mode); }

const posix_calls HOST_CALLS = {host_open, ::read,      ::write, ::lseek,
                                ::fstat,   ::ftruncate, ::flock, ::close};

posix_calls active = HOST_CALLS;

// Opens `name` and fills in the handle, or returns false with nothing open.
bool open_file(const char* name, int flags, file& opened, struct stat& status) {
    int descriptor;
    do {
        descriptor = active.open(name, flags | O_CLOEXEC | O_NOCTTY, 0666);
    } while (descriptor < 0 && errno == EINTR);
    if (descriptor < 0) return false;
    // A file must never take the place of standard input, output or error,
    // even where they are closed and cannot be kept taken (no /dev/null):
    // messages would then be written into it.
    if (descriptor <= STDERR_FILENO) {
        int moved = fcntl(descriptor, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
        active.close(descriptor);
        if (moved < 0) return false;
        descriptor = moved;
    }
    if (active.fstat(descriptor, &status) != 0) {
        active.close(descriptor);
        return false;
    }
    opened.descriptor = descriptor;
    opened.device = static_cast<std::uint64_t>(status.st_dev);
    opened.serial = static_cast<std::uint64_t>(status.st_ino);
    return true;
}

bool same_file(const file& a, const file& b) {
    return a.descriptor >= 0 && b.descriptor >= 0 && a.device == b.device && a.serial == b.serial;
}

// Waits for an exclusive lock, so that two runs writing one file take turns
// instead of mixing their bytes. A file system that cannot lock (it says so
// in one of these ways) is written without one. The lock goes with the
// close.
bool lock_exclusively(int descriptor) {
    int result;
    do {
        result = active.flock(descriptor, LOCK_EX);
    } while (result != 0 && errno == EINTR);
    return result == 0 || errno == ENOLCK || errno == EOPNOTSUPP || errno == ENOSYS ||
           errno == EINVAL;
}

}  // namespace

const posix_calls& host_calls() { return HOST_CALLS; }

posix_calls& active_calls() { return active; }

bool open_for_reading(const char* name, file& opened) {
    struct stat status;
    if (!open_file(name, O_RDONLY, opened, status)) return false;
    if (S_ISDIR(status.st_mode)) {
        close_file(opened);
        return false;
    }
    return true;
}

bool create_for_writing(const char* name, const file& keep, file& opened) {
    // The file is opened without truncation first, so that an output that
    // turns out to be the input itself is refused before anything is lost.
    // Only a regular file is locked and truncated: a device or FIFO is one
    // file for every process that writes it.
    struct stat status;
    if (!open_file(name, O_WRONLY | O_CREAT, opened, status)) return false;
    if (same_file(opened, keep) ||
        (S_ISREG(status.st_mode) &&
         (!lock_exclusively(opened.descriptor) || active.ftruncate(opened.descriptor, 0) != 0))) {
        close_file(opened);
        return false;
    }
    return true;
}

std::int64_t read_load(file& from, unsigned char* buffer, std::size_t size) {
    ssize_t got;
    do {
        got = active.read(from.descriptor, buffer, size);
    } while (got < 0 && errno == EINTR);
    return got < 0 ? -1 : static_cast<std::int64_t>(got);
}

bool write_all(file& to, const unsigned char* bytes, std::size_t size) {
    while (size > 0) {
        ssize_t put = active.write(to.descriptor, bytes, size);
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) return false;
        bytes += put;
        size -= static_cast<std::size_t>(put);
    }
    return true;
}

std::int64_t query_length(file& of) {
    off_t here = active.lseek(of.descriptor, 0, SEEK_CUR);
    if (here < 0) return LENGTH_UNKNOWN;
    off_t end = active.lseek(of.descriptor, 0, SEEK_END);
    if (end < 0) return LENGTH_UNKNOWN;
    if (active.lseek(of.descriptor, here, SEEK_SET) != here) return POSITION_LOST;
    return static_cast<std::int64_t>(end);
}

bool close_file(file& f) {
    if (f.descriptor < 0) return true;
    // On Linux the descriptor is released even when close reports EINTR, so
    // it is never closed twice.
    int result = active.close(f.descriptor);
    f = file{};
    return result == 0;
}

void* allocate_aligned(std::size_t size, std::size_t alignment) {
    void* bytes = nullptr;
    return posix_memalign(&bytes, alignment, size) == 0 ? bytes : nullptr;
}

void release_aligned(void* bytes) { std::free(bytes); }

std::string_view message_line_end() { return "\n"; }

void write_standard_output(std::string_view text) {
    file standard_output;
    standard_output.descriptor = STDOUT_FILENO;
    write_all(standard_output, reinterpret_cast<const unsigned char*>(text.data()), text.size());
}

void prepare_process() {
    for (int descriptor = 0; descriptor <= STDERR_FILENO; ++descriptor) {
        if (fcntl(descriptor, F_GETFD) < 0 && errno == EBADF) {
            // open returns the lowest free descriptor, which is this one.
            ::open("/dev/null", descriptor == STDIN_FILENO ? O_RDONLY : O_WRONLY);
        }
    }
    signal(SIGPIPE, SIG_IGN);
    // A write past the file size limit then fails with EFBIG, which the
    // conversion reports as a failed write, as it does a full disk.
    signal(SIGXFSZ, SIG_IGN);
}

}  // namespace txtcel::platform
