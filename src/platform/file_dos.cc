// The file layer on MS-DOS, through the DOS 2.0 file services of INT 21h
// (and function 60h from DOS 3 on). There is no heap: the run's buffers
// come from the memory between the program's data and its stack.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/device_names.h"
#include "platform/dos_calls.h"
#include "platform/file.h"

namespace txtcel::platform {
namespace {

dos_calls& dos() { return active_dos_calls(); }

// The version's major number, known once prepare_process has run. Until
// then the layer keeps to what DOS 2 offers.
std::uint8_t dos_major = 2;

// The most one call reads or writes: its count is a 16-bit register, and
// every buffer of a .COM program fits one segment anyway.
constexpr std::size_t MOST_AT_ONCE = 0x8000;

std::uint16_t chunk_of(std::size_t size) {
    return static_cast<std::uint16_t>(size < MOST_AT_ONCE ? size : MOST_AT_ONCE);
}

std::uint16_t handle_of(const file& f) { return static_cast<std::uint16_t>(f.descriptor); }

// DOS names are upper case: 'a' to 'z' become 'A' to 'Z', other bytes stay.
char upper_case(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// --- Identities ---

// DOS tells nothing like a file's index: a file read is known by its
// canonical name, kept in a slot here while it is open, so that an output
// that is the same file is refused before it is truncated. `device` marks a
// file that has a slot, `serial` says which one. A device read has none.
// An output file is marked too: its `serial` counts the bytes written to it.
constexpr std::uint64_t IDENTIFIED = 1;
constexpr std::uint64_t WRITTEN_FILE = 2;
constexpr std::size_t IDENTITY_SLOTS = 3;

char identities[IDENTITY_SLOTS][CANONICAL_NAME_SIZE];
bool identity_taken[IDENTITY_SLOTS];

bool has_identity(const file& f) {
    return is_open(f) && f.device == IDENTIFIED && f.serial < IDENTITY_SLOTS &&
           identity_taken[f.serial];
}

void release_identity(const file& f) {
    if (has_identity(f)) identity_taken[f.serial] = false;
}

// A canonical name under construction: a drive (or whatever 60h put before
// the first separator) and the components after it, each upper-cased and cut
// to the 8 and 3 characters that DOS keeps of a name and an extension.
class canonical_builder {
  public:
    explicit canonical_builder(char* out) : out_(out) {}

    void put_start(std::string_view start) {
        for (char c : start) put(upper_case(c));
        root_ = used_;
    }

    // Adds every component of `path`, whose separators are '\' and '/'.
    void put_path(std::string_view path) {
        while (!path.empty()) {
            std::size_t separator = path.find_first_of("\\/");
            put_component(path.substr(0, separator));
            if (separator == std::string_view::npos) break;
            path.remove_prefix(separator + 1);
        }
    }

    // Ends the name; a name with no component is the root. Returns false
    // when it did not fit.
    bool finish() {
        if (components_ == 0) put('\\');
        put('\0');
        return fits_;
    }

  private:
    void put(char c) {
        if (used_ < CANONICAL_NAME_SIZE) {
            out_[used_++] = c;
        } else {
            fits_ = false;
        }
    }

    void put_component(std::string_view component) {
        if (component.empty() || component == ".") return;
        if (component == "..") {
            // Back to the separator before the last component; the root
            // has no parent and stays the root.
            if (components_ == 0) return;
            while (used_ > root_ && out_[used_ - 1] != '\\') --used_;
            if (used_ > root_) --used_;
            --components_;
            return;
        }
        put('\\');
        std::size_t dot = component.find('.');
        std::string_view stem = component.substr(0, dot).substr(0, 8);
        for (char c : stem) put(upper_case(c));
        if (dot != std::string_view::npos) {
            std::string_view extension = component.substr(dot + 1).substr(0, 3);
            if (!extension.empty()) put('.');
            for (char c : extension) put(upper_case(c));
        }
        ++components_;
    }

    char* out_;
    std::size_t used_ = 0;
    std::size_t root_ = 0;  // where the first component begins
    std::size_t components_ = 0;
    bool fits_ = true;
};

// The canonical name of `name` on DOS 2, as function 60h gives it from
// DOS 3 on: the drive, then the current directory of that drive unless the
// name starts at the root, then the name's own components. Returns false
// when the drive has no current directory (it does not exist) or the name
// does not fit.
bool build_canonical_name(std::string_view name, char* canonical) {
    std::uint8_t drive;
    if (name.size() >= 2 && name[1] == ':') {
        char letter = upper_case(name[0]);
        if (letter < 'A' || letter > 'Z') return false;
        drive = static_cast<std::uint8_t>(letter - 'A');
        name.remove_prefix(2);
    } else {
        drive = dos().current_drive();
    }
    const char start[] = {static_cast<char>('A' + drive), ':', '\0'};
    canonical_builder builder(canonical);
    builder.put_start(start);
    if (name.empty() || (name[0] != '\\' && name[0] != '/')) {
        char directory[DIRECTORY_SIZE];
        if (dos().current_directory(static_cast<std::uint8_t>(drive + 1), directory) != 0) {
            return false;
        }
        directory[DIRECTORY_SIZE - 1] = '\0';
        builder.put_path(directory);
    }
    builder.put_path(name);
    return builder.finish();
}

// The canonical name of `name`, in the same form whichever way it was
// found, so that two names of one file compare equal. Returns false when
// DOS cannot say.
bool canonical_name_of(const char* name, char* canonical) {
    if (dos_major < 3) return build_canonical_name(name, canonical);
    char given[CANONICAL_NAME_SIZE];
    if (dos().canonical_name(name, given) != 0) return false;
    given[CANONICAL_NAME_SIZE - 1] = '\0';
    // What comes before the first separator (a drive, or the '\\' of a
    // network name) is kept; the components are put in the form above.
    std::string_view text = given;
    std::size_t separator = text.find_first_of("\\/");
    if (separator == 0) separator = text.find_first_not_of("\\/");
    canonical_builder builder(canonical);
    builder.put_start(text.substr(0, separator));
    if (separator != std::string_view::npos) builder.put_path(text.substr(separator));
    return builder.finish();
}

bool is_device(std::uint16_t handle) {
    std::uint16_t information;
    return dos().device_information(handle, information) == 0 && (information & DEVICE_BIT) != 0;
}

// Whether all that was written to an output file is in it. A write can say
// it took every byte where the disk kept fewer (DOSBox does so on a full
// host disk); the file's length, written from its start, tells.
bool holds_what_was_written(const file& f) {
    std::uint32_t end;
    return dos().seek(handle_of(f), FROM_END, 0, end) == 0 && end == f.serial;
}

// --- Memory ---

// The blocks handed out from the free memory, by where they start and end
// there; end 0 is a free record. A run takes three (the load buffer, the
// output name, the output buffer). A new block goes after the last one still
// taken, so the room of blocks released at the top is taken again.
struct memory_block {
    std::size_t start;
    std::size_t end;
};
constexpr std::size_t MEMORY_BLOCKS = 4;
memory_block blocks[MEMORY_BLOCKS];

}  // namespace

bool open_for_reading(const char* name, file& opened) {
    opened = file{};
    std::uint16_t handle;
    if (dos().open(name, READ_ONLY, handle) != 0) return false;
    opened.descriptor = handle;
    if (is_device(handle)) return true;
    // A file is known by its canonical name; one that cannot say it is
    // not read, as its output could not be told from it.
    for (std::size_t slot = 0; slot < IDENTITY_SLOTS; ++slot) {
        if (identity_taken[slot]) continue;
        if (!canonical_name_of(name, identities[slot])) break;
        identity_taken[slot] = true;
        opened.device = IDENTIFIED;
        opened.serial = slot;
        return true;
    }
    close_file(opened);
    return false;
}

bool create_for_writing(const char* name, const file& keep, file& opened) {
    opened = file{};
    // A screen image must not go to the console, a printer or a serial
    // port, and a device name means the device in any folder. NUL is
    // written as it is.
    reserved_device device = reserved_device_in(name, DOS_DEVICES);
    if (device == reserved_device::other) return false;
    // Creating truncates at once, so an output that is the input itself is
    // found by name before it is created.
    if (device == reserved_device::none && has_identity(keep)) {
        char canonical[CANONICAL_NAME_SIZE];
        if (!canonical_name_of(name, canonical)) return false;
        if (std::string_view(canonical) == std::string_view(identities[keep.serial])) return false;
    }
    std::uint16_t handle;
    if (dos().create(name, 0, handle) != 0) return false;
    opened.descriptor = handle;
    // A device that an installed driver brings (EMMXXXX0 under an expanded
    // memory manager) has a name no list holds: DOS says what was opened.
    std::uint16_t information;
    if (dos().device_information(handle, information) != 0 ||
        ((information & DEVICE_BIT) != 0 && (information & NUL_DEVICE_BIT) == 0)) {
        close_file(opened);
        return false;
    }
    if ((information & DEVICE_BIT) == 0) opened.device = WRITTEN_FILE;
    return true;
}

std::int64_t read_load(file& from, unsigned char* buffer, std::size_t size) {
    // DOS looks for Ctrl-C only at some calls, and a read of a file is not
    // one of them unless BREAK is on: it is asked before each load.
    dos().check_break();
    std::uint16_t got = 0;
    if (dos().read(handle_of(from), buffer, chunk_of(size), got) != 0) return -1;
    return got;
}

bool write_all(file& to, const unsigned char* bytes, std::size_t size) {
    while (size > 0) {
        std::uint16_t asked = chunk_of(size);
        std::uint16_t put = 0;
        if (dos().write(handle_of(to), bytes, asked, put) != 0) return false;
        // DOS writes what fits and says no more: a short write is a full
        // disk, and another would only write nothing.
        if (put < asked) return false;
        if (to.device == WRITTEN_FILE) to.serial += put;
        bytes += put;
        size -= put;
    }
    return true;
}

std::int64_t query_length(file& of) {
    // A device (NUL, CON) has no length: a seek there moves nothing and
    // answers 0, which would be taken for an empty file.
    std::uint16_t handle = handle_of(of);
    std::uint16_t information;
    if (dos().device_information(handle, information) != 0 || (information & DEVICE_BIT) != 0) {
        return LENGTH_UNKNOWN;
    }
    std::uint32_t here;
    std::uint32_t end;
    std::uint32_t back;
    if (dos().seek(handle, FROM_HERE, 0, here) != 0) return LENGTH_UNKNOWN;
    if (dos().seek(handle, FROM_END, 0, end) != 0) return LENGTH_UNKNOWN;
    if (dos().seek(handle, FROM_START, static_cast<std::int32_t>(here), back) != 0 ||
        back != here) {
        return POSITION_LOST;
    }
    return end;
}

bool close_file(file& f) {
    if (!is_open(f)) return true;
    std::uint16_t handle = handle_of(f);
    bool complete = f.device != WRITTEN_FILE || holds_what_was_written(f);
    release_identity(f);
    f = file{};
    return dos().close(handle) == 0 && complete;
}

void* allocate_aligned(std::size_t size, std::size_t alignment) {
    unsigned char* memory;
    unsigned char* memory_end;
    dos().free_memory(memory, memory_end);
    auto room = static_cast<std::size_t>(memory_end - memory);
    std::size_t top = 0;
    memory_block* record = nullptr;
    for (memory_block& block : blocks) {
        if (block.end == 0) {
            if (record == nullptr) record = &block;
        } else if (block.end > top) {
            top = block.end;
        }
    }
    // Aligned as an address, wherever the memory starts.
    auto base = reinterpret_cast<std::uintptr_t>(memory);
    std::size_t start = ((base + top + alignment - 1) & ~(alignment - 1)) - base;
    if (record == nullptr || size == 0 || start > room || size > room - start) return nullptr;
    *record = {start, start + size};
    return memory + start;
}

void release_aligned(void* bytes) {
    if (bytes == nullptr) return;
    unsigned char* memory;
    unsigned char* memory_end;
    dos().free_memory(memory, memory_end);
    auto start = static_cast<std::size_t>(static_cast<unsigned char*>(bytes) - memory);
    for (memory_block& block : blocks) {
        if (block.end != 0 && block.start == start) block = {};
    }
}

std::string_view message_line_end() { return "\r\n"; }

void write_standard_output(std::string_view text) {
    file out;
    out.descriptor = STANDARD_OUTPUT;
    write_all(out, reinterpret_cast<const unsigned char*>(text.data()), text.size());
}

void prepare_process() {
    dos_major = static_cast<std::uint8_t>(dos().version() & 0xFF);
    // A missing or write-protected disk is a failure the program reports
    // in its own words, not DOS's "Abort, Retry, Fail?".
    dos().take_critical_errors(dos_major);
}

}  // namespace txtcel::platform
