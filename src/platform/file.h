// What txtcel needs of its system: the few file services of the
// conversion, its memory and its messages, over the host's own calls. Every
// system's layer implements all of it (scrtool_file.h adds what scrtool
// needs beyond it). Nothing here prints but the message writer: every
// function reports failure by its return value, and the caller chooses the
// words.
#pragma once

#include <cstddef>
#include <cstdint>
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
