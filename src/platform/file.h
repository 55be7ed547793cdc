// The few file services the conversion needs, over the host's own calls.
// Nothing here prints: every function reports failure by its return value,
// and the caller chooses the words.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace txtcel::platform {

// An open file: a descriptor on POSIX, a handle (held as an integer) on
// Windows. `device` and `serial` tell whether two handles reach the same
// file.
struct file {
    std::intptr_t descriptor = -1;
    std::uint64_t device = 0;
    std::uint64_t serial = 0;
};

// --- Interface ---

// Opens an existing file for reading, bytes as they are. Returns false when
// it cannot be opened, or when it is a directory, which opens but cannot be
// read.
bool open_for_reading(const char* name, file& opened);

// Opens the file `name` for binary writing, creating it when it is missing
// and truncating it when it is a regular file. Returns false when it cannot
// be opened or truncated, and when it is the file `keep` itself: that file is
// left untouched.
bool create_for_writing(const char* name, const file& keep, file& opened);

// Reads up to `size` bytes. Returns the bytes read, 0 at end of file, or -1
// after a failed read. An interrupted read is tried again.
std::int64_t read_load(file& from, unsigned char* buffer, std::size_t size);

// Writes all `size` bytes, going on after a write that takes only part of
// them. Returns false after a failed write or one that makes no progress.
bool write_all(file& to, const unsigned char* bytes, std::size_t size);

// The file's length in bytes, found by seeking to its end and back to where
// it was. LENGTH_UNKNOWN when it cannot be found (as on pipes and FIFOs): the
// file reads on from where it was. POSITION_LOST when the seek back failed:
// the file can no longer be read in order.
constexpr std::int64_t LENGTH_UNKNOWN = -1;
constexpr std::int64_t POSITION_LOST = -2;
std::int64_t query_length(file& of);

// Releases the file, even when its close fails. Returns false when it fails.
// A file that is not open closes at once.
bool close_file(file& f);

inline bool is_open(const file& f) { return f.descriptor >= 0; }

// --- For scrtool ---

// Standard input and output as files (not to be closed by close_file's
// caller: closing them is harmless, as nothing else reads them). On
// Windows they are switched to binary mode.
file standard_input();
file standard_output();

// Whether the file is a terminal (a console on Windows).
bool is_terminal(const file& f);

// Whether the file is a regular disk file, whose size and position mean
// something; pipes, FIFOs, terminals and devices are not.
bool is_regular_file(const file& f);

// Reads up to `size` bytes at `offset` without using the file position.
// Returns the bytes read (fewer only at the end of the file), or -1 after a
// failed read. Only for regular files.
std::int64_t read_at(file& from, std::uint64_t offset, unsigned char* buffer, std::size_t size);

// Moves the file position to `offset`. Returns false when it cannot.
bool seek_to(file& f, std::uint64_t offset);

// An output written so that a failed run leaves no trace: a regular file
// (or a missing one) is written as a temporary file beside it, renamed over
// it only by commit_replacement; anything else (a device, a FIFO) is
// written directly. A symbolic link is followed, so the rename happens
// beside the file it names and the link stays a link.
//
// The replaced file stays what it was: one the user may not write is
// refused, and its owner, group and permissions go to the new file. A file
// with other hard links, or one whose owner or group cannot be given to the
// new file, is rewritten in place from the finished temporary file instead,
// so that it stays the same file.
struct replacement {
    file output;
    std::string target;     // the file replaced, its links followed
    std::string temporary;  // empty when written directly
    // Written to standard error when a signal ends the run while the
    // temporary file is copied in place: the file is then kept.
    std::string interrupted_notice;
    bool target_written = false;  // set by commit_replacement
    bool temporary_kept = false;  // by commit_replacement, with its name in `temporary`
};

enum class replacement_result { ok, is_input, failed };

// Opens `name` for writing as above. Refuses (is_input) an output that is
// the file `keep` itself; `failed` when it cannot be opened, with
// error_text() saying why. The temporary file is removed if the process is
// ended by SIGINT, SIGTERM or SIGHUP (on Windows, by Ctrl+C or closing the
// console).
replacement_result begin_replacement(const char* name, const file& keep, replacement& out);

// Closes the output and, for a temporary file, gives it the target's owner,
// group and permissions (a new file gets those a new file would get) and
// renames it over the target, or copies it into the target in place (see
// above). Returns false when any of that fails, after removing the temporary
// file; but when an in-place copy fails after its first write, or the
// temporary file cannot be removed after it, the temporary file is kept
// (temporary_kept, and target_written when the copy was whole).
bool commit_replacement(replacement& out);

// Closes the output and removes the temporary file, if any. Quiet.
void abandon_replacement(replacement& out);

// Whether `name` is one of the names by which the process reaches its own
// open descriptors (/dev/stdin, /dev/stdout, /dev/stderr, /dev/fd/N and
// /proc/self/fd/N on POSIX; none on Windows); sets `descriptor` to it.
// Such an output is that descriptor, written as it is, never replaced.
bool names_own_descriptor(const char* name, int& descriptor);

// A duplicate of the open descriptor `descriptor`, for close_file to close.
// Returns false when it is not open, or is a standard stream that was
// closed when the process started.
bool duplicate_descriptor(int descriptor, file& opened);

// Whether the standard stream `descriptor` (0, 1 or 2) was open when the
// process started: one that was closed holds /dev/null (see prepare_process)
// only to keep its number taken. Returns false, with error_text() saying so,
// when it was closed.
bool standard_stream_open(int descriptor);

// Creates an unnamed temporary file for reading and writing, removed when it
// is closed or the process ends. Returns false when it cannot.
bool create_spool(file& spool);

// The system's words for the last failure of a call above (strerror on
// POSIX), for messages.
std::string error_text();

// Writes a whole message to standard error; failures are ignored.
void write_standard_error(std::string_view text);

// Prepares scrtool's process: as prepare_process, and on Windows the
// console takes UTF-8 and virtual terminal sequences while the program runs,
// and gets its own settings back when it ends.
void prepare_scrtool_process();

// Allocates `size` bytes starting at a multiple of `alignment` (a power of
// two, at least the size of a pointer), or returns nullptr when there is no
// memory for them. Unlike nothrow new, it throws nothing on the way: where
// memory is short, an exception may not be allocatable either.
void* allocate_aligned(std::size_t size, std::size_t alignment);

// Frees what allocate_aligned returned; nullptr is ignored.
void release_aligned(void* bytes);

// The end of a message line on this system.
std::string_view message_line_end();

// Writes a whole message to standard output. Failures are ignored: the exit
// status, not the message, is what callers rely on.
void write_standard_output(std::string_view text);

// Prepares the process for careful I/O: descriptors 0, 1 and 2 are kept
// taken, so that no file opened later is mistaken for standard output, and a
// write to a closed pipe or past the file size limit fails instead of ending
// the process by a signal.
void prepare_process();

}  // namespace txtcel::platform
