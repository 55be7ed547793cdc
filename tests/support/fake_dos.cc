/*
 * Plays the part of DOS in memory, so that code calling through the table of active_dos_calls can
 * be tested on another host. Building a fake_dos points that table at the functions here and
 * active_machine at its own machine; destroying it empties both again. A call typically goes into
 * the log, is counted against a fault the test may have set, and then works on the machine's
 * files, folders and drives or on the shared map of open handles. Names pass through device_of
 * first and full_name after, so files are keyed by one canonical spelling. All this state is
 * global, so one fake_dos may live at a time.
 */
#include "fake_dos.h"

#include <algorithm>
#include <cstring>
#include <string_view>

namespace txtcel::platform {

// Outside a fake_dos the table is empty: the Linux build has no DOS.
dos_calls& active_dos_calls() {
    // Being a function's own static, the table exists from the first call, whatever the order of
    // static initialisation, and its empty braces leave the entries null. The reference lets
    // fake_dos replace the contents in place.
    static dos_calls active{};
    return active;
}

}  // namespace txtcel::platform

namespace txtcel::testing {
namespace {

// The functions in the table have no parameter for the machine, so they find it here. It is null
// outside a fake_dos, and they use it unchecked.
fake_dos_machine* active_machine = nullptr;

struct open_file {
    std::string name;  // the full name, or the device's
    bool device = false;
    std::size_t position = 0;
};
// Keyed by handle number, and kept in step with the machine's open_handles: new_handle adds to
// both, fake_close removes from both.
std::map<std::uint16_t, open_file> handles;

const char* const DEVICES[] = {"NUL",  "CON",  "PRN",  "AUX",  "CLOCK$", "COM1",
                               "COM2", "COM3", "COM4", "LPT1", "LPT2",   "LPT3"};

// Changes the ASCII letters alone, whatever the locale, so bytes above 0x7F stay as they are.
std::string upper(std::string text) {
    for (char& c : text) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return text;
}

// The device a name opens, whatever its folder and extension, or "".
std::string device_of(const std::string& name) {
    // Without a separator find_last_of gives npos, and npos + 1 wraps to 0, which keeps the whole
    // name. "C:\TMP\nul.txt" leaves "nul.txt" here and "NUL" after the extension is cut.
    std::string last = name.substr(name.find_last_of("\\/:") + 1);
    last = upper(last.substr(0, last.find('.')));
    for (const char* device : DEVICES) {
        if (last == device) return device;
    }
    // The name is in upper case and without its extension by now, so a driver's device must be
    // listed that way to be found.
    if (active_machine->driver_devices.count(last) != 0) return last;
    return "";
}

// The device information word of a device: the device bit, and the bits
// of the standard devices.
std::uint16_t device_word(const std::string& device) {
    std::uint16_t word = platform::DEVICE_BIT;
    if (device == "CON") word |= 0x13;  // console input and output, INT 29h
    if (device == "NUL") word |= platform::NUL_DEVICE_BIT;
    if (device == "CLOCK$") word |= 0x08;
    return word;
}

// A file in the root, such as "C:\A.TXT", has the parent "C:", without a backslash; fake_create
// knows the root by those 2 characters.
std::string parent_of(const std::string& full) { return full.substr(0, full.rfind('\\')); }

// full_name ends a name in a backslash for a root alone, as in "C:\"; the shortest other name,
// "C:\A", has 4 characters.
bool is_root(const std::string& full) { return full.size() == 3; }

void add_to_log(const char* call, const std::string& what) {
    active_machine->log.push_back(std::string(call) + " " + what);
}

// Counts the call and tells whether it is the one to fail, numbered from 1. With a counter that
// starts at 0, a fault of 0 fails nothing.
bool fails(int& counter, int fault) { return ++counter == fault; }

std::uint16_t new_handle(open_file file) {
    // DOS keeps handles 0 to 4 for its standard devices. The lowest free number is taken, so with
    // 5 and 6 open, closing 5 makes the next open get 5 again.
    std::uint16_t handle = 5;
    while (handles.count(handle) != 0) ++handle;
    handles[handle] = std::move(file);
    active_machine->open_handles.insert(handle);
    return handle;
}

std::uint16_t fake_version() { return active_machine->major; }

void fake_check_break() {
    add_to_log("0B", "");
    ++active_machine->break_checks;
}

std::uint16_t fake_open(const char* name, std::uint8_t mode, std::uint16_t& handle) {
    fake_dos_machine& m = *active_machine;
    add_to_log("3D", name);
    m.input_mode = mode;
    if (fails(m.opens, m.fail_open)) return DOS_ACCESS_DENIED;
    // Devices come before any look at the path, so "NUL" opens even under a folder or drive that
    // does not exist.
    if (std::string device = device_of(name); !device.empty()) {
        handle = new_handle({device, true, 0});
        return 0;
    }
    std::string full = m.full_name(name);
    if (full.empty()) return DOS_INVALID_DRIVE;
    if (m.folders.count(full) != 0 || is_root(full)) return DOS_ACCESS_DENIED;
    if (m.files.count(full) == 0) return DOS_FILE_NOT_FOUND;
    handle = new_handle({full, false, 0});
    return 0;
}

std::uint16_t fake_create(const char* name, std::uint16_t, std::uint16_t& handle) {
    fake_dos_machine& m = *active_machine;
    add_to_log("3C", name);
    if (fails(m.creates, m.fail_create)) return DOS_ACCESS_DENIED;
    if (std::string device = device_of(name); !device.empty()) {
        handle = new_handle({device, true, 0});
        return 0;
    }
    std::string full = m.full_name(name);
    if (full.empty()) return DOS_INVALID_DRIVE;
    std::string parent = parent_of(full);
    if (parent.size() > 2 && m.folders.count(parent) == 0) return DOS_PATH_NOT_FOUND;
    if (m.folders.count(full) != 0 || m.read_only.count(full) != 0) return DOS_ACCESS_DENIED;
    // Adds the file when it is new and empties it when it exists, as a DOS create does.
    m.files[full].clear();
    handle = new_handle({full, false, 0});
    return 0;
}

std::uint16_t fake_read(std::uint16_t handle, void* buffer, std::uint16_t size,
                        std::uint16_t& got) {
    fake_dos_machine& m = *active_machine;
    add_to_log("3F", std::to_string(size));
    if (fails(m.reads, m.fail_read)) return DOS_GENERAL_FAILURE;
    auto found = handles.find(handle);
    if (found == handles.end()) return DOS_INVALID_HANDLE;
    open_file& file = found->second;
    got = 0;
    if (file.device) return 0;  // NUL has nothing to read
    const std::string& bytes = m.files[file.name];
    // A position past the end is held to the end, so the subtraction below cannot wrap. With 10
    // bytes and a position of 8, a read of 4 gets 2; the next gets 0, which is how DOS tells the
    // end of a file.
    std::size_t at = std::min(file.position, bytes.size());
    got = static_cast<std::uint16_t>(std::min<std::size_t>(size, bytes.size() - at));
    std::memcpy(buffer, bytes.data() + at, got);
    file.position = at + got;
    return 0;
}

std::uint16_t fake_write(std::uint16_t handle, const void* bytes, std::uint16_t size,
                         std::uint16_t& put) {
    fake_dos_machine& m = *active_machine;
    const char* text = static_cast<const char*>(bytes);
    if (size == 0) m.empty_write = true;
    // Standard output is kept apart before the log and the counter, so messages printed do not
    // shift which write fail_write or short_write names.
    if (handle == platform::STANDARD_OUTPUT) {
        m.standard_output.append(text, size);
        put = size;
        return 0;
    }
    add_to_log("40", std::to_string(size));
    int call = ++m.writes;
    if (call == m.fail_write) return DOS_ACCESS_DENIED;
    auto found = handles.find(handle);
    if (found == handles.end()) return DOS_INVALID_HANDLE;
    open_file& file = found->second;
    put = size;
    if (file.device) return 0;
    if (call == m.short_write) put = static_cast<std::uint16_t>(size / 2);
    // The bytes kept may be fewer than those reported. A short write of 100 gives a put of 50;
    // with a room of 30, 30 are kept and the room falls to 0. The caller is told 30, or still 50
    // when room_unsaid is set.
    std::size_t kept = std::min<std::size_t>(put, m.room);
    // The largest value stands for a disk without limit, so it is never counted down.
    if (m.room != std::numeric_limits<std::size_t>::max()) m.room -= kept;
    if (!m.room_unsaid) put = static_cast<std::uint16_t>(kept);
    std::string& contents = m.files[file.name];
    // Growing first makes the range replaced below exist; after a seek past the end it also fills
    // the gap with zeros.
    if (contents.size() < file.position + kept) contents.resize(file.position + kept);
    contents.replace(file.position, kept, text, kept);
    file.position += kept;
    return 0;
}

std::uint16_t fake_seek(std::uint16_t handle, std::uint8_t origin, std::int32_t offset,
                        std::uint32_t& position) {
    fake_dos_machine& m = *active_machine;
    add_to_log("42", std::to_string(origin) + " " + std::to_string(offset));
    if (fails(m.seeks, m.fail_seek)) return DOS_GENERAL_FAILURE;
    auto found = handles.find(handle);
    if (found == handles.end()) return DOS_INVALID_HANDLE;
    open_file& file = found->second;
    if (file.device) {
        position = 0;
        return 0;
    }
    // An origin that is neither the start nor the current position counts from the end: in a file
    // of 100 bytes an offset of -10 gives 90.
    std::int64_t base = origin == platform::FROM_START ? 0
                        : origin == platform::FROM_HERE
                            ? static_cast<std::int64_t>(file.position)
                            : static_cast<std::int64_t>(m.files[file.name].size());
    file.position = static_cast<std::size_t>(base + offset);
    position = static_cast<std::uint32_t>(file.position);
    return 0;
}

std::uint16_t fake_close(std::uint16_t handle) {
    fake_dos_machine& m = *active_machine;
    add_to_log("3E", std::to_string(handle));
    auto found = handles.find(handle);
    if (found == handles.end()) return DOS_INVALID_HANDLE;
    // DOS releases the handle even when writing out its buffers fails.
    handles.erase(found);
    m.open_handles.erase(handle);
    // Counted after the handle is looked up, unlike the other faults, so closing an unknown handle
    // does not use up a number of fail_close.
    if (fails(m.closes, m.fail_close)) return DOS_ACCESS_DENIED;
    return 0;
}

std::uint16_t fake_device_information(std::uint16_t handle, std::uint16_t& information) {
    fake_dos_machine& m = *active_machine;
    add_to_log("4400", std::to_string(handle));
    if (fails(m.device_queries, m.fail_device_information)) return DOS_INVALID_FUNCTION;
    auto found = handles.find(handle);
    if (found == handles.end()) return DOS_INVALID_HANDLE;
    // A file's word holds its drive number; a device's the device bit.
    information = found->second.device ? device_word(found->second.name) : 0x02;
    return 0;
}

std::uint16_t fake_canonical_name(const char* name, char* canonical) {
    fake_dos_machine& m = *active_machine;
    add_to_log("60", name);
    ++m.canonical_names;
    // DOS has this call from version 3 on. The count above is taken first, so a call refused here
    // still moves fail_canonical_name along.
    if (m.major < 3) return DOS_INVALID_FUNCTION;
    if (m.canonical_names == m.fail_canonical_name) return DOS_PATH_NOT_FOUND;
    // DOS gives a device's canonical name with a forward slash, as in "C:/NUL", which sets it
    // apart from a file's "C:\NUL".
    std::string full = device_of(name).empty() ? m.full_name(name) : "C:/" + device_of(name);
    if (full.empty()) return DOS_INVALID_DRIVE;
    std::memset(canonical, 'x', platform::CANONICAL_NAME_SIZE);  // DOS leaves no zeros past it
    std::memcpy(canonical, full.c_str(), full.size() + 1);
    return 0;
}

std::uint8_t fake_current_drive() {
    add_to_log("19", "");
    ++active_machine->drive_queries;
    // Drives count from 0 here, A being 0, while fake_current_directory takes 1 for A and 0 for
    // the current drive.
    return static_cast<std::uint8_t>(active_machine->current_drive - 'A');
}

std::uint16_t fake_current_directory(std::uint8_t drive, char* directory) {
    fake_dos_machine& m = *active_machine;
    add_to_log("47", std::to_string(drive));
    ++m.folder_queries;
    char letter = drive == 0 ? m.current_drive : static_cast<char>('A' + drive - 1);
    auto found = m.current_folders.find(letter);
    if (found == m.current_folders.end()) return DOS_INVALID_DRIVE;
    std::memcpy(directory, found->second.c_str(), found->second.size() + 1);
    return 0;
}

void fake_take_critical_errors(std::uint8_t major) {
    active_machine->critical_errors_taken = true;
    active_machine->critical_errors_major = major;
}

// More memory than any test gives the program, placed 16 bytes past an
// alignment, as a start-up may leave it.
alignas(64) unsigned char memory[(std::size_t{4} << 20) + 16];

void fake_free_memory(unsigned char*& start, unsigned char*& end) {
    // The caller gets at most 4 MiB, however large free_memory is. The array is not cleared
    // between calls, so bytes of earlier use may still be in it.
    start = memory + 16;
    end = start + std::min(active_machine->free_memory, sizeof memory - 16);
}

}  // namespace

// Gives the one spelling files and folders are keyed by, or "" for a drive without a current
// folder. With "WORK" current on C, "..\data/longfilename.text" starts from WORK, drops it at
// "..", adds DATA and cuts the last part to 8 and 3 characters: "C:\DATA\LONGFILE.TEX".
std::string fake_dos_machine::full_name(const std::string& name) const {
    std::string_view rest = name;
    char drive = current_drive;
    if (rest.size() >= 2 && rest[1] == ':') {
        drive = upper(std::string(1, rest[0]))[0];
        rest.remove_prefix(2);
    }
    auto folder = current_folders.find(drive);
    if (folder == current_folders.end()) return "";
    std::vector<std::string> parts;
    auto add = [&parts](std::string_view path) {
        while (!path.empty()) {
            std::size_t end = path.find_first_of("\\/");
            std::string part = upper(std::string(path.substr(0, end)));
            if (part == "..") {
                // At the root ".." has nothing to drop and stays there.
                if (!parts.empty()) parts.pop_back();
            } else if (!part.empty() && part != ".") {
                std::size_t dot = part.find('.');
                std::string stem = part.substr(0, std::min<std::size_t>(dot, 8));
                std::string extension = dot == std::string::npos ? "" : part.substr(dot + 1, 3);
                if (!extension.empty()) stem.append(".").append(extension);
                parts.push_back(stem);
            }
            // Needed before the next line: npos + 1 is 0, which would remove nothing and loop for
            // ever.
            if (end == std::string_view::npos) break;
            path.remove_prefix(end + 1);
        }
    };
    // A name such as "C:" or "C:A.TXT" is relative to that drive's own current folder, not to the
    // current drive's.
    if (rest.empty() || (rest[0] != '\\' && rest[0] != '/')) add(folder->second);
    add(rest);
    std::string full = std::string(1, drive) + ":";
    for (const std::string& part : parts) full += "\\" + part;
    return parts.empty() ? full + "\\" : full;
}

fake_dos::fake_dos() {
    active_machine = &machine;
    handles.clear();
    // The entries are matched by position, so their order must be that of the members of
    // dos_calls.
    platform::active_dos_calls() = {fake_version,
                                    fake_check_break,
                                    fake_open,
                                    fake_create,
                                    fake_read,
                                    fake_write,
                                    fake_seek,
                                    fake_close,
                                    fake_device_information,
                                    fake_canonical_name,
                                    fake_current_drive,
                                    fake_current_directory,
                                    fake_take_critical_errors,
                                    fake_free_memory};
}

fake_dos::~fake_dos() {
    platform::active_dos_calls() = {};
    handles.clear();
    active_machine = nullptr;
}

}  // namespace txtcel::testing
