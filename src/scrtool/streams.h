// What every subcommand shares: its messages, its input (a file or standard
// input) and its output (a file written through a temporary file, a device,
// or standard output), and a buffered writer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <string_view>
#include <utility>

#include "conversion/byte_buffer.h"
#include "conversion/utf8_text.h"
#include "platform/scrtool_file.h"

namespace txtcel::scrtool {

// How standard input and output are named, on the command line and in
// messages.
constexpr const char* STANDARD_STREAM = "-";

// The code page of text read or written.
enum class encoding { cp437, utf8 };

// An input's open file, closed when it goes, or when another is moved or
// taken into its place.
class input_handle : public platform::file {
  public:
    input_handle() = default;
    input_handle(input_handle&& from) noexcept : platform::file(from) { from.let_go(); }
    input_handle& operator=(input_handle&& from) noexcept {
        if (this != &from) {
            platform::close_file(*this);
            platform::file::operator=(from);
            from.let_go();
        }
        return *this;
    }
    input_handle(const input_handle&) = delete;
    input_handle& operator=(const input_handle&) = delete;
    ~input_handle() { platform::close_file(*this); }

    // Holds `given`, having closed the file it held.
    void take(const platform::file& given) noexcept {
        platform::close_file(*this);
        platform::file::operator=(given);
    }
    // Holds the file no more, unclosed: for a caller that gave it to a
    // stream that closes it.
    void let_go() { platform::file::operator=(platform::file{}); }
};

// An input, closed when it goes.
struct input_file {
    std::string name;  // as given; "-" for standard input
    input_handle file;
    // What the file opened is, kept once it is closed (and when a pipe is
    // spooled), so that an output that is that file is still refused.
    platform::file_identity identity;
    bool regular = false;    // a disk file: its size and offsets mean something
    std::uint64_t size = 0;  // of a regular file
};

// An output, and what becomes of it: one that goes unfinished is abandoned
// as finish_output abandons a failed one, its temporary file removed and its
// target left as it was.
struct output_file {
    std::string name;  // as given; "-" for standard output
    platform::replacement replacement;
    bool standard = false;
    bool failed = false;
    bool finished = false;  // by finish_output: nothing is left to do
    platform::file& file() { return replacement.output; }

    output_file() = default;
    output_file(output_file&& from) noexcept { take(from); }
    output_file& operator=(output_file&& from) noexcept {
        if (this != &from) {
            let_go();
            take(from);
        }
        return *this;
    }
    output_file(const output_file&) = delete;
    output_file& operator=(const output_file&) = delete;
    ~output_file() { let_go(); }

