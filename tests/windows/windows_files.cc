/*
 * Gives the tests real files to work on: whole-file reads and writes, a check for open handles,
 * folder listings, a temporary folder, and standard output sent to a file. UTF-8 names become
 * UTF-16 on their way into the Windows calls, and listed names come back as UTF-8. Failures to set
 * up, write or open throw, while cleanup ignores them. A captured_output keeps its file inside a
 * temp_folder, so it must end before that folder is removed.
 */
#include "windows_files.h"

#include <stdexcept>

namespace txtcel::testing {
namespace {

// Removes a folder and all it holds, read-only files too.
void remove_folder(const std::wstring& folder) {
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW((folder + L"\\*").c_str(), &found);
    if (search != INVALID_HANDLE_VALUE) {
        do {
            std::wstring name = found.cFileName;
            // Following these two entries would recurse without end or climb into the parent
            // folder.
            if (name == L"." || name == L"..") continue;
            std::wstring path = folder + L"\\" + name;
            if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
                remove_folder(path);
            } else {
                // DeleteFileW refuses a read-only file, so the attribute is cleared first.
                SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
                DeleteFileW(path.c_str());
            }
        } while (FindNextFileW(search, &found) != FALSE);
        FindClose(search);
    }
    RemoveDirectoryW(folder.c_str());
}

std::string read_to_end(HANDLE file) {
    std::string bytes;
    char chunk[65536];
    DWORD got;
    // At the end of a file ReadFile succeeds with zero bytes; a failed read also ends the loop,
    // and the bytes so far are returned.
    while (ReadFile(file, chunk, sizeof chunk, &got, nullptr) != FALSE && got > 0) {
        bytes.append(chunk, got);
    }
    return bytes;
}

}  // namespace

void write_file(const std::string& name, const std::string& bytes) {
    HANDLE file = CreateFileW(wide(name).c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                              CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    DWORD put = 0;
    // The count is compared with the full size, so a string too long for a DWORD throws: 2^32 + 5
    // bytes would be cut to 5, and 5 differs from the size.
    bool written =
        file != INVALID_HANDLE_VALUE &&
        WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &put, nullptr) != FALSE &&
        put == bytes.size();
    if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
    if (!written) throw std::runtime_error("cannot write " + name);
}

std::string read_file(const std::string& name) {
    HANDLE file = CreateFileW(wide(name).c_str(), GENERIC_READ,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) throw std::runtime_error("cannot read " + name);
    std::string bytes = read_to_end(file);
    CloseHandle(file);
    return bytes;
}

bool nothing_holds(const std::string& name) {
    // Sharing nothing makes the open fail while another handle can read or write the file. A
    // missing file gives false too.
    HANDLE file = CreateFileW(wide(name).c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    CloseHandle(file);
    return true;
}

std::vector<std::string> names_in(const std::string& folder) {
    std::vector<std::string> names;
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW(wide(folder + "\\*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return names;
    do {
        std::string name = platform::narrow_name(found.cFileName);
        if (name != "." && name != "..") names.push_back(name);
    } while (FindNextFileW(search, &found) != FALSE);
    FindClose(search);
    return names;
}

temp_folder::temp_folder() {
    wchar_t base[MAX_PATH + 1];
    DWORD length = GetTempPathW(MAX_PATH + 1, base);
    // A length above MAX_PATH is the size needed, with no path stored in base.
    if (length == 0 || length > MAX_PATH) throw std::runtime_error("no temporary folder");
    static unsigned made = 0;
    // Each try takes a new number, so if number 1 is left from an earlier process with the same
    // id, number 2 is tried.
    for (int attempt = 0; attempt < 1000; ++attempt) {
        path_ = platform::narrow_name(std::wstring_view(base, length)) + "txtcel-" +
                std::to_string(GetCurrentProcessId()) + "-" + std::to_string(++made);
        if (CreateDirectoryW(wide(path_).c_str(), nullptr) != FALSE) return;
        if (GetLastError() != ERROR_ALREADY_EXISTS) break;
    }
    throw std::runtime_error("cannot make a temporary folder");
}

temp_folder::~temp_folder() { remove_folder(wide(path_)); }

captured_output::captured_output(const temp_folder& folder)
    : saved_(GetStdHandle(STD_OUTPUT_HANDLE)) {
    file_ = CreateFileW(wide(folder / "standard output").c_str(), GENERIC_READ | GENERIC_WRITE,
                        FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, CREATE_ALWAYS,
                        FILE_ATTRIBUTE_NORMAL | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (file_ == INVALID_HANDLE_VALUE) throw std::runtime_error("cannot catch the output");
    SetStdHandle(STD_OUTPUT_HANDLE, file_);
}

captured_output::~captured_output() {
    // Restored before the close, so that standard output never names a closed handle.
    SetStdHandle(STD_OUTPUT_HANDLE, saved_);
    CloseHandle(file_);
}

std::string captured_output::text() const {
    LARGE_INTEGER start = {};
    // Reading shares the file position with writing: it starts at 0 and stops at the end, where
    // the next output is then added.
    SetFilePointerEx(file_, start, nullptr, FILE_BEGIN);
    return read_to_end(file_);
}

}  // namespace txtcel::testing
