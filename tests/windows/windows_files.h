// Real files for the Windows tests: a temporary folder for each test, files
// written and read whole, the program's standard output caught, and the file
// layer's calls swapped for one test. Names are UTF-8, as the file layer
// takes them. The work is done in windows_files.cc.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "platform/file.h"
#include "platform/windows_calls.h"
#include "platform/windows_names.h"

namespace txtcel::testing {

inline std::wstring wide(const std::string& name) { return platform::wide_name(name); }

// The handle a file of the layer holds as an integer.
inline HANDLE handle_of(const platform::file& f) {
    return reinterpret_cast<HANDLE>(f.descriptor);  // NOLINT(performance-no-int-to-ptr)
}

inline bool exists(const std::string& name) {
    return GetFileAttributesW(wide(name).c_str()) != INVALID_FILE_ATTRIBUTES;
}

// Each throws std::runtime_error when the file cannot be written or read.
void write_file(const std::string& name, const std::string& bytes);
std::string read_file(const std::string& name);

// Whether no handle has the file open: only then does it open unshared.
bool nothing_holds(const std::string& name);

// The names in a folder, as listed.
std::vector<std::string> names_in(const std::string& folder);

// A folder for one test under the system's temporary folder, removed with
// everything in it.
class temp_folder {
  public:
    temp_folder();
    ~temp_folder();
    temp_folder(const temp_folder&) = delete;
    temp_folder& operator=(const temp_folder&) = delete;

    const std::string& path() const { return path_; }
    std::string operator/(const std::string& name) const { return path_ + "\\" + name; }

  private:
    std::string path_;
};

// Catches what the program writes to standard output while it lives, in a
// file of the folder; the test's own output goes on where it went.
class captured_output {
  public:
    explicit captured_output(const temp_folder& folder);
    ~captured_output();
    captured_output(const captured_output&) = delete;
    captured_output& operator=(const captured_output&) = delete;

    // Everything written so far; what is caught next follows it.
    std::string text() const;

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
