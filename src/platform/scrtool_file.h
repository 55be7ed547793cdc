// What scrtool needs of its system beyond txtcel's file services: the
// standard streams and terminals, reads at an offset, outputs replaced
// through a temporary file, spool files, the system's words for a failure,
// and signals. Implemented for POSIX and Windows; the DOS layer, which runs
// only txtcel, has none of it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/file.h"

namespace txtcel::platform {

// --- Interface ---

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
// with other hard links, one whose owner or group cannot be given to the
// new file, and on POSIX one with extended attributes (an access control
// list is one) is rewritten in place from the finished temporary file
// instead, so that it stays the same file. So is a file in a directory the
// user may not write, from a temporary file in TMPDIR (or /tmp).
struct replacement {
    file output;
    std::string target;     // the file replaced, its links followed
    std::string temporary;  // empty when written directly
    // Written to standard error when a signal ends the run while the
    // temporary file is copied in place: the file is then kept.
    std::string interrupted_notice;
    bool target_written = false;  // set by commit_replacement
    bool temporary_kept = false;  // by commit_replacement, with its name in `temporary`
    // The temporary file is not beside the target (whose directory the user
    // may not write), so the target is rewritten in place.
    bool away_from_target = false;
};

enum class replacement_result { ok, is_input, failed };

// What an open file is (file.h's device and serial number), kept to tell
// once it is closed whether a file opened later is it. A file the system
// cannot tell from others (on Windows, a pipe or a console) is none.
struct file_identity {
    bool known = false;
    std::uint64_t device = 0;
    std::uint64_t serial = 0;
};

inline file_identity identity_of(const file& f) { return {is_open(f), f.device, f.serial}; }

// Opens `name` for writing as above. Refuses (is_input) an output that is
// the file `keep`, open or closed since; `failed` when it cannot be opened, with
// error_text() saying why. The temporary file is removed if the process is
// ended by SIGINT, SIGTERM or SIGHUP (on Windows, by Ctrl+C or closing the
// console).
replacement_result begin_replacement(const char* name, const file_identity& keep, replacement& out);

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

// Forgets a temporary file that commit_replacement kept (temporary_kept),
// once its message has been written: until then a signal that ends the run
// says where the file is, as the message would.
void forget_kept_temporary();

// Holds back SIGINT, SIGTERM and SIGHUP from the calling thread until the
// matching release (on Windows, the console's events, whose handler runs on
// a thread of its own, wait for it): one that comes meanwhile takes effect
// at the release. Holds nest. A thread started while they are held never
// takes them, so that they are taken only where a replacement's state is
// known. It allocates nothing.
void hold_ending_signals();
void release_ending_signals();

class ending_signals_held {
  public:
    ending_signals_held() { hold_ending_signals(); }
    ~ending_signals_held() { release_ending_signals(); }
    ending_signals_held(const ending_signals_held&) = delete;
    ending_signals_held& operator=(const ending_signals_held&) = delete;
};

// Whether the last failure of a write was that nothing reads its pipe any
// more (EPIPE; on Windows, a pipe broken, being closed or not connected).
bool reader_gone();

// Ends the program as a program ends that writes to a pipe nobody reads:
// quietly, after removing the temporary file of the replacement under way,
// by SIGPIPE (on Windows, with status 141, as a shell reports SIGPIPE).
[[noreturn]] void end_for_reader_gone();

// Removes the temporary file of the replacement under way, if any, for a
// program that must end at once (as for want of memory). It allocates
// nothing and may be called from anywhere; failures are ignored. A finished
// file being copied into its target is kept.
void remove_pending_temporary();

// Whether `name` reaches one of the process's own open descriptors; sets
// `descriptor` to it. On POSIX that is a name of the form /dev/fd/N or
// /proc/self/fd/N, and any name of the file that standard input, output or
// error is (as /dev/stdout, /dev//stdout or /proc/thread-self/fd/1 are,
// or a file's own name), those open when the process started; on Windows
// any name of the disk file that standard output or error is. Such an
// output is that descriptor, written as it is, never replaced.
bool names_own_descriptor(const char* name, int& descriptor);

// Whether `name` reaches a terminal (a console on Windows), by whatever
// name: /dev/tty, /dev/pts/N, CON. False when it reaches none or cannot be
// looked at.
bool names_terminal(const char* name);

// What a name reaches, to tell whether two names reach one file: an
// existing file (its symbolic links followed) by its device and serial
// number (on Windows its volume's serial number and its index there); a
// missing one by its folder's and by its last name, in upper case where
// the system takes names in any case (Windows).
struct name_identity {
    std::uint64_t device = 0;
    std::uint64_t serial = 0;
    std::string missing_name;  // empty for a file that is there
};

inline bool operator==(const name_identity& a, const name_identity& b) {
    return a.device == b.device && a.serial == b.serial && a.missing_name == b.missing_name;
}

// Finds what `name` reaches. Returns false when that cannot be told, as
// for a name whose folder is not there, or cannot be looked at.
bool identify_name(const char* name, name_identity& identity);

// A duplicate of the open descriptor `descriptor` (on Windows, of a
// standard stream only), for close_file to close. Returns false when it is
// not open, or is a standard stream that was closed when the process
// started.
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

}  // namespace txtcel::platform
