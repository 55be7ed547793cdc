// A stand-in for the DOS services under the DOS file layer: drives, folders
// and files in memory, named as DOS names them (any case, '\' or '/', the
// current drive and folder, names cut to 8.3), devices by their names, and
// any call failed or shortened when told to.
#pragma once

#include <cstdint>
#include <limits>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/dos_calls.h"

namespace txtcel::testing {

// DOS's error codes that the fake gives.
constexpr std::uint16_t DOS_INVALID_FUNCTION = 1;
constexpr std::uint16_t DOS_FILE_NOT_FOUND = 2;
constexpr std::uint16_t DOS_PATH_NOT_FOUND = 3;
constexpr std::uint16_t DOS_ACCESS_DENIED = 5;
constexpr std::uint16_t DOS_INVALID_HANDLE = 6;
constexpr std::uint16_t DOS_INVALID_DRIVE = 15;
constexpr std::uint16_t DOS_GENERAL_FAILURE = 31;

struct fake_dos_machine {
    // The system.
    std::uint8_t major = 5;
    char current_drive = 'C';
    // The drives, each with its current folder ("" for the root, else as
    // function 47h gives it: "DOCS\SUB"). A drive not here does not exist.
    std::map<char, std::string> current_folders = {{'A', ""}, {'C', "DOCS"}};
    // Folders and files by their full names in upper case: "C:\DOCS".
    std::set<std::string> folders = {"C:\\DOCS"};
    std::map<std::string, std::string> files;
    std::set<std::string> read_only;  // files that 3Ch refuses
    // The memory between the program's data and its stack.
    std::size_t free_memory = std::size_t{4} << 20;
    // Bytes the disk still takes: a write takes what fits and says so,
    // unless the fault below is set.
    std::size_t room = std::numeric_limits<std::size_t>::max();
    // A write keeps only what fits but says it took every byte, as DOSBox
    // does when the host's disk is full.
    bool room_unsaid = false;
    // Devices of installed drivers, beside DOS's own: "EMMXXXX0".
    std::set<std::string> driver_devices;

    // Faults, by call number counted from 1 for each kind; 0 never.
    int fail_open = 0;
    int fail_create = 0;
    int fail_read = 0;
    int fail_write = 0;   // to a file or a device; not to standard output
    int short_write = 0;  // takes half of what it is given
    int fail_seek = 0;
    int fail_close = 0;
    int fail_device_information = 0;
    int fail_canonical_name = 0;

    // What happened.
    std::string standard_output;
    // Each call but those to standard output: "3D C:\DOCS\A.TXT".
    std::vector<std::string> log;
    int opens = 0;
    int creates = 0;
    int reads = 0;
    int writes = 0;
    int seeks = 0;
    int closes = 0;
    int device_queries = 0;
    int break_checks = 0;      // 0Bh
    int canonical_names = 0;   // 60h
    int drive_queries = 0;     // 19h
    int folder_queries = 0;    // 47h
    bool empty_write = false;  // a write of 0 bytes, which truncates on DOS
    bool critical_errors_taken = false;
    std::uint8_t critical_errors_major = 0;
    std::set<std::uint16_t> open_handles;
    std::uint8_t input_mode = 0xFF;  // the mode of the last 3Dh

    // The full name DOS gives `name`, in upper case and cut to 8.3, or ""
    // when its drive does not exist.
    std::string full_name(const std::string& name) const;
};

// Puts the fake in place of the DOS services for its lifetime. Only one may
// exist at a time.
class fake_dos {
  public:
    fake_dos();
    ~fake_dos();
    fake_dos(const fake_dos&) = delete;
    fake_dos& operator=(const fake_dos&) = delete;

    fake_dos_machine machine;
};

}  // namespace txtcel::testing
