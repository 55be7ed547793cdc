// Failing versions of the Windows calls under the file layer, for the faults
// a real disk will not show on demand: failed reads, writes, closes,
// truncations, locks and identity queries, writes that take part, and a disk
// that fills at a chosen byte; and a look at a lock call as it waits. A fault applies to the input
// (the last file opened for reading) or the output (the last opened for writing); every other file,
// standard output among them, goes to the host's calls.
#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>

#include "windows_files.h"

namespace txtcel::testing {

struct file_faults {
    HANDLE input = INVALID_HANDLE_VALUE;
    HANDLE output = INVALID_HANDLE_VALUE;
    DWORD read_error = 0;             // of the input
    DWORD write_error = 0;            // of the output
    DWORD most_per_write = MAXDWORD;  // a write to the output takes no more
    // The room left on the output's disk: a write takes what still fits, and
    // one that finds no room fails with ERROR_DISK_FULL.
    std::uint64_t output_room = UINT64_MAX;
    DWORD truncate_error = 0;
    DWORD lock_error = 0;
    DWORD input_identity_error = 0;
    DWORD output_identity_error = 0;
    bool fail_close_input = false;
    bool fail_close_output = false;
    int output_writes = 0;
    // Called with the flags of the output's lock call when it is made
    // (`returned` false) and when it returns (true): a test sees a writer
    // arrive at a lock that another holds, how it asks, and when it gets it.
    std::function<void(DWORD flags, bool returned)> on_lock;
};

inline file_faults& faults() {
    static file_faults active;
    return active;
}

namespace detail {

inline const platform::windows_calls& host() { return platform::host_windows_calls(); }

inline BOOL fail_with(DWORD error) {
    SetLastError(error);
    return FALSE;
}

inline HANDLE WINAPI create_file(LPCWSTR name, DWORD access, DWORD sharing,
                                 LPSECURITY_ATTRIBUTES security, DWORD disposition, DWORD flags,
                                 HANDLE template_file) {
    HANDLE opened =
        host().create_file(name, access, sharing, security, disposition, flags, template_file);
    // A name opened with no access, only to ask what it is, is neither.
    if (opened != INVALID_HANDLE_VALUE && access != 0) {
        ((access & GENERIC_WRITE) != 0 ? faults().output : faults().input) = opened;
    }
    return opened;
}

inline BOOL WINAPI read_file(HANDLE file, LPVOID buffer, DWORD size, LPDWORD got, LPOVERLAPPED at) {
    if (file == faults().input && faults().read_error != 0) {
        *got = 0;
        return fail_with(faults().read_error);
    }
    return host().read_file(file, buffer, size, got, at);
}

inline BOOL WINAPI write_file(HANDLE file, LPCVOID bytes, DWORD size, LPDWORD put,
                              LPOVERLAPPED at) {
    if (file != faults().output) return host().write_file(file, bytes, size, put, at);
    file_faults& f = faults();
    ++f.output_writes;
    *put = 0;
    if (f.write_error != 0) return fail_with(f.write_error);
    if (f.output_room == 0) return fail_with(ERROR_DISK_FULL);
    DWORD taken = size < f.most_per_write ? size : f.most_per_write;
    if (taken > f.output_room) taken = static_cast<DWORD>(f.output_room);
    BOOL written = host().write_file(file, bytes, taken, put, at);
    if (written != FALSE && f.output_room != UINT64_MAX) f.output_room -= *put;
    return written;
}

inline BOOL WINAPI set_end_of_file(HANDLE file) {
    if (file == faults().output && faults().truncate_error != 0) {
        return fail_with(faults().truncate_error);
    }
    return host().set_end_of_file(file);
}

inline BOOL WINAPI lock_file_ex(HANDLE file, DWORD flags, DWORD reserved, DWORD low, DWORD high,
                                LPOVERLAPPED at) {
    if (file != faults().output) return host().lock_file_ex(file, flags, reserved, low, high, at);
    if (faults().lock_error != 0) return fail_with(faults().lock_error);
    if (faults().on_lock) faults().on_lock(flags, false);
    BOOL locked = host().lock_file_ex(file, flags, reserved, low, high, at);
    if (faults().on_lock) faults().on_lock(flags, true);
    return locked;
}

inline BOOL WINAPI get_file_information(HANDLE file, LPBY_HANDLE_FILE_INFORMATION information) {
    if (file == faults().input && faults().input_identity_error != 0) {
        return fail_with(faults().input_identity_error);
    }
    if (file == faults().output && faults().output_identity_error != 0) {
        return fail_with(faults().output_identity_error);
    }
    return host().get_file_information(file, information);
}

inline BOOL WINAPI close_handle(HANDLE file) {
    BOOL closed = host().close_handle(file);
    if ((file == faults().input && faults().fail_close_input) ||
        (file == faults().output && faults().fail_close_output)) {
        return fail_with(ERROR_IO_DEVICE);  // released all the same, as Windows does
    }
    return closed;
}

}  // namespace detail

// The faulty calls in place for one test, with no fault set; the host's
// calls come back when it ends.
class faulty_calls {
  public:
    faulty_calls() {
        faults() = file_faults{};
        calls_->create_file = detail::create_file;
        calls_->read_file = detail::read_file;
        calls_->write_file = detail::write_file;
        calls_->set_end_of_file = detail::set_end_of_file;
        calls_->lock_file_ex = detail::lock_file_ex;
        calls_->get_file_information = detail::get_file_information;
        calls_->close_handle = detail::close_handle;
    }

  private:
    swapped_calls calls_;
};

}  // namespace txtcel::testing
