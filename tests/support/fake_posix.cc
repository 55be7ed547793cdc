/*
 * Keeps one input and one output in memory and passes other files on to the host, so a test can
 * make chosen calls fail, stop short or be interrupted. The fake_posix constructor copies the
 * host's call table and replaces nine entries with the functions below, and the destructor puts
 * the host's table back. fake_open turns the two names into fixed descriptors, by which the other
 * functions tell their own traffic from the host's. They share the state behind active_files, so
 * they may be called only while a fake_posix exists.
 */
#include "fake_posix.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace txtcel::testing {
namespace {

fake_files* active_files = nullptr;

int fake_open(const char* name, int flags, mode_t mode) {
    fake_files& f = *active_files;
    bool ours = name == f.input_name || name == f.output_name;
    // Input and output share one count, and only these two names add to it, so opens passed to the
    // host don't shift the number.
    if (ours && ++f.opens == f.interrupt_open) {
        errno = EINTR;
        return -1;
    }
    // The access mode matters when input and output have the same name: the read-only open gets
    // the input, the other one the output.
    if (name == f.input_name && (flags & O_ACCMODE) == O_RDONLY) {
        f.input_open = true;
        f.input_position = 0;
        return FAKE_INPUT;
    }
    if (name == f.output_name) {
        if (f.fail_open_output) {
            errno = EACCES;
            return -1;
        }
        // The flags have no effect on the contents; those change through fake_write and
        // fake_ftruncate.
        f.output_open = true;
        return FAKE_OUTPUT;
    }
    return platform::host_calls().open(name, flags, mode);
}

ssize_t fake_read(int descriptor, void* buffer, size_t size) {
    fake_files& f = *active_files;
    if (descriptor != FAKE_INPUT) return platform::host_calls().read(descriptor, buffer, size);
    int call = ++f.reads;
    // Keeps what had been printed before any input was read, so a test can check that order.
    if (call == 1) f.standard_output_at_first_read = f.standard_output;
    // Comes before the fault below, so the failing read itself isn't counted, only those after it.
    if (f.read_failed) ++f.reads_after_failure;
    if (call == f.fail_read) {
        f.read_failed = true;
        errno = EIO;
        return -1;
    }
    if (call == f.interrupt_read) {
        errno = EINTR;
        return -1;
    }
    // With 2 bytes left, a read of 512 gets 2 and the next gets 0, which means end of file. A low
    // read_limit forces the caller to loop.
    size_t got = std::min({size, f.read_limit, f.input.size() - f.input_position});
    std::memcpy(buffer, f.input.data() + f.input_position, got);
    f.input_position += got;
    return static_cast<ssize_t>(got);
}

// Leaves input_position alone, as pread does, and takes no part in the read count or its faults.
ssize_t fake_pread(int descriptor, void* buffer, size_t size, off_t offset) {
    fake_files& f = *active_files;
    if (descriptor != FAKE_INPUT) {
        return platform::host_calls().pread(descriptor, buffer, size, offset);
    }
    std::size_t at = std::min(static_cast<std::size_t>(offset), f.input.size());
    size_t got = std::min(size, f.input.size() - at);
    std::memcpy(buffer, f.input.data() + at, got);
    return static_cast<ssize_t>(got);
}

ssize_t fake_write(int descriptor, const void* bytes, size_t size) {
    fake_files& f = *active_files;
    const char* text = static_cast<const char*>(bytes);
    // Captured in full and left out of the count, so messages don't move the write faults.
    if (descriptor == STDOUT_FILENO) {
        f.standard_output.append(text, size);
        return static_cast<ssize_t>(size);
    }
    if (descriptor != FAKE_OUTPUT) return platform::host_calls().write(descriptor, bytes, size);
    int call = ++f.writes;
    if (f.write_failed) ++f.writes_after_failure;
    if (call == f.fail_write || f.output_room == 0) {
        f.write_failed = true;
        errno = ENOSPC;
        return -1;
    }
    // An interruption doesn't set write_failed, so the retry isn't a write after failure; it is
    // simply the next call number.
    if (call == f.interrupt_write) {
        errno = EINTR;
        return -1;
    }
    if (call == f.zero_write) {
        f.write_failed = true;
        return 0;
    }
    // The smallest limit wins, and the short write takes a single byte. With room for 100, a write
    // of 512 puts 100 and the next one fails with ENOSPC.
    size_t put = std::min({size, f.write_limit, f.output_room, call == f.short_write ? 1 : size});
    if (f.output_room != std::numeric_limits<std::size_t>::max()) f.output_room -= put;
    f.output.append(text, put);
    return static_cast<ssize_t>(put);
}

off_t fake_lseek(int descriptor, off_t offset, int whence) {
    fake_files& f = *active_files;
    if (descriptor != FAKE_INPUT) return platform::host_calls().lseek(descriptor, offset, whence);
    int call = ++f.seeks;
    if (!f.input_seekable || call == f.fail_seek) {
        // ESPIPE is what a pipe gives; EIO stands for a seek that fails on an input that can seek.
        errno = f.input_seekable ? EIO : ESPIPE;
        return -1;
    }
    off_t base = whence == SEEK_SET   ? 0
                 : whence == SEEK_CUR ? static_cast<off_t>(f.input_position)
                                      : static_cast<off_t>(f.input.size());
    f.input_position = static_cast<std::size_t>(base + offset);
    return base + offset;
}

int fake_fstat(int descriptor, struct stat* status) {
    fake_files& f = *active_files;
    if (descriptor != FAKE_INPUT && descriptor != FAKE_OUTPUT) {
        return platform::host_calls().fstat(descriptor, status);
    }
    if (descriptor == FAKE_INPUT ? f.fail_fstat_input : f.fail_fstat_output) {
        errno = EIO;
        return -1;
    }
    *status = {};
    status->st_mode = S_IFREG | 0644;
    status->st_dev = 1;
    // Equal device and inode numbers mean one file. With output_is_input both descriptors report
    // inode 1 and the input's size.
    bool input = descriptor == FAKE_INPUT || f.output_is_input;
    status->st_ino = input ? 1 : 2;
    status->st_size = static_cast<off_t>(input ? f.input.size() : f.output.size());
    return 0;
}

int fake_ftruncate(int descriptor, off_t length) {
    fake_files& f = *active_files;
    if (descriptor != FAKE_OUTPUT) return platform::host_calls().ftruncate(descriptor, length);
    if (f.fail_truncate) {
        errno = EPERM;
        return -1;
    }
    f.output_truncated = true;
    // Records the lock at this moment, so a test can tell whether it was taken before the contents
    // were cut.
    f.locked_when_truncated = f.output_locked;
    f.output.resize(static_cast<std::size_t>(length));
    return 0;
}

int fake_flock(int descriptor, int operation) {
    fake_files& f = *active_files;
    if (descriptor != FAKE_OUTPUT) return platform::host_calls().flock(descriptor, operation);
    if (f.lock_error != 0) {
        // lock_error holds the errno value itself, with 0 for a lock that succeeds.
        errno = f.lock_error;
        return -1;
    }
    f.output_locked = true;
    return 0;
}

int fake_close(int descriptor) {
    fake_files& f = *active_files;
    if (descriptor != FAKE_INPUT && descriptor != FAKE_OUTPUT) {
        return platform::host_calls().close(descriptor);
    }
    f.closed.push_back(descriptor);
    bool input = descriptor == FAKE_INPUT;
    (input ? f.input_open : f.output_open) = false;
    // Closing releases the lock. This and the open flag change before the fault is looked at, so a
    // close that fails still leaves the descriptor closed.
    if (!input) f.output_locked = false;
    if (input ? f.fail_close_input : f.fail_close_output) {
        errno = EIO;
        return -1;
    }
    return 0;
}

}  // namespace

fake_posix::fake_posix() {
    active_files = &files;
    // The calls that replace an output by name stay the host's.
    platform::posix_calls calls = platform::host_calls();
    calls.open = fake_open;
    calls.read = fake_read;
    calls.pread = fake_pread;
    calls.write = fake_write;
    calls.lseek = fake_lseek;
    calls.fstat = fake_fstat;
    calls.ftruncate = fake_ftruncate;
    calls.flock = fake_flock;
    calls.close = fake_close;
    platform::active_calls() = calls;
}

fake_posix::~fake_posix() {
    // The host's table goes back first, so no fake function is reachable once active_files is
    // null.
    platform::active_calls() = platform::host_calls();
    active_files = nullptr;
}

}  // namespace txtcel::testing
