// The Windows calls under the file layer, gathered in one table so that
// tests can put failing or partial versions in their place. Only the
// Windows build has it.
#pragma once

#include <windows.h>

namespace txtcel::platform {

struct windows_calls {
    HANDLE(WINAPI* create_file)
    (LPCWSTR name, DWORD access, DWORD sharing, LPSECURITY_ATTRIBUTES security, DWORD disposition,
     DWORD flags, HANDLE template_file);
    BOOL(WINAPI* read_file)(HANDLE file, LPVOID buffer, DWORD size, LPDWORD read, LPOVERLAPPED at);
    BOOL(WINAPI* write_file)
    (HANDLE file, LPCVOID bytes, DWORD size, LPDWORD written, LPOVERLAPPED at);
    BOOL(WINAPI* set_end_of_file)(HANDLE file);
    BOOL(WINAPI* lock_file_ex)
    (HANDLE file, DWORD flags, DWORD reserved, DWORD low, DWORD high, LPOVERLAPPED at);
    BOOL(WINAPI* get_file_information)(HANDLE file, LPBY_HANDLE_FILE_INFORMATION information);
    DWORD(WINAPI* get_file_type)(HANDLE file);
    BOOL(WINAPI* get_file_size_ex)(HANDLE file, PLARGE_INTEGER size);
    BOOL(WINAPI* close_handle)(HANDLE file);
};

// The host's own calls.
const windows_calls& host_windows_calls();

// The table in use; starts as host_windows_calls().
windows_calls& active_windows_calls();

}  // namespace txtcel::platform