  private:
    void take(output_file& from) noexcept;
    void let_go() noexcept;
};

// What the output will carry: text may go to a terminal, bytes may not.
enum class output_kind { text, bytes };

// --- Interface ---

// Prints "scrtool: " and `text` as one line on standard error.
void complain(std::string_view text);

// Prints "scrtool: NAME: " and `text`, NAME as printable_name shows it.
void complain_about(std::string_view name, std::string_view text);

// While `into` is not null, complain() adds its lines to it instead of
// writing them: a file read ahead of the files before it keeps its messages
// until its turn. Returns where they went before (null: standard error).
std::string* hold_messages(std::string* into);

// Says that a write to the output `name` failed, in the system's words.
// But a pipe that nobody reads any more (its reader, such as head(1), has
// what it wants) is no failure to report: the run ends at once, quietly,
// as platform::end_for_reader_gone ends it.
void complain_of_failed_write(std::string_view name);

// A file name for a message, as platform::put_shown_name shows it: each
// control byte as '?', so that a name cannot move the cursor or forge a
// line.
std::string printable_name(std::string_view name);

// Says the first `kept` of the `count` problems of the UTF-8 text `name`,
// each as "NAME:LINE:COLUMN: WHAT", and then how many more there were.
void complain_of_utf8_problems(std::string_view name, const utf8_problem* problems,
                               std::size_t kept, std::uint64_t count);

// Opens `name` ("-" or empty for standard input). Returns STATUS_OK, or
// STATUS_FAILED after saying why.
int open_input(const std::string& name, input_file& input);

// Makes a pipe's input a regular file, by copying it to a spool file that is
// removed when it is closed, for a subcommand that must know the input's
// size or read its end first. A regular file is left as it is. Returns
// STATUS_OK, or STATUS_FAILED after saying why. `first_size` bytes at
// `first`, read from the pipe already, go into the spool file before the
// rest.
int spool_input(input_file& input, const unsigned char* first = nullptr,
                std::size_t first_size = 0);

// Copies `size` bytes of a regular input from `offset` to the writer.
// Returns STATUS_OK, or STATUS_FAILED after saying why.
class byte_writer;
int copy_input(input_file& input, std::uint64_t offset, std::uint64_t size, byte_writer& out);

// Whether the output named `name` ("-" or empty for standard output) may take
// `kind`: bytes never go to a terminal, on standard output or on a name of
// it such as /dev/stdout, or on any name of a terminal (/dev/tty). Says why
// not, pointing to -o and to scrtool show, and returns STATUS_USAGE; else
// STATUS_OK. Called before anything is read.
int check_output_kind(const std::string& name, output_kind kind);

// What open_output asks, while it is set, of each output it opens by
// name: whether that output may be written. One that may not is refused,
// the check having said why.
using output_check = std::function<bool(const std::string& name)>;

// Makes open_output ask `check` (none when null) until it is set again.
// Returns the check set before.
const output_check* check_outputs(const output_check* check);

// Opens the output named `name`: a regular or new file through a temporary
// file, anything else directly; a name of one of the process's own
// descriptors (/dev/fd/N, or any name of the file a standard stream is, as
// /dev/stdout) is that descriptor, written as it is.
// An output that is the input itself (the file opened as the input, open
// or closed since: see input_file::identity) is refused, and so is a standard
// output (or descriptor) that was closed when the run started. Returns
// STATUS_OK, or STATUS_FAILED after saying why.
int open_output(const std::string& name, const input_file& input, output_file& output);

// Ends the output: with `succeeded` a temporary file is renamed over its
// target, otherwise it is removed and the target left as it was (standard
// output keeps what it was given). Returns STATUS_OK, or STATUS_FAILED
// after saying why the output could not be finished; `status` is returned
// as it is when the run had already failed.
int finish_output(output_file& output, int status);

// A buffered writer of bytes to an output. A failed write is reported once,
// with the output's name, and everything after it is dropped.
class byte_writer {
  public:
    static constexpr std::size_t CAPACITY = std::size_t{256} * 1024;

    // Returns false (saying so) when its buffer cannot be allocated.
    bool start(output_file& output);
    void put(const void* bytes, std::size_t size) {
        if (size == 0) return;  // an empty vector's bytes may be no pointer at all
        if (size > CAPACITY - used_) {
            put_large(bytes, size);
            return;
        }
        std::memcpy(buffer_.get() + used_, bytes, size);
        used_ += size;
    }
    void put(std::string_view text) { put(text.data(), text.size()); }
    // Room for `size` bytes (at most CAPACITY) at the end of the buffer, for
    // a caller that writes them itself and then calls advance().
    unsigned char* room(std::size_t size) {
        if (size > CAPACITY - used_) flush();
        return buffer_.get() + used_;
    }
    void advance(std::size_t size) { used_ += size; }
    // Writes out what is buffered. Returns false when a write has failed.
    bool flush();
    bool failed() const { return output_ == nullptr || output_->failed; }

  private:
    void put_large(const void* bytes, std::size_t size);

    output_file* output_ = nullptr;
    byte_buffer buffer_;
    std::size_t used_ = 0;
};

}  // namespace txtcel::scrtool
