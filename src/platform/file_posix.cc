#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/name_parts.h"
#include "platform/posix_calls.h"
#include "platform/scrtool_file.h"

namespace txtcel::platform {
namespace {

int host_open(const char* name, int flags, mode_t mode) { return ::open(name, flags, mode); }
int host_lstat(const char* name, struct stat* status) { return ::lstat(name, status); }
int host_stat(const char* name, struct stat* status) { return ::stat(name, status); }
int host_access(const char* name, int mode) {
    // The effective user decides, as it is the one that would write.
    return ::faccessat(AT_FDCWD, name, mode, AT_EACCESS);
}

const posix_calls HOST_CALLS = {host_open,  ::read,      ::pread,     ::write,    ::lseek,
                                ::fstat,    ::ftruncate, ::flock,     ::close,    host_lstat,
                                ::readlink, host_stat,   host_access, ::mkostemp, ::chown,
                                ::chmod,    ::rename,    ::unlink,    ::listxattr};

posix_calls active = HOST_CALLS;

int fd(const file& f) { return static_cast<int>(f.descriptor); }

// The errno of the last failure, kept for error_text() across the cleanup
// that follows a failure.
int last_error = 0;

bool failure() {
    last_error = errno;
    return false;
}

// Moves a descriptor below 3 above them; see open_file. Returns -1 when it
// cannot, with the descriptor closed.
int off_standard_descriptors(int descriptor) {
    if (descriptor < 0 || descriptor > STDERR_FILENO) return descriptor;
    int moved = fcntl(descriptor, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
    int error = errno;
    active.close(descriptor);
    errno = error;
    return moved;
}

// Fills in the handle from an open descriptor, or closes it and returns
// false.
bool adopt(int descriptor, file& opened, struct stat& status) {
    if (active.fstat(descriptor, &status) != 0) {
        failure();
        active.close(descriptor);
        return false;
    }
    opened.descriptor = descriptor;
    opened.device = static_cast<std::uint64_t>(status.st_dev);
    opened.serial = static_cast<std::uint64_t>(status.st_ino);
    return true;
}

// Opens `name` and fills in the handle, or returns false with nothing open.
bool open_file(const char* name, int flags, file& opened, struct stat& status) {
    int descriptor;
    do {
        descriptor = active.open(name, flags | O_CLOEXEC | O_NOCTTY, 0666);
    } while (descriptor < 0 && errno == EINTR);
    // A file must never take the place of standard input, output or error,
    // even where they are closed and cannot be kept taken (no /dev/null):
    // messages would then be written into it.
    descriptor = off_standard_descriptors(descriptor);
    if (descriptor < 0) return failure();
    return adopt(descriptor, opened, status);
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

// Empties a regular file, once it is locked: its size is looked at again,
// since another run may have written it while this one waited. An empty
// file is left alone, as ext4 starts writeback at the close of a file that
// was truncated and written, which for a new output is only a cost.
bool truncate_if_not_empty(file& opened) {
    struct stat status;
    if (active.fstat(fd(opened), &status) != 0) return failure();
    return status.st_size == 0 || active.ftruncate(fd(opened), 0) == 0 || failure();
}

}  // namespace

const posix_calls& host_calls() { return HOST_CALLS; }

posix_calls& active_calls() { return active; }

bool open_for_reading(const char* name, file& opened) {
    struct stat status;
    if (!open_file(name, O_RDONLY, opened, status)) return false;
    if (S_ISDIR(status.st_mode)) {
        close_file(opened);
        errno = EISDIR;
        return failure();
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
    if (same_file(opened, keep) || (S_ISREG(status.st_mode) && (!lock_exclusively(fd(opened)) ||
                                                                !truncate_if_not_empty(opened)))) {
        close_file(opened);
        return false;
    }
    return true;
}

std::int64_t read_load(file& from, unsigned char* buffer, std::size_t size) {
    ssize_t got;
    do {
        got = active.read(fd(from), buffer, size);
    } while (got < 0 && errno == EINTR);
    if (got < 0) {
        failure();
        return -1;
    }
    return static_cast<std::int64_t>(got);
}

bool write_all(file& to, const unsigned char* bytes, std::size_t size) {
    while (size > 0) {
        ssize_t put = active.write(fd(to), bytes, size);
        if (put < 0 && errno == EINTR) continue;
        if (put == 0) errno = ENOSPC;  // no progress: the device is full
        if (put <= 0) return failure();
        bytes += put;
        size -= static_cast<std::size_t>(put);
    }
    return true;
}

std::int64_t query_length(file& of) {
    off_t here = active.lseek(fd(of), 0, SEEK_CUR);
    if (here < 0) return LENGTH_UNKNOWN;
    off_t end = active.lseek(fd(of), 0, SEEK_END);
    if (end < 0) return LENGTH_UNKNOWN;
    if (active.lseek(fd(of), here, SEEK_SET) != here) return POSITION_LOST;
    return static_cast<std::int64_t>(end);
}

bool close_file(file& f) {
    if (!is_open(f)) return true;
    // On Linux the descriptor is released even when close reports EINTR, so
    // it is never closed twice.
    int result = active.close(fd(f));
    f = file{};
    return result == 0 || failure();
}

void* allocate_aligned(std::size_t size, std::size_t alignment) {
    void* bytes = nullptr;
    return posix_memalign(&bytes, alignment, size) == 0 ? bytes : nullptr;
}

void release_aligned(void* bytes) { std::free(bytes); }

std::string_view message_line_end() { return "\n"; }

void write_standard_output(std::string_view text) {
    file out = standard_output();
    write_all(out, reinterpret_cast<const unsigned char*>(text.data()), text.size());
}

void write_standard_error(std::string_view text) {
    file error;
    error.descriptor = STDERR_FILENO;
    write_all(error, reinterpret_cast<const unsigned char*>(text.data()), text.size());
}

namespace {

file standard_file(int descriptor) {
    file f;
    struct stat status;
    f.descriptor = descriptor;
    if (active.fstat(descriptor, &status) == 0) {
        f.device = static_cast<std::uint64_t>(status.st_dev);
        f.serial = static_cast<std::uint64_t>(status.st_ino);
    }
    return f;
}

// The temporary file of the replacement under way, for the signal handler.
// Fixed buffers, as the handler may use nothing that allocates.
char pending_temporary[4096];
volatile sig_atomic_t temporary_pending = 0;
// While a finished temporary file is copied into its target, a signal keeps
// the file and prints this notice, as the target may be cut short.
char copy_notice[3 * 4096];
std::size_t copy_notice_size = 0;
volatile sig_atomic_t copy_pending = 0;

// The signals that end a run, after removing its temporary file.
constexpr int ENDING_SIGNALS[] = {SIGINT, SIGTERM, SIGHUP};

sigset_t ending_signals() {
    sigset_t set;
    sigemptyset(&set);
    for (int signal_number : ENDING_SIGNALS) sigaddset(&set, signal_number);
    return set;
}

// How deep the calling thread's holds go, and its mask before the first.
thread_local int hold_depth = 0;
thread_local sigset_t mask_before_hold;

void remove_temporary_and_end(int signal_number) {
    if (copy_pending != 0) {
        ssize_t ignored = write(STDERR_FILENO, copy_notice, copy_notice_size);
        (void)ignored;
    } else {
        remove_pending_temporary();
    }
    // Ended by the signal itself, so the caller sees the usual status.
    signal(signal_number, SIG_DFL);
    raise(signal_number);
}

// Registers the temporary file for the signal handler. Called with the
// ending signals held.
void set_pending_temporary(const std::string& name) {
    temporary_pending = 0;
    copy_pending = 0;
    if (name.empty() || name.size() >= sizeof pending_temporary) return;
    std::memcpy(pending_temporary, name.c_str(), name.size() + 1);
    temporary_pending = 1;
}

// Follows the symbolic links of `name` itself (not of its directories, which
// the rename does not touch). A missing name is left as it is, to be
// created. Returns false after too many links, or when a link cannot be
// looked at.
bool follow_links(std::string& name) {
    for (int hops = 0; hops < 40; ++hops) {
        struct stat status;
        if (active.lstat(name.c_str(), &status) != 0) return errno == ENOENT || failure();
        if (!S_ISLNK(status.st_mode)) return true;
        std::string link(static_cast<std::size_t>(status.st_size) + 1, '\0');
        ssize_t got = active.readlink(name.c_str(), link.data(), link.size());
        if (got < 0) return failure();
        link.resize(static_cast<std::size_t>(got));
        std::size_t slash = name.rfind('/');
        if ((!link.empty() && link.front() == '/') || slash == std::string::npos) {
            name = link;
        } else {
            name.resize(slash + 1);
            name += link;
        }
    }
    errno = ELOOP;
    return failure();
}

std::string directory_of(const std::string& name) {
    std::size_t slash = name.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : name.substr(0, slash);
}

// The longest name a directory entry holds on the usual file systems.
constexpr std::size_t NAME_LIMIT = 255;

// The pattern of the temporary file beside `target`: ".NAME.XXXXXX", with
// NAME cut short (at the start of a UTF-8 character) where the whole would
// not fit in a directory entry.
std::string temporary_pattern(const std::string& target) {
    std::string base = target.substr(target.rfind('/') + 1);
    const std::size_t room = NAME_LIMIT - std::strlen("..XXXXXX");
    if (base.size() > room) {
        std::size_t cut = room;
        while (cut > 0 && (static_cast<unsigned char>(base[cut]) & 0xC0) == 0x80) --cut;
        base.resize(cut);
    }
    return directory_of(target) + "/." + base + ".XXXXXX";
}

mode_t new_file_mode() {
    mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}

// Copies the finished temporary file into the target's own bytes, for a
// target that must stay the same file. Until the first write the target is
// untouched, and a failure removes the temporary file as any other does;
// after it the temporary file is kept (out.temporary_kept), as it may hold
// the only whole copy. Returns false when anything fails.
//
// Each change of what a signal would do (remove the temporary file, or
// keep it and say so) is made with the ending signals held, so that a
// signal never removes the only whole copy and its notice never names a
// file that is gone.
bool rewrite_in_place(replacement& out) {
    file from;
    file to;
    struct stat status;
    bool opened = open_file(out.temporary.c_str(), O_RDONLY, from, status) &&
                  open_file(out.target.c_str(), O_WRONLY, to, status) &&
                  (lock_exclusively(fd(to)) || failure());
    if (!opened) {
        close_file(from);
        close_file(to);
        abandon_replacement(out);
        return false;
    }
    {
        ending_signals_held held;
        std::size_t notice = std::min(out.interrupted_notice.size(), sizeof copy_notice);
        std::copy_n(out.interrupted_notice.data(), notice, copy_notice);
        copy_notice_size = notice;
        copy_pending = 1;
        temporary_pending = 0;
    }
    unsigned char buffer[64 * 1024];
    bool copied = true;
    bool touched = false;  // the target has been written to
    off_t length = 0;
    for (;;) {
        std::int64_t got = read_load(from, buffer, sizeof buffer);
        if (got <= 0) {
            copied = got == 0;
            break;
        }
        touched = true;
        if (!write_all(to, buffer, static_cast<std::size_t>(got))) {
            copied = false;
            break;
        }
        length += static_cast<off_t>(got);
    }
    touched = touched || (copied && length == 0);
    copied = copied && (active.ftruncate(fd(to), length) == 0 || failure());
    bool closed = close_file(to);
    copied = copied && closed;
    int error = last_error;
    close_file(from);
    last_error = error;
    if (!copied && !touched) {
        ending_signals_held held;
        abandon_replacement(out);
        copy_pending = 0;
        return false;
    }
    if (!copied) {
        // The notice stays armed until the failure has been reported.
        out.temporary_kept = true;
        return false;
    }
    out.target_written = true;
    ending_signals_held held;
    if (active.unlink(out.temporary.c_str()) != 0) {
        failure();
        out.temporary_kept = true;
        return false;
    }
    copy_pending = 0;
    out.temporary.clear();
    return true;
}

// Where a temporary file goes that cannot go beside its target.
std::string temporary_directory() {
    const char* directory = std::getenv("TMPDIR");
    return directory != nullptr && *directory != '\0' ? directory : "/tmp";
}

// Makes the temporary file from `pattern` and registers it for the signal
// handler, with the ending signals held from before it exists until it is
// registered. Returns its descriptor, or -1.
int make_temporary(std::string& pattern, replacement& out) {
    ending_signals_held held;
    int descriptor = active.mkostemp(pattern.data(), O_CLOEXEC);
    if (descriptor >= 0) {
        out.temporary = pattern;
        set_pending_temporary(out.temporary);
    }
    return descriptor;
}

// Whether the standard stream was closed when the process started; see
// prepare_process.
bool closed_at_start[3] = {false, false, false};

}  // namespace

file standard_input() { return standard_file(STDIN_FILENO); }

file standard_output() { return standard_file(STDOUT_FILENO); }

bool is_terminal(const file& f) { return isatty(fd(f)) == 1; }

bool is_regular_file(const file& f) {
    struct stat status;
    return active.fstat(fd(f), &status) == 0 && S_ISREG(status.st_mode);
}

std::int64_t read_at(file& from, std::uint64_t offset, unsigned char* buffer, std::size_t size) {
    std::size_t got = 0;
    while (got < size) {
        ssize_t part =
            active.pread(fd(from), buffer + got, size - got, static_cast<off_t>(offset + got));
        if (part < 0 && errno == EINTR) continue;
        if (part < 0) {
            failure();
            return -1;
        }
        if (part == 0) break;
        got += static_cast<std::size_t>(part);
    }
    return static_cast<std::int64_t>(got);
}

bool seek_to(file& f, std::uint64_t offset) {
    return active.lseek(fd(f), static_cast<off_t>(offset), SEEK_SET) ==
               static_cast<off_t>(offset) ||
           failure();
}

replacement_result begin_replacement(const char* name, const file_identity& keep,
                                     replacement& out) {
    out = replacement{};
    out.target = name;
    if (!follow_links(out.target)) return replacement_result::failed;
    struct stat status;
    bool exists = active.stat(out.target.c_str(), &status) == 0;
    if (!exists && errno != ENOENT) return failure(), replacement_result::failed;
    bool is_keep = exists && keep.known &&
                   static_cast<std::uint64_t>(status.st_dev) == keep.device &&
                   static_cast<std::uint64_t>(status.st_ino) == keep.serial;
    if (is_keep) return replacement_result::is_input;
    if (exists && !S_ISREG(status.st_mode)) {
        // A device or FIFO is written as it is; a directory fails to open.
        struct stat opened;
        if (!open_file(out.target.c_str(), O_WRONLY, out.output, opened)) {
            return replacement_result::failed;
        }
        if (keep.known && out.output.device == keep.device && out.output.serial == keep.serial) {
            close_file(out.output);
            return replacement_result::is_input;
        }
        return replacement_result::ok;
    }
    // A file the user may not write is not replaced, even where its
    // directory would let the rename through.
    if (exists && active.access(out.target.c_str(), W_OK) != 0) {
        return failure(), replacement_result::failed;
    }
    std::string pattern = temporary_pattern(out.target);
    int made = make_temporary(pattern, out);
    if (made < 0 && exists && (errno == EACCES || errno == EPERM)) {
        // A file the user may write in a directory it may not is rewritten
        // in place, from a temporary file where one can be made.
        pattern = temporary_pattern(temporary_directory() + "/" +
                                    out.target.substr(out.target.rfind('/') + 1));
        out.away_from_target = true;
        made = make_temporary(pattern, out);
    }
    int descriptor = off_standard_descriptors(made);
    struct stat opened;
    if (descriptor < 0 || !adopt(descriptor, out.output, opened)) {
        if (descriptor < 0) failure();
        abandon_replacement(out);
        return replacement_result::failed;
    }
    return replacement_result::ok;
}

bool commit_replacement(replacement& out) {
    if (out.temporary.empty()) return close_file(out.output);
    struct stat status;
    bool exists = active.stat(out.target.c_str(), &status) == 0;
    bool known = exists || errno == ENOENT || failure();
    // The output may have been closed by its writer already.
    bool done = close_file(out.output) && known;
    // A file with other names is rewritten in place, so that every name
    // sees the new bytes; so is one with extended attributes, which a new
    // file would not have (of an access control list, chmod would give the
    // new file's group the list's mask), one whose owner or group a new
    // file cannot be given, and one whose temporary file is elsewhere.
    bool in_place = out.away_from_target || (exists && status.st_nlink > 1);
    if (done && exists && !in_place) {
        ssize_t listed = active.listxattr(out.target.c_str(), nullptr, 0);
        in_place = listed > 0;
        done = listed >= 0 || errno == ENOTSUP || failure();
    }
    if (done && exists && !in_place &&
        active.chown(out.temporary.c_str(), status.st_uid, status.st_gid) != 0) {
        in_place = errno == EPERM || errno == EINVAL;
        done = in_place || failure();
    }
    if (done && in_place) return rewrite_in_place(out);
    // The target's permissions, or those a new file gets under the umask.
    mode_t mode = exists ? status.st_mode & 07777 : new_file_mode();
    done = done && (active.chmod(out.temporary.c_str(), mode) == 0 || failure());
    if (done) {
        ending_signals_held held;
        done = active.rename(out.temporary.c_str(), out.target.c_str()) == 0 || failure();
        if (done) temporary_pending = 0;
    }
    if (!done) {
        abandon_replacement(out);
        return false;
    }
    out.temporary.clear();
    out.target_written = true;
    return true;
}

void abandon_replacement(replacement& out) {
    int error = last_error;
    close_file(out.output);
    if (!out.temporary.empty()) {
        ending_signals_held held;
        active.unlink(out.temporary.c_str());
        temporary_pending = 0;
        out.temporary.clear();
    }
    last_error = error;
}

void forget_kept_temporary() {
    ending_signals_held held;
    copy_pending = 0;
}

// Neither changes errno, which a caller may be about to report.
void hold_ending_signals() {
    if (hold_depth++ > 0) return;
    int error = errno;
    sigset_t ending = ending_signals();
    pthread_sigmask(SIG_BLOCK, &ending, &mask_before_hold);
    errno = error;
}

void release_ending_signals() {
    if (--hold_depth > 0) return;
    int error = errno;
    pthread_sigmask(SIG_SETMASK, &mask_before_hold, nullptr);
    errno = error;
}

namespace {
// Whether SIGPIPE was ignored when the program started: a broken pipe is
// then a failed write like any other, as whoever started it asked.
bool pipe_signal_ignored = false;
}  // namespace

bool reader_gone() { return last_error == EPIPE && !pipe_signal_ignored; }

void end_for_reader_gone() {
    remove_pending_temporary();
    signal(SIGPIPE, SIG_DFL);
    sigset_t pipe_signal;
    sigemptyset(&pipe_signal);
    sigaddset(&pipe_signal, SIGPIPE);
    pthread_sigmask(SIG_UNBLOCK, &pipe_signal, nullptr);
    raise(SIGPIPE);
    std::_Exit(128 + SIGPIPE);  // not reached
}

bool names_own_descriptor(const char* name, int& descriptor) {
    static const struct {
        const char* name;
        int descriptor;
    } STANDARD_NAMES[] = {{"/dev/stdin", 0}, {"/dev/stdout", 1}, {"/dev/stderr", 2}};
    for (const auto& standard : STANDARD_NAMES) {
        if (std::strcmp(name, standard.name) == 0) {
            descriptor = standard.descriptor;
            return true;
        }
    }
    for (const char* directory : {"/dev/fd/", "/proc/self/fd/"}) {
        std::size_t length = std::strlen(directory);
        if (std::strncmp(name, directory, length) != 0) continue;
        const char* digits = name + length;
        long number = 0;
        const char* at = digits;
        for (; *at >= '0' && *at <= '9' && number <= 0x7FFFFFFF; ++at) {
            number = number * 10 + (*at - '0');
        }
        if (at == digits || *at != '\0' || number > 0x7FFFFFFF) break;
        descriptor = static_cast<int>(number);
        return true;
    }
    // Any other name of a standard stream's file is that stream: a name
    // such as /dev//stdout leads to it through /proc as /dev/stdout does,
    // and a file's own name reaches the file a stream was sent to. Only a
    // stream that can be written counts, so that an output that is the
    // file standard input reads (as /dev/null often is) is still written.
    // These looks are no part of writing the output, and a failed one only
    // means that the name is no stream's: they bypass the table of calls.
    struct stat status;
    if (::stat(name, &status) != 0) return false;
    for (int standard : {STDOUT_FILENO, STDERR_FILENO, STDIN_FILENO}) {
        struct stat stream;
        int flags = fcntl(standard, F_GETFL);
        if (closed_at_start[standard] || flags < 0 || (flags & O_ACCMODE) == O_RDONLY ||
            ::fstat(standard, &stream) != 0) {
            continue;
        }
        if (stream.st_dev == status.st_dev && stream.st_ino == status.st_ino) {
            descriptor = standard;
            return true;
        }
    }
    return false;
}

bool names_terminal(const char* name) {
    // Only a character device can be a terminal; nothing else is opened.
    // As above, the table of calls is bypassed.
    struct stat status;
    if (::stat(name, &status) != 0 || !S_ISCHR(status.st_mode)) return false;
    int descriptor = ::open(name, O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (descriptor < 0) return false;
    bool terminal = isatty(descriptor) == 1;
    ::close(descriptor);
    return terminal;
}

bool identify_name(const char* name, name_identity& identity) {
    identity = name_identity{};
    std::string target = name;
    if (!follow_links(target)) return false;
    struct stat status;
    if (active.stat(target.c_str(), &status) != 0) {
        if (errno != ENOENT) return failure();
        identity.missing_name = target.substr(last_part_start(target));
        if (identity.missing_name.empty() || active.stat(folder_of(target).c_str(), &status) != 0) {
            return failure();
        }
    }
    identity.device = static_cast<std::uint64_t>(status.st_dev);
    identity.serial = static_cast<std::uint64_t>(status.st_ino);
    return true;
}

bool duplicate_descriptor(int descriptor, file& opened) {
    opened = file{};
    if (!standard_stream_open(descriptor)) return false;
    int copy = fcntl(descriptor, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
    if (copy < 0) return failure();
    struct stat status;
    return adopt(copy, opened, status);
}

bool standard_stream_open(int descriptor) {
    if (descriptor < 0 || descriptor > STDERR_FILENO || !closed_at_start[descriptor]) return true;
    errno = EBADF;
    return failure();
}

bool create_spool(file& spool) {
    std::string pattern = temporary_directory() + "/scrtool-spool.XXXXXX";
    int descriptor = off_standard_descriptors(active.mkostemp(pattern.data(), O_CLOEXEC));
    if (descriptor < 0) return failure();
    active.unlink(pattern.c_str());  // the file lives as long as its descriptor
    struct stat status;
    return adopt(descriptor, spool, status);
}

void remove_pending_temporary() {
    if (temporary_pending != 0) unlink(pending_temporary);
    temporary_pending = 0;
}

std::string error_text() { return std::strerror(last_error); }

void prepare_scrtool_process() {
    struct sigaction pipe_action = {};
    pipe_signal_ignored =
        sigaction(SIGPIPE, nullptr, &pipe_action) == 0 && pipe_action.sa_handler == SIG_IGN;
    prepare_process();
    for (int signal_number : ENDING_SIGNALS) {
        // A signal the run was started ignoring (as under nohup, or in a
        // shell's background job) stays ignored.
        struct sigaction started = {};
        if (sigaction(signal_number, nullptr, &started) == 0 && started.sa_handler == SIG_IGN) {
            continue;
        }
        // One handler at a time: a second signal waits for the first to end
        // the run.
        struct sigaction action = {};
        action.sa_handler = remove_temporary_and_end;
        action.sa_mask = ending_signals();
        sigaction(signal_number, &action, nullptr);
    }
}

void prepare_process() {
    for (int descriptor = 0; descriptor <= STDERR_FILENO; ++descriptor) {
        if (fcntl(descriptor, F_GETFD) < 0 && errno == EBADF) {
            // open returns the lowest free descriptor, which is this one. It
            // is remembered as closed, so that it is not taken for a stream
            // that goes somewhere.
            closed_at_start[descriptor] = true;
            ::open("/dev/null", descriptor == STDIN_FILENO ? O_RDONLY : O_WRONLY);
        }
    }
    signal(SIGPIPE, SIG_IGN);
    // A write past the file size limit then fails with EFBIG, which the
    // conversion reports as a failed write, as it does a full disk.
    signal(SIGXFSZ, SIG_IGN);
}

}  // namespace txtcel::platform
