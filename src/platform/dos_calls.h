// The DOS services under the file layer, each an INT 21h function (INT 24h
// for the critical error handler), gathered in one table so that tests can
// put failing or partial versions in their place. Every call that DOS
// reports on by the carry flag returns DOS's error code when it fails and 0
// when it succeeds; DOS has no error code 0.
#pragma once

#include <cstdint>

namespace txtcel::platform {

// The size of the buffer that function 60h fills with a canonical name.
constexpr unsigned CANONICAL_NAME_SIZE = 128;

// The size of the buffer that function 47h fills with a directory.
constexpr unsigned DIRECTORY_SIZE = 64;

// Bits of the device information of IOCTL 4400h: a device, and among
// devices the NUL device.
constexpr std::uint16_t DEVICE_BIT = 0x80;
constexpr std::uint16_t NUL_DEVICE_BIT = 0x04;

// Open modes of function 3Dh, and the origins of a seek (42h).
constexpr std::uint8_t READ_ONLY = 0;
constexpr std::uint8_t FROM_START = 0;
constexpr std::uint8_t FROM_HERE = 1;
constexpr std::uint8_t FROM_END = 2;

// DOS's handle of standard output.
constexpr std::uint16_t STANDARD_OUTPUT = 1;

struct dos_calls {
    // 30h: the version, the major number in the low byte.
    std::uint16_t (*version)();
    // 0Bh: whether standard input has a character waiting. DOS looks for
    // Ctrl-C and Ctrl-Break at this call, whatever BREAK says, and ends the
    // program through INT 23h when it finds one.
    void (*check_break)();
    // 3Dh: opens an existing file in `mode`.
    std::uint16_t (*open)(const char* name, std::uint8_t mode, std::uint16_t& handle);
    // 3Ch: creates a file, or truncates an existing one, with `attributes`.
    std::uint16_t (*create)(const char* name, std::uint16_t attributes, std::uint16_t& handle);
    // 3Fh: reads up to `size` bytes; `got` is 0 at the end of the file.
    std::uint16_t (*read)(std::uint16_t handle, void* buffer, std::uint16_t size,
                          std::uint16_t& got);
    // 40h: writes `size` bytes; `put` is fewer when the disk is full. A size
    // of 0 truncates the file at its position, so it is never asked for.
    std::uint16_t (*write)(std::uint16_t handle, const void* bytes, std::uint16_t size,
                           std::uint16_t& put);
    // 42h: moves the position by `offset` from `origin`.
    std::uint16_t (*seek)(std::uint16_t handle, std::uint8_t origin, std::int32_t offset,
                          std::uint32_t& position);
    // 3Eh: closes the handle.
    std::uint16_t (*close)(std::uint16_t handle);
    // 4400h: the device information word of the handle.
    std::uint16_t (*device_information)(std::uint16_t handle, std::uint16_t& information);
    // 60h (DOS 3 and later): the canonical form of `name`, in a buffer of
    // CANONICAL_NAME_SIZE bytes.
    std::uint16_t (*canonical_name)(const char* name, char* canonical);
    // 19h: the current drive, 0 for A.
    std::uint8_t (*current_drive)();
    // 47h: the current directory of `drive` (1 for A), without the drive or
    // the leading '\', in a buffer of DIRECTORY_SIZE bytes.
    std::uint16_t (*current_directory)(std::uint8_t drive, char* directory);
    // 25h: makes the program's handler the one for critical errors (INT
    // 24h) until the program ends, when DOS puts its own back. `major` is
    // the DOS version's: from 3 on, a call may be answered with Fail.
    void (*take_critical_errors)(std::uint8_t major);
    // Not a call: the memory between the program's data and its stack,
    // which is the program's to use, from `start` up to `end`.
    void (*free_memory)(unsigned char*& start, unsigned char*& end);
};

// The machine's own services, and the table in use, which starts as them.
// The DOS build defines both in dos_calls.cc; elsewhere only a fake DOS
// gives a table, which is empty until a test fills it.
const dos_calls& host_dos_calls();
dos_calls& active_dos_calls();

}  // namespace txtcel::platform
