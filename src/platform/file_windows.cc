#include <fcntl.h>
#include <io.h>
#include <malloc.h>
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/name_parts.h"
#include "platform/scrtool_file.h"
#include "platform/windows_calls.h"
#include "platform/windows_names.h"

namespace txtcel::platform {
namespace {

const windows_calls HOST_CALLS = {::CreateFileW,  ::ReadFile,      ::WriteFile,
                                  ::SetEndOfFile, ::LockFileEx,    ::GetFileInformationByHandle,
                                  ::GetFileType,  ::GetFileSizeEx, ::CloseHandle};

windows_calls active = HOST_CALLS;

// Every open shares reading, writing and deleting: a file that the program
// has open stays usable by everyone else, and an output that is the input
// opens, so that the same-file check, not a sharing violation, refuses it.
constexpr DWORD SHARE_ALL = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// The most one call reads or writes; a larger request takes more calls.
constexpr std::size_t MOST_AT_ONCE = std::size_t{1} << 20;

// Marks a file's `device` as a volume serial number, which may itself be 0:
// a file without this bit has no identity and is never taken for another.
constexpr std::uint64_t IDENTIFIED = std::uint64_t{1} << 32;

constexpr DWORD STANDARD_SLOTS[] = {STD_INPUT_HANDLE, STD_OUTPUT_HANDLE, STD_ERROR_HANDLE};

// The interface holds a handle as an integer, which is what a handle is.
HANDLE handle_of(const file& f) {
    return reinterpret_cast<HANDLE>(f.descriptor);  // NOLINT(performance-no-int-to-ptr)
}

// The error of the last failure, kept for error_text() across the cleanup
// that follows a failure.
DWORD last_error = 0;

bool failure() {
    last_error = GetLastError();
    return false;
}

bool failure(DWORD error) {
    SetLastError(error);
    return failure();
}

// A standard handle whose value a newly opened file has been given was
// closed without its slot being cleared: messages written to it would land
// in that file. The slot is emptied, so that they go nowhere.
void keep_off_standard_handles(HANDLE opened) {
    for (DWORD slot : STANDARD_SLOTS) {
        if (GetStdHandle(slot) == opened) SetStdHandle(slot, nullptr);
    }
}

// Fills in the identity of a disk file: the serial number of its volume and
// its index there, which together tell one file from another, also when two
// names reach it (a hard link, the same name in another case). NUL, a
// console or a pipe gets none: it is never the input's own file. Returns
// false when a disk file cannot say who it is.
bool identify(file& f, DWORD type) {
    f.device = f.serial = 0;
    if (type != FILE_TYPE_DISK) return true;
    BY_HANDLE_FILE_INFORMATION information;
    if (active.get_file_information(handle_of(f), &information) == FALSE) return failure();
    f.device = IDENTIFIED | information.dwVolumeSerialNumber;
    f.serial = (std::uint64_t{information.nFileIndexHigh} << 32) | information.nFileIndexLow;
    return true;
}

// Opens `name` and fills in the handle and the file's type, or returns
// false with nothing open.
bool open_file(const char* name, DWORD access, DWORD disposition, file& opened, DWORD& type) {
    opened = file{};
    std::wstring wide = wide_name(name);
    HANDLE handle = active.create_file(wide.c_str(), access, SHARE_ALL, nullptr, disposition,
                                       FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return failure();
    keep_off_standard_handles(handle);
    opened.descriptor = reinterpret_cast<std::intptr_t>(handle);
    type = active.get_file_type(handle);
    if (!identify(opened, type)) {
        DWORD error = last_error;
        close_file(opened);
        last_error = error;
        return false;
    }
    return true;
}

bool same_file(const file& a, const file& b) {
    return is_open(a) && is_open(b) && (a.device & IDENTIFIED) != 0 && a.device == b.device &&
           a.serial == b.serial;
}

// Waits for an exclusive lock of the whole file, so that two runs writing
// one file take turns instead of mixing their bytes. A file system that
// cannot lock (it says so in one of these ways) is written without one. The
// lock goes with the close. Windows locks are mandatory: while it is held,
// other processes can neither read nor write the file.
bool lock_exclusively(HANDLE handle) {
    OVERLAPPED whole = {};
    if (active.lock_file_ex(handle, LOCKFILE_EXCLUSIVE_LOCK, 0, MAXDWORD, MAXDWORD, &whole) !=
        FALSE) {
        return true;
    }
    DWORD error = GetLastError();
    return error == ERROR_NOT_SUPPORTED || error == ERROR_INVALID_FUNCTION ||
           error == ERROR_CALL_NOT_IMPLEMENTED || failure();
}

DWORD chunk_of(std::size_t size) {
    return static_cast<DWORD>(size < MOST_AT_ONCE ? size : MOST_AT_ONCE);
}

}  // namespace

const windows_calls& host_windows_calls() { return HOST_CALLS; }

windows_calls& active_windows_calls() { return active; }

bool open_for_reading(const char* name, file& opened) {
    // A directory does not open without backup semantics, which are not
    // asked for: it fails here as a missing file does.
    DWORD type;
    return open_file(name, GENERIC_READ, OPEN_EXISTING, opened, type);
}

bool create_for_writing(const char* name, const file& keep, file& opened) {
    // A screen image must not go to the console or a serial port, and a
    // device name means the device in any folder. NUL is written as it is.
    if (reserved_device_of(name) == reserved_device::other) return failure(ERROR_ACCESS_DENIED);
    // The file is opened without truncation first, so that an output that
    // turns out to be the input itself is refused before anything is lost.
    // Only a disk file is locked and truncated: a device is one file for
    // every process that writes it.
    DWORD type;
    if (!open_file(name, GENERIC_WRITE, OPEN_ALWAYS, opened, type)) return false;
    HANDLE handle = handle_of(opened);
    bool taken = true;
    if (same_file(opened, keep)) {
        taken = failure(ERROR_ACCESS_DENIED);
    } else if (type == FILE_TYPE_DISK) {
        taken = lock_exclusively(handle) && (active.set_end_of_file(handle) != FALSE || failure());
    }
    if (!taken) {
        DWORD error = last_error;
        close_file(opened);
        last_error = error;
    }
    return taken;
}

std::int64_t read_load(file& from, unsigned char* buffer, std::size_t size) {
    DWORD got = 0;
    if (active.read_file(handle_of(from), buffer, chunk_of(size), &got, nullptr) != FALSE) {
        return static_cast<std::int64_t>(got);
    }
    // A pipe whose writer has closed its end, or whose server has let the
    // program go, has come to its end.
    DWORD error = GetLastError();
    if (error == ERROR_BROKEN_PIPE || error == ERROR_PIPE_NOT_CONNECTED ||
        error == ERROR_HANDLE_EOF) {
        return 0;
    }
    failure();
    return -1;
}

bool write_all(file& to, const unsigned char* bytes, std::size_t size) {
    while (size > 0) {
        DWORD put = 0;
        if (active.write_file(handle_of(to), bytes, chunk_of(size), &put, nullptr) == FALSE) {
            return failure();
        }
        if (put == 0) return failure(ERROR_DISK_FULL);  // no progress: the disk is full
        bytes += put;
        size -= put;
    }
    return true;
}

std::int64_t query_length(file& of) {
    // Only a disk file has a length: a pipe or NUL may answer 0, which would
    // be taken for an empty file. Nothing is moved, so the position is never
    // lost.
    if (active.get_file_type(handle_of(of)) != FILE_TYPE_DISK) return LENGTH_UNKNOWN;
    LARGE_INTEGER size;
    if (active.get_file_size_ex(handle_of(of), &size) == FALSE) return LENGTH_UNKNOWN;
    return static_cast<std::int64_t>(size.QuadPart);
}

bool close_file(file& f) {
    if (!is_open(f)) return true;
    HANDLE handle = handle_of(f);
    f = file{};
    // A standard handle stays open, so that its slot never names a closed
    // handle whose value a file opened later could take. Closing it would
    // tell a reader nothing that the end of the process does not.
    for (DWORD slot : STANDARD_SLOTS) {
        if (GetStdHandle(slot) == handle) return true;
    }
    return active.close_handle(handle) != FALSE || failure();
}

void* allocate_aligned(std::size_t size, std::size_t alignment) {
    return _aligned_malloc(size, alignment);
}

void release_aligned(void* bytes) { _aligned_free(bytes); }

std::string_view message_line_end() { return "\r\n"; }

namespace {

file standard_file(DWORD slot, int crt_descriptor) {
    // What reads or writes the stream through the C library takes its bytes
    // as they are, as this layer does.
    _setmode(crt_descriptor, _O_BINARY);
    file f;
    HANDLE handle = GetStdHandle(slot);
    if (handle == nullptr || handle == INVALID_HANDLE_VALUE) return f;
    f.descriptor = reinterpret_cast<std::intptr_t>(handle);
    if (!identify(f, active.get_file_type(handle))) f.device = f.serial = 0;
    return f;
}

void write_standard(DWORD slot, std::string_view text) {
    HANDLE handle = GetStdHandle(slot);
    if (handle == nullptr || handle == INVALID_HANDLE_VALUE) return;
    file to;
    to.descriptor = reinterpret_cast<std::intptr_t>(handle);
    write_all(to, reinterpret_cast<const unsigned char*>(text.data()), text.size());
}

// The console's settings while the program runs, given back when it ends:
// at the exit, or when Ctrl+C, Ctrl+Break or the closing of the console
// ends it.
std::atomic<UINT> saved_output_code_page{0};
std::atomic<bool> console_mode_saved{false};
HANDLE console_output = nullptr;
DWORD saved_console_mode = 0;

// The temporary file of the replacement under way, for the console event
// handler, which runs on a thread of its own while the program goes on.
wchar_t pending_temporary[32768];
std::atomic<bool> temporary_pending{false};
// While a finished temporary file is copied into its target, the handler
// keeps the file and prints this notice, as the target may be cut short.
char copy_notice[3 * 32768];
std::size_t copy_notice_size = 0;
std::atomic<bool> copy_pending{false};

// Taken by hold_ending_signals and by the handler, which never lets it go:
// the program stops at its next change of what the handler would do, and
// the handler never sees one half made. The holds of one thread nest.
SRWLOCK ending_lock = SRWLOCK_INIT;
thread_local int hold_depth = 0;

void restore_console() {
    if (UINT code_page = saved_output_code_page.exchange(0); code_page != 0) {
        SetConsoleOutputCP(code_page);
    }
    if (console_mode_saved.exchange(false)) SetConsoleMode(console_output, saved_console_mode);
}

BOOL WINAPI end_on_console_event(DWORD) {
    AcquireSRWLockExclusive(&ending_lock);
    if (copy_pending) {
        HANDLE error = GetStdHandle(STD_ERROR_HANDLE);
        DWORD put;
        if (error != nullptr && error != INVALID_HANDLE_VALUE) {
            WriteFile(error, copy_notice, static_cast<DWORD>(copy_notice_size), &put, nullptr);
        }
    } else if (temporary_pending.exchange(false)) {
        // The file is still open, shared for deleting: it goes when the
        // process closes it, as the process ends.
        DeleteFileW(pending_temporary);
    }
    restore_console();
    return FALSE;  // the system's own handler ends the process
}

// Registers the temporary file for the console event handler. Called with
// the ending signals held.
void set_pending_temporary(const std::wstring& name) {
    copy_pending = false;
    temporary_pending = false;
    if (name.empty() || name.size() >= sizeof pending_temporary / sizeof *pending_temporary) return;
    name.copy(pending_temporary, name.size());
    pending_temporary[name.size()] = L'\0';
    temporary_pending = true;
}

// The console's output code page becomes UTF-8, the encoding of the names
// in messages, when messages go to a console: standard output (txtcel's)
// or standard error (scrtool's).
void use_utf8_console_output() {
    DWORD mode;
    if (GetConsoleMode(GetStdHandle(STD_OUTPUT_HANDLE), &mode) == FALSE &&
        GetConsoleMode(GetStdHandle(STD_ERROR_HANDLE), &mode) == FALSE) {
        return;
    }
    UINT code_page = GetConsoleOutputCP();
    if (code_page == 0 || code_page == CP_UTF8 || SetConsoleOutputCP(CP_UTF8) == FALSE) return;
    saved_output_code_page = code_page;
}

// Up to the name's last separator ('\', '/' or the ':' of a drive), where a
// temporary file beside it begins.
std::size_t directory_length(const std::string& name) {
    std::size_t separator = name.find_last_of("\\/:");
    return separator == std::string::npos ? 0 : separator + 1;
}

// The length of the part of a temporary file's name that tells it from
// others.
constexpr int SUFFIX_LENGTH = 8;

// A name for a temporary file that nothing else is likely to choose.
std::string unlikely_suffix() {
    static unsigned counter = 0;
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    std::uint64_t mixed = (static_cast<std::uint64_t>(now.QuadPart) * 0x9E3779B97F4A7C15u) ^
                          (std::uint64_t{GetCurrentProcessId()} << 20) ^ ++counter;
    const char digits[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    std::string suffix;
    for (int i = 0; i < SUFFIX_LENGTH; ++i, mixed /= 36) suffix += digits[mixed % 36];
    return suffix;
}

// Opens a new file for reading and writing whose name starts with `stem`.
// Returns false when none can be created.
bool create_new_file(const std::string& stem, const char* ending, DWORD flags, file& opened,
                     std::string& name) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        name = stem + unlikely_suffix() + ending;
        std::wstring wide = wide_name(name);
        HANDLE handle = active.create_file(wide.c_str(), GENERIC_READ | GENERIC_WRITE,
                                           FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, CREATE_NEW,
                                           flags, nullptr);
        if (handle == INVALID_HANDLE_VALUE) {
            if (GetLastError() == ERROR_FILE_EXISTS) continue;
            return failure();
        }
        keep_off_standard_handles(handle);
        opened = file{};
        opened.descriptor = reinterpret_cast<std::intptr_t>(handle);
        if (!identify(opened, FILE_TYPE_DISK)) opened.device = opened.serial = 0;
        return true;
    }
    return failure(ERROR_FILE_EXISTS);
}

// The longest name a folder entry holds, in UTF-16 units.
constexpr std::size_t NAME_LIMIT = 255;

// The start of the name of the temporary file beside `target`, to which
// the suffix and TEMPORARY_ENDING are added: its folder, a dot, its name,
// cut short (at the start of a character) where the whole would not fit in
// a folder entry, and a dot.
constexpr const char* TEMPORARY_ENDING = ".tmp";

std::string temporary_stem(const std::string& target) {
    std::size_t directory = directory_length(target);
    std::string base = target.substr(directory);
    const std::size_t room =
        NAME_LIMIT - std::strlen("..") - SUFFIX_LENGTH - std::strlen(TEMPORARY_ENDING);
    std::size_t units = 0;
    std::size_t cut = 0;
    while (cut < base.size()) {
        auto lead = static_cast<unsigned char>(base[cut]);
        std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
        std::size_t width = length == 4 ? 2 : 1;  // four bytes are a UTF-16 pair
        if (units + width > room) break;
        units += width;
        cut = std::min(cut + length, base.size());
    }
    base.resize(cut);
    return target.substr(0, directory) + "." + base + ".";
}

// Copies the finished temporary file into the target's own bytes, for a
// target that must stay the same file, as the POSIX layer does: until the
// first write the target is untouched and a failure removes the temporary
// file; after it the file is kept (out.temporary_kept). Each change of what
// the console event handler would do is made holding its lock. Returns
// false when anything fails.
bool rewrite_in_place(replacement& out) {
    file from;
    file to;
    DWORD type;
    bool opened = open_file(out.temporary.c_str(), GENERIC_READ, OPEN_EXISTING, from, type) &&
                  open_file(out.target.c_str(), GENERIC_WRITE, OPEN_EXISTING, to, type) &&
                  lock_exclusively(handle_of(to));
    if (!opened) {
        DWORD error = last_error;
        close_file(from);
        close_file(to);
        last_error = error;
        abandon_replacement(out);
        return false;
    }
    {
        ending_signals_held held;
        std::size_t notice = std::min(out.interrupted_notice.size(), sizeof copy_notice);
        std::copy_n(out.interrupted_notice.data(), notice, copy_notice);
        copy_notice_size = notice;
        copy_pending = true;
        temporary_pending = false;
    }
    std::string buffer(std::size_t{64} * 1024, '\0');
    auto* bytes = reinterpret_cast<unsigned char*>(buffer.data());
    bool copied = true;
    bool touched = false;  // the target has been written to
    for (;;) {
        std::int64_t got = read_load(from, bytes, buffer.size());
        if (got <= 0) {
            copied = got == 0;
            break;
        }
        touched = true;
        if (!write_all(to, bytes, static_cast<std::size_t>(got))) {
            copied = false;
            break;
        }
    }
    touched = touched || copied;  // an empty copy is about to cut the target
    copied = copied && (active.set_end_of_file(handle_of(to)) != FALSE || failure());
    bool closed = close_file(to);
    copied = copied && closed;
    DWORD error = last_error;
    close_file(from);
    last_error = error;
    if (!copied && !touched) {
        ending_signals_held held;
        abandon_replacement(out);
        copy_pending = false;
        return false;
    }
    if (!copied) {
        // The notice stays armed until the failure has been reported.
        out.temporary_kept = true;
        return false;
    }
    out.target_written = true;
    ending_signals_held held;
    if (DeleteFileW(wide_name(out.temporary).c_str()) == FALSE) {
        failure();
        out.temporary_kept = true;
        return false;
    }
    copy_pending = false;
    out.temporary.clear();
    return true;
}

// The number of names of the file `name`, or 0 when it cannot be found out.
DWORD link_count(const std::string& name) {
    std::wstring wide = wide_name(name);
    HANDLE handle = active.create_file(wide.c_str(), 0, SHARE_ALL, nullptr, OPEN_EXISTING,
                                       FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return failure(), 0;
    BY_HANDLE_FILE_INFORMATION information;
    DWORD links = active.get_file_information(handle, &information) != FALSE
                      ? information.nNumberOfLinks
                      : (failure(), 0);
    DWORD error = last_error;
    active.close_handle(handle);
    last_error = error;
    return links;
}

// The path of the file a symbolic link or junction leads to, or the name as
// it is when it is none. Returns false when a link cannot be followed.
bool follow_links(std::string& name) {
    std::wstring wide = wide_name(name);
    DWORD attributes = GetFileAttributesW(wide.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) {
        return true;
    }
    HANDLE handle = CreateFileW(wide.c_str(), 0, SHARE_ALL, nullptr, OPEN_EXISTING,
                                FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return failure();
    std::wstring target(32768, L'\0');
    DWORD length = GetFinalPathNameByHandleW(handle, target.data(),
                                             static_cast<DWORD>(target.size()), VOLUME_NAME_DOS);
    bool followed = length != 0 && length < target.size();
    if (!followed) failure();
    CloseHandle(handle);
    if (followed) name = narrow_name(std::wstring_view(target.data(), length));
    return followed;
}

// Opens `name` (a file or a folder) with no access, only to ask what it
// is: its type, and for a disk file its identity (see identify). Returns
// false when it cannot be opened, or a disk file cannot say who it is.
bool look_at(const std::string& name, file& found, DWORD& type) {
    found = file{};
    std::wstring wide = wide_name(name);
    HANDLE handle = active.create_file(wide.c_str(), 0, SHARE_ALL, nullptr, OPEN_EXISTING,
                                       FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return failure();
    found.descriptor = reinterpret_cast<std::intptr_t>(handle);
    type = active.get_file_type(handle);
    bool known = identify(found, type);
    active.close_handle(handle);
    found.descriptor = -1;
    return known;
}

// Whether `name` reaches the file `keep`. A name that cannot be opened
// reaches nothing.
bool names_file(const std::string& name, const file_identity& keep) {
    file found;
    DWORD type;
    return keep.known && (keep.device & IDENTIFIED) != 0 && look_at(name, found, type) &&
           found.device == keep.device && found.serial == keep.serial;
}

// Learns which disk file `name` (a file or a folder) is. Returns false when
// it cannot be opened or is no disk file.
bool open_identity(const std::string& name, file& found) {
    DWORD type;
    return look_at(name, found, type) &&
           ((found.device & IDENTIFIED) != 0 || failure(ERROR_INVALID_NAME));
}

// `name` in upper case, as NTFS and FAT compare names.
std::wstring upper_case(const std::wstring& name) {
    if (name.empty()) return name;
    std::wstring upper(name.size(), L'\0');
    int length =
        LCMapStringW(LOCALE_INVARIANT, LCMAP_UPPERCASE, name.c_str(), static_cast<int>(name.size()),
                     upper.data(), static_cast<int>(upper.size()));
    return length == static_cast<int>(name.size()) ? upper : name;
}

// Whether `name` is an existing file that is not on a disk: a device or a
// pipe reached by a path, as wine reaches /dev/null or a FIFO through Z:.
bool names_other_than_disk_file(const std::string& name) {
    file found;
    DWORD type = FILE_TYPE_DISK;
    look_at(name, found, type);
    return type != FILE_TYPE_DISK;
}

}  // namespace

file standard_input() { return standard_file(STD_INPUT_HANDLE, 0); }

file standard_output() { return standard_file(STD_OUTPUT_HANDLE, 1); }

bool is_terminal(const file& f) {
    DWORD mode;
    return is_open(f) && GetConsoleMode(handle_of(f), &mode) != 0;
}

bool is_regular_file(const file& f) {
    return is_open(f) && active.get_file_type(handle_of(f)) == FILE_TYPE_DISK;
}

std::int64_t read_at(file& from, std::uint64_t offset, unsigned char* buffer, std::size_t size) {
    // A read at an offset moves the position of a handle like this one; it
    // is put back where it was.
    HANDLE handle = handle_of(from);
    LARGE_INTEGER here;
    if (SetFilePointerEx(handle, LARGE_INTEGER{}, &here, FILE_CURRENT) == FALSE) {
        failure();
        return -1;
    }
    std::size_t got = 0;
    bool failed = false;
    while (got < size) {
        std::uint64_t at = offset + got;
        OVERLAPPED where = {};
        where.Offset = static_cast<DWORD>(at);
        where.OffsetHigh = static_cast<DWORD>(at >> 32);
        DWORD part = 0;
        if (active.read_file(handle, buffer + got, chunk_of(size - got), &part, &where) == FALSE) {
            // Reading from the end or past it is no failure: there is nothing more.
            if (GetLastError() != ERROR_HANDLE_EOF) failed = !failure();
            break;
        }
        if (part == 0) break;
        got += part;
    }
    if (SetFilePointerEx(handle, here, nullptr, FILE_BEGIN) == FALSE && !failed)
        failed = !failure();
    return failed ? -1 : static_cast<std::int64_t>(got);
}

bool seek_to(file& f, std::uint64_t offset) {
    LARGE_INTEGER to;
    to.QuadPart = static_cast<LONGLONG>(offset);
    return SetFilePointerEx(handle_of(f), to, nullptr, FILE_BEGIN) != FALSE || failure();
}

replacement_result begin_replacement(const char* name, const file_identity& keep,
                                     replacement& out) {
    out = replacement{};
    out.target = name;
    DWORD type;
    // A device, by its reserved name or in the device namespace (\\.\COM3,
    // \\.\pipe\NAME), is written as it is.
    if (reserved_device_of(name) != reserved_device::none || out.target.rfind("\\\\.\\", 0) == 0) {
        if (!open_file(name, GENERIC_WRITE, OPEN_EXISTING, out.output, type)) {
            return replacement_result::failed;
        }
        return replacement_result::ok;
    }
    if (!follow_links(out.target)) return replacement_result::failed;
    if (names_file(out.target, keep)) return replacement_result::is_input;
    // Such a file is written as it is too: one renamed over it would take
    // its place.
    if (names_other_than_disk_file(out.target)) {
        return open_file(out.target.c_str(), GENERIC_WRITE, OPEN_EXISTING, out.output, type)
                   ? replacement_result::ok
                   : replacement_result::failed;
    }
    std::wstring wide_target = wide_name(out.target);
    DWORD attributes = GetFileAttributesW(wide_target.c_str());
    // A directory is refused as its open fails; a read-only file, before
    // anything is written, as Windows refuses to replace one.
    if (attributes != INVALID_FILE_ATTRIBUTES &&
        (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY)) != 0) {
        failure(ERROR_ACCESS_DENIED);
        return replacement_result::failed;
    }
    // From before the file is made until it is registered, the console
    // event handler waits: it then removes the file.
    ending_signals_held held;
    if (!create_new_file(temporary_stem(out.target), TEMPORARY_ENDING, FILE_ATTRIBUTE_NORMAL,
                         out.output, out.temporary)) {
        return replacement_result::failed;
    }
    set_pending_temporary(wide_name(out.temporary));
    return replacement_result::ok;
}

bool commit_replacement(replacement& out) {
    if (out.temporary.empty()) return close_file(out.output);
    std::wstring temporary = wide_name(out.temporary);
    std::wstring target = wide_name(out.target);
    // The target's attributes go to the new file; a new file keeps those a
    // new file gets, and takes its permissions from its folder. A target
    // made read-only while the output was written is not replaced either:
    // the check is the program's own, since not every system that runs
    // Windows programs refuses the rename (wine makes it).
    DWORD attributes = GetFileAttributesW(target.c_str());
    const DWORD KEPT = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                       FILE_ATTRIBUTE_NOT_CONTENT_INDEXED | FILE_ATTRIBUTE_ARCHIVE;
    // The output may have been closed by its writer already.
    bool done = close_file(out.output);
    if (done && attributes != INVALID_FILE_ATTRIBUTES &&
        (attributes & FILE_ATTRIBUTE_READONLY) != 0) {
        done = failure(ERROR_ACCESS_DENIED);
    }
    // A file with other names is rewritten in place, so that every name
    // sees the new bytes.
    if (done && attributes != INVALID_FILE_ATTRIBUTES) {
        DWORD links = link_count(out.target);
        if (links > 1) return rewrite_in_place(out);
        done = links != 0;
    }
    if (done && attributes != INVALID_FILE_ATTRIBUTES && (attributes & KEPT) != 0) {
        done = SetFileAttributesW(temporary.c_str(), attributes & KEPT) != FALSE || failure();
    }
    if (done) {
        ending_signals_held held;
        done = MoveFileExW(temporary.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING) != FALSE ||
               failure();
        if (done) temporary_pending = false;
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
    DWORD error = last_error;
    close_file(out.output);
    if (!out.temporary.empty()) {
        ending_signals_held held;
        DeleteFileW(wide_name(out.temporary).c_str());
        temporary_pending = false;
        out.temporary.clear();
    }
    last_error = error;
}

void forget_kept_temporary() {
    ending_signals_held held;
    copy_pending = false;
}

void hold_ending_signals() {
    if (hold_depth++ == 0) AcquireSRWLockExclusive(&ending_lock);
}

void release_ending_signals() {
    if (--hold_depth == 0) ReleaseSRWLockExclusive(&ending_lock);
}

// Windows says a pipe's reader has gone with ERROR_NO_DATA ("the pipe is
// being closed"), wine with ERROR_PIPE_NOT_CONNECTED.
bool reader_gone() {
    return last_error == ERROR_NO_DATA || last_error == ERROR_BROKEN_PIPE ||
           last_error == ERROR_PIPE_NOT_CONNECTED;
}

void end_for_reader_gone() {
    remove_pending_temporary();
    restore_console();
    std::_Exit(128 + 13);  // as a shell reports an end by SIGPIPE
}

bool create_spool(file& spool) {
    std::wstring directory(MAX_PATH + 1, L'\0');
    DWORD length = GetTempPathW(static_cast<DWORD>(directory.size()), directory.data());
    if (length == 0 || length >= directory.size()) return failure();
    directory.resize(length);
    std::string name;
    return create_new_file(narrow_name(directory) + "scrtool-spool-", ".tmp",
                           FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, spool, name);
}

void remove_pending_temporary() {
    // The file is still open, shared for deleting: it goes when the process
    // closes it, as the process ends.
    if (temporary_pending.exchange(false)) DeleteFileW(pending_temporary);
}

std::string error_text() {
    wchar_t* text = nullptr;
    DWORD length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, last_error, 0, reinterpret_cast<LPWSTR>(&text), 0, nullptr);
    if (length == 0 || text == nullptr) return "error " + std::to_string(last_error);
    std::string words = narrow_name(std::wstring_view(text, length));
    LocalFree(text);
    // The system's sentence ends in a full stop and a line end; the words
    // go inside a message of their own.
    while (!words.empty() && (words.back() == '\r' || words.back() == '\n' || words.back() == ' ' ||
                              words.back() == '.')) {
        words.pop_back();
    }
    return words;
}

// Windows has no names for a process's own handles, but a disk file that
// standard output or error was sent to is that stream by any of its names.
// Standard input is left out: whether its handle may write is not known.
bool names_own_descriptor(const char* name, int& descriptor) {
    file named;
    if (reserved_device_of(name) != reserved_device::none || !open_identity(name, named)) {
        return false;
    }
    for (int standard : {1, 2}) {
        file stream;
        HANDLE handle = GetStdHandle(STANDARD_SLOTS[standard]);
        if (handle == nullptr || handle == INVALID_HANDLE_VALUE) continue;
        stream.descriptor = reinterpret_cast<std::intptr_t>(handle);
        if (identify(stream, active.get_file_type(handle)) && (stream.device & IDENTIFIED) != 0 &&
            stream.device == named.device && stream.serial == named.serial) {
            descriptor = standard;
            return true;
        }
    }
    return false;
}

bool names_terminal(const char* name) {
    // Only the console's own names are opened to see: opening another
    // device (a pipe's end, a port) may take it from whoever waits there.
    std::string_view given(name);
    std::string last = narrow_name(upper_case(wide_name(given.substr(last_part_start(given)))));
    bool console = reserved_device_of(name) == reserved_device::other && last.rfind("CON", 0) == 0;
    if (!console && last != "CONOUT$" && last != "CONIN$") return false;
    // GetConsoleMode needs the right to read; CON opened so is the
    // console's input, a console as its output is.
    std::wstring wide = wide_name(name);
    HANDLE handle = active.create_file(wide.c_str(), GENERIC_READ, SHARE_ALL, nullptr,
                                       OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return false;
    DWORD mode;
    console = GetConsoleMode(handle, &mode) != FALSE;
    active.close_handle(handle);
    return console;
}

bool identify_name(const char* name, name_identity& identity) {
    identity = name_identity{};
    // A device has no identity: it is no file of a folder.
    if (reserved_device_of(name) != reserved_device::none) return failure(ERROR_INVALID_NAME);
    std::string target = name;
    if (!follow_links(target)) return false;
    file found;
    if (!open_identity(target, found)) {
        if (last_error != ERROR_FILE_NOT_FOUND) return false;
        identity.missing_name =
            narrow_name(upper_case(wide_name(target.substr(last_part_start(target)))));
        if (identity.missing_name.empty() || !open_identity(folder_of(target), found)) {
            return false;
        }
    }
    identity.device = found.device;
    identity.serial = found.serial;
    return true;
}

bool duplicate_descriptor(int descriptor, file& opened) {
    opened = file{};
    if (descriptor < 0 || descriptor > 2 || !standard_stream_open(descriptor)) {
        return failure(ERROR_INVALID_HANDLE);
    }
    HANDLE copy;
    if (DuplicateHandle(GetCurrentProcess(), GetStdHandle(STANDARD_SLOTS[descriptor]),
                        GetCurrentProcess(), &copy, 0, FALSE, DUPLICATE_SAME_ACCESS) == FALSE) {
        return failure();
    }
    opened.descriptor = reinterpret_cast<std::intptr_t>(copy);
    if (!identify(opened, active.get_file_type(copy))) opened.device = opened.serial = 0;
    return true;
}

bool standard_stream_open(int descriptor) {
    if (descriptor < 0 || descriptor > 2) return true;
    // prepare_process emptied the slot of a handle closed at the start.
    HANDLE handle = GetStdHandle(STANDARD_SLOTS[descriptor]);
    return (handle != nullptr && handle != INVALID_HANDLE_VALUE) || failure(ERROR_INVALID_HANDLE);
}

void write_standard_output(std::string_view text) { write_standard(STD_OUTPUT_HANDLE, text); }

void write_standard_error(std::string_view text) { write_standard(STD_ERROR_HANDLE, text); }

void prepare_process() {
    // A missing disk or drive is a failure to report, not a dialog box.
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
    // A standard handle whose value names nothing was closed before the
    // program started; the next file opened could take that value. Its slot
    // is emptied, and what would go there goes nowhere.
    for (DWORD slot : STANDARD_SLOTS) {
        HANDLE handle = GetStdHandle(slot);
        DWORD flags;
        if (handle != nullptr && handle != INVALID_HANDLE_VALUE &&
            GetHandleInformation(handle, &flags) == FALSE) {
            SetStdHandle(slot, nullptr);
        }
    }
    use_utf8_console_output();
    SetConsoleCtrlHandler(end_on_console_event, TRUE);
    std::atexit(restore_console);
}

void prepare_scrtool_process() {
    prepare_process();
    // Anything that reads or writes the standard streams through the C
    // library sees their bytes as they are, as this layer does.
    _setmode(0, _O_BINARY);
    _setmode(1, _O_BINARY);
    // Colours and cursor moves are written as escape sequences, which a
    // console takes only with virtual terminal processing.
    HANDLE output = GetStdHandle(STD_OUTPUT_HANDLE);
    DWORD mode;
    if (GetConsoleMode(output, &mode) != FALSE &&
        (mode & ENABLE_VIRTUAL_TERMINAL_PROCESSING) == 0 &&
        SetConsoleMode(output, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING) != FALSE) {
        console_output = output;
        saved_console_mode = mode;
        console_mode_saved = true;
    }
}

}  // namespace txtcel::platform
