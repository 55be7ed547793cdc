// Real files for the Windows tests: a temporary folder for each test, files
// written and read whole, the program's standard output caught, and the file
// layer's calls swapped for one test. Names are UTF-8, as the file layer
// takes them.
#pragma once

#include <windows.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "platform/windows_calls.h"
#include "platform/windows_names.h"

namespace txtcel::testing {

inline std::wstring wide(const std::string& name) { return platform::wide_name(name); }

inline bool exists(const std::string& name) {
    return GetFileAttributesW(wide(name).c_str()) != INVALID_FILE_ATTRIBUTES;
}

inline void write_file(const std::string& name, const std::string& bytes) {
    HANDLE file = CreateFileW(wide(name).c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                              CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    DWORD put = 0;
    bool written = file != INVALID_HANDLE_VALUE &&
                   WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &put, nullptr) &&
                   put == bytes.size();
    if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
    if (!written) throw std::runtime_error("cannot write " + name);
}

inline std::string read_file(const std::string& name) {
    HANDLE file = CreateFileW(wide(name).c_str(), GENERIC_READ,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) throw std::runtime_error("cannot read " + name);
    std::string bytes;
    char chunk[65536];
    DWORD got;
    while (ReadFile(file, chunk, sizeof chunk, &got, nullptr) && got > 0) bytes.append(chunk, got);
    CloseHandle(file);
    return bytes;
}

// Whether no handle has the file open: only then does it open unshared.
inline bool nothing_holds(const std::string& name) {
    HANDLE file = CreateFileW(wide(name).c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    CloseHandle(file);
    return true;
}

// The names in a folder, as listed.
inline std::vector<std::string> names_in(const std::string& folder) {
    std::vector<std::string> names;
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW(wide(folder + "\\*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return names;
    do {
        std::string name = platform::narrow_name(found.cFileName);
        if (name != "." && name != "..") names.push_back(name);
    } while (FindNextFileW(search, &found));
    FindClose(search);
    return names;
}

// A folder for one test under the system's temporary folder, removed with
// everything in it.
class temp_folder {
  public:
    temp_folder() {
        wchar_t base[MAX_PATH + 1];
        DWORD length = GetTempPathW(MAX_PATH + 1, base);
        if (length == 0 || length > MAX_PATH) throw std::runtime_error("no temporary folder");
        static unsigned made = 0;
        for (int attempt = 0; attempt < 1000; ++attempt) {
            path_ = platform::narrow_name(std::wstring_view(base, length)) + "txtcel-" +
                    std::to_string(GetCurrentProcessId()) + "-" + std::to_string(++made);
            if (CreateDirectoryW(wide(path_).c_str(), nullptr)) return;
            if (GetLastError() != ERROR_ALREADY_EXISTS) break;
        }
        throw std::runtime_error("cannot make a temporary folder");
    }
    ~temp_folder() { remove(wide(path_)); }
    temp_folder(const temp_folder&) = delete;
    temp_folder& operator=(const temp_folder&) = delete;

    const std::string& path() const { return path_; }
    std::string operator/(const std::string& name) const { return path_ + "\\" + name; }

  private:
    // Removes a folder and all it holds, read-only files too.
    static void remove(const std::wstring& folder) {
        WIN32_FIND_DATAW found;
        HANDLE search = FindFirstFileW((folder + L"\\*").c_str(), &found);
        if (search != INVALID_HANDLE_VALUE) {
            do {
                std::wstring name = found.cFileName;
                if (name == L"." || name == L"..") continue;
                std::wstring path = folder + L"\\" + name;
                if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
                    remove(path);
                } else {
                    SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
                    DeleteFileW(path.c_str());
                }
            } while (FindNextFileW(search, &found));
            FindClose(search);
        }
        RemoveDirectoryW(folder.c_str());
    }

    std::string path_;
};

// Catches what the program writes to standard output while it lives, in a
// file of the folder; the test's own output goes on where it went.
class captured_output {
  public:
    explicit captured_output(const temp_folder& folder) : saved_(GetStdHandle(STD_OUTPUT_HANDLE)) {
        file_ = CreateFileW(wide(folder / "standard output").c_str(), GENERIC_READ | GENERIC_WRITE,
                            FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
        if (file_ == INVALID_HANDLE_VALUE) throw std::runtime_error("cannot catch the output");
        SetStdHandle(STD_OUTPUT_HANDLE, file_);
    }
    ~captured_output() {
        SetStdHandle(STD_OUTPUT_HANDLE, saved_);
        CloseHandle(file_);
    }
    captured_output(const captured_output&) = delete;
    captured_output& operator=(const captured_output&) = delete;

    HANDLE handle() const { return file_; }

    // Everything written so far; what is caught next follows it.
    std::string text() const {
        LARGE_INTEGER start = {};
        SetFilePointerEx(file_, start, nullptr, FILE_BEGIN);
        std::string bytes;
        char chunk[4096];
        DWORD got;
        while (ReadFile(file_, chunk, sizeof chunk, &got, nullptr) && got > 0) {
            bytes.append(chunk, got);
        }
        return bytes;
    }

  private:
    HANDLE saved_;
    HANDLE file_;
};

// The file layer's calls, to be changed by a test; the host's come back when
// it ends.
class swapped_calls {
  public:
    swapped_calls() : saved_(platform::active_windows_calls()) {}
    ~swapped_calls() { platform::active_windows_calls() = saved_; }
    swapped_calls(const swapped_calls&) = delete;
    swapped_calls& operator=(const swapped_calls&) = delete;

    platform::windows_calls* operator->() { return &platform::active_windows_calls(); }

  private:
    platform::windows_calls saved_;
};

}  // namespace txtcel::testing
