/*
 * Opens, copies and finishes the streams of a run, and words its complaints. open_input records
 * which file the input is, and open_output uses that to refuse an output that would overwrite it.
 * A byte_writer then gathers bytes for the output_file and marks a failure on it, and
 * finish_output comes last, committing or abandoning what was written; it does not flush, so the
 * writer must have been flushed before. Messages pass through complain(). Two pointers are shared
 * by the whole file, held_lines and output_checked; the functions that set them return the old
 * value, for the caller to put back.
 */
#include "scrtool/streams.h"

#include <algorithm>

#include "platform/name_units.h"
#include "scrtool/status.h"

namespace txtcel::scrtool {
namespace {

// Where complain() puts its lines instead of standard error, if anywhere.
std::string* held_lines = nullptr;

// What open_output asks of an output it opens by name, if anything.
const output_check* output_checked = nullptr;

// An option that was not given leaves its name empty, so that counts as well as "-".
bool is_standard(const std::string& name) { return name.empty() || name == STANDARD_STREAM; }

// The result may point into `name`, so it lasts only as long as that string is unchanged; the
// callers here store it at once.
const char* shown(const std::string& name) {
    return is_standard(name) ? STANDARD_STREAM : name.c_str();
}

// Opens an output that names one of the process's own descriptors, such as
// /dev/stdout: it is that descriptor, written as it is. Returns STATUS_OK,
// or STATUS_FAILED after saying why.
int open_own_descriptor(int descriptor, const input_file& input, output_file& output) {
    // The output gets a duplicate, so that closing it later leaves the process's own descriptor
    // open.
    if (!platform::duplicate_descriptor(descriptor, output.replacement.output)) {
        complain_about(output.name, "cannot write: " + platform::error_text());
        return STATUS_FAILED;
    }
    const platform::file& opened = output.replacement.output;
    // Device and serial together tell whether two names are one file. Only a regular file is
    // refused: a terminal may well be both input and output, but writing to the file being read
    // would spoil it.
    if (input.identity.known && opened.device == input.identity.device &&
        opened.serial == input.identity.serial && platform::is_regular_file(opened)) {
        platform::close_file(output.replacement.output);
        complain_about(output.name, "is the input file; give another output with -o");
        return STATUS_FAILED;
    }
    return STATUS_OK;
}

}  // namespace

std::string printable_name(std::string_view name) {
    std::string shown;
    platform::put_shown_name(name, [&shown](char c) { shown += c; });
    return shown;
}

void complain(std::string_view text) {
    // The whole line is built before anything is written, so that it goes out in one call.
    std::string line = "scrtool: ";
    // Half of a UTF-16 pair in a Windows name is not UTF-8: it is shown as
    // U+FFFD. Lines end as the system's own do.
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Gives the length in bytes of a lone half that starts at i, or 0. The loop's own ++i
        // steps over the last of them, hence half - 1 below: a half of 3 bytes at 5 moves i to 7,
        // and the loop goes on at 8.
        std::size_t half = platform::unpaired_half_at(text, i);
        if (half == 0) {
            line += text[i];
            continue;
        }
        line += platform::REPLACEMENT_CHARACTER;
        i += half - 1;
    }
    line += platform::message_line_end();
    // Held lines have their prefix and line end already, so they can be written out later just as
    // they are.
    if (held_lines != nullptr) {
        *held_lines += line;
        return;
    }
    platform::write_standard_error(line);
}

void complain_of_utf8_problems(std::string_view name, const utf8_problem* problems,
                               std::size_t kept, std::uint64_t count) {
    for (std::size_t i = 0; i < kept; ++i) {
        complain(printable_name(name) + ":" + std::to_string(problems[i].line) + ":" +
                 std::to_string(problems[i].column) + ": " + utf8_problem_text(problems[i]));
    }
    // `count` is all the problems found and `kept` how many of them the array holds. With 10 kept
    // of 12 the last line says "and 2 more problems"; with 10 of 11, "and 1 more problem". The
    // test also keeps the unsigned subtraction from wrapping.
    if (count > kept) {
        std::uint64_t more = count - kept;
        complain_about(name,
                       "and " + std::to_string(more) + " more problem" + (more == 1 ? "" : "s"));
    }
}

// Null sends messages to standard error again. The string must outlive the hold, and putting back
// the returned pointer lets one hold stand inside another.
std::string* hold_messages(std::string* into) {
    std::string* before = held_lines;
    held_lines = into;
    return before;
}

// Only `name` is made printable here. A caller that puts another name into `text` passes it
// through printable_name itself, as finish_output does for the temporary file.
void complain_about(std::string_view name, std::string_view text) {
    std::string line = printable_name(name);
    line += ": ";
    line += text;
    complain(line);
}

void complain_of_failed_write(std::string_view name) {
    // Asked before the message is made: a reader that has gone away, as head does once it has its
    // lines, is a case of its own and not an ordinary failed write.
    if (platform::reader_gone()) platform::end_for_reader_gone();
    complain_about(name, "write failed: " + platform::error_text());
}

int open_input(const std::string& name, input_file& input) {
    // The reset comes before `name` is read, so `name` must not be a reference to input.name.
    input = input_file{};
    input.name = shown(name);
    if (is_standard(name)) {
        if (!platform::standard_stream_open(0)) {
            complain_about(input.name, "cannot open: " + platform::error_text());
            return STATUS_FAILED;
        }
        input.file.take(platform::standard_input());
    } else if (!platform::open_for_reading(name.c_str(), input.file)) {
        complain_about(input.name, "cannot open: " + platform::error_text());
        return STATUS_FAILED;
    }
    input.identity = platform::identity_of(input.file);
    // A file that says it is regular but cannot seek to its end (as some
    // files under /proc) is read as a pipe is.
    if (platform::is_regular_file(input.file)) {
        std::int64_t length = platform::query_length(input.file);
        if (length == platform::POSITION_LOST) {
            complain_about(input.name, "cannot seek back to its start");
            platform::close_file(input.file);
            return STATUS_FAILED;
        }
        // A negative length other than POSITION_LOST means only that the file cannot seek: it
        // stays usable, but as a stream of unknown size. POSITION_LOST is fatal, since reading
        // would begin at the wrong place.
        input.regular = length >= 0;
        input.size = input.regular ? static_cast<std::uint64_t>(length) : 0;
    }
    return STATUS_OK;
}

// Copies a stream into a temporary file, so that it has a size and can be read at any offset, as
// copy_input does. `first` holds bytes the caller has read from the input already; they go in
// ahead of the rest, or the spool would lack its beginning.
int spool_input(input_file& input, const unsigned char* first, std::size_t first_size) {
    if (input.regular) return STATUS_OK;
    platform::file spool;
    if (!platform::create_spool(spool)) {
        complain_about(input.name, "cannot make a spool file: " + platform::error_text());
        return STATUS_FAILED;
    }
    byte_buffer buffer = make_byte_buffer(byte_writer::CAPACITY);
    if (!buffer) {
        complain_about(input.name, "no memory for the input buffer");
        platform::close_file(spool);
        return STATUS_FAILED;
    }
    if (first_size > 0 && !platform::write_all(spool, first, first_size)) {
        complain_about(input.name, "cannot write its spool file: " + platform::error_text());
        platform::close_file(spool);
        return STATUS_FAILED;
    }
    // Starts from the bytes in `first`: 4 of those and loads of 100 and 50 make a size of 154.
    std::uint64_t size = first_size;
    for (;;) {
        std::int64_t got = platform::read_load(input.file, buffer.get(), byte_writer::CAPACITY);
        if (got < 0) {
            complain_about(input.name, "read failed: " + platform::error_text());
            platform::close_file(spool);
            return STATUS_FAILED;
        }
        if (got == 0) break;
        if (!platform::write_all(spool, buffer.get(), static_cast<std::size_t>(got))) {
            complain_about(input.name, "cannot write its spool file: " + platform::error_text());
            platform::close_file(spool);
            return STATUS_FAILED;
        }
        size += static_cast<std::uint64_t>(got);
    }
    // Standard input is left open, as it was found.
    if (input.name == STANDARD_STREAM) input.file.let_go();
    // Only the file, `regular` and `size` change. The name and identity still describe the
    // original input, for messages and for the check in open_output.
    input.file.take(spool);
    input.regular = true;
    input.size = size;
    return STATUS_OK;
}

int copy_input(input_file& input, std::uint64_t offset, std::uint64_t size, byte_writer& out) {
    while (size > 0 && !out.failed()) {
        std::size_t part =
            static_cast<std::size_t>(std::min<std::uint64_t>(size, byte_writer::CAPACITY));
        // The bytes are read straight into the writer's buffer. Only what was got is advanced
        // over, so a short read is no error: with 10 bytes wanted and 6 got, the next round asks
        // for 4 at an offset 6 further on.
        unsigned char* room = out.room(part);
        std::int64_t got = platform::read_at(input.file, offset, room, part);
        if (got < 0) {
            complain_about(input.name, "read failed: " + platform::error_text());
            return STATUS_FAILED;
        }
        if (got == 0) {
            complain_about(input.name, "the file became shorter while it was read");
            return STATUS_FAILED;
        }
        out.advance(static_cast<std::size_t>(got));
        offset += static_cast<std::uint64_t>(got);
        size -= static_cast<std::uint64_t>(got);
    }
    return out.failed() ? STATUS_FAILED : STATUS_OK;
}

int check_output_kind(const std::string& name, output_kind kind) {
    // Text may go to a terminal; only output of kind `bytes` is held back.
    if (kind != output_kind::bytes) return STATUS_OK;
    // A name of one of the process's descriptors (/dev/stdout) is that
    // descriptor, and a terminal there is refused as on standard output.
    bool terminal = false;
    int descriptor = 0;
    if (is_standard(name)) {
        terminal = platform::is_terminal(platform::standard_output());
    } else if (platform::names_own_descriptor(name.c_str(), descriptor)) {
        platform::file opened;
        terminal =
            platform::duplicate_descriptor(descriptor, opened) && platform::is_terminal(opened);
        platform::close_file(opened);
    } else {
        // Any other name of a terminal (/dev/tty) is refused alike.
        terminal = platform::names_terminal(name.c_str());
    }
    if (terminal) {
        complain(
            "will not write binary data to a terminal: give -o FILE, or view a screen image with "
            "scrtool show");
        return STATUS_USAGE;
    }
    return STATUS_OK;
}

// Null removes the check. The pointer is kept, not the check itself, so the check must outlive its
// use.
const output_check* check_outputs(const output_check* check) {
    const output_check* before = output_checked;
    output_checked = check;
    return before;
}

int open_output(const std::string& name, const input_file& input, output_file& output) {
    output = output_file{};
    output.name = shown(name);
    if (is_standard(name)) {
        // A standard output closed before the run holds /dev/null, and
        // what is written there would be lost without a word.
        if (!platform::standard_stream_open(1)) {
            complain_about(output.name, "cannot write: " + platform::error_text());
            return STATUS_FAILED;
        }
        output.standard = true;
        // The process's own standard output is stored like any other file; the `standard` flag is
        // what keeps finish_output and let_go from abandoning it.
        output.replacement.output = platform::standard_output();
        return STATUS_OK;
    }
    // Standard output has returned already and is not checked. A refusal is silent here, so the
    // check itself has to say why.
    if (output_checked != nullptr && !(*output_checked)(name)) return STATUS_FAILED;
    int descriptor = 0;
    if (platform::names_own_descriptor(name.c_str(), descriptor)) {
        return open_own_descriptor(descriptor, input, output);
    }
    switch (platform::begin_replacement(name.c_str(), input.identity, output.replacement)) {
        case platform::replacement_result::ok:
            return STATUS_OK;
        case platform::replacement_result::is_input:
            complain_about(output.name, "is the input file; give another output with -o");
            return STATUS_FAILED;
        case platform::replacement_result::failed:
            break;
    }
    complain_about(output.name, "cannot create: " + platform::error_text());
    return STATUS_FAILED;
}

void output_file::take(output_file& from) noexcept {
    name = std::move(from.name);
    replacement = std::move(from.replacement);
    standard = from.standard;
    failed = from.failed;
    finished = from.finished;
    // Without this, both objects would abandon the same replacement when let go.
    from.finished = true;  // what it held is this one's now
}

void output_file::let_go() noexcept {
    // Makes a second call, or one after finish_output, do nothing.
    if (finished || standard) return;
    finished = true;
    if (platform::is_open(replacement.output) || !replacement.temporary.empty()) {
        platform::abandon_replacement(replacement);
    }
}

int finish_output(output_file& output, int status) {
    // Set whatever the outcome, so that a later let_go cannot abandon what was committed.
    output.finished = true;
    if (output.standard) {
        // What standard output was given stays given; it is not closed. A
        // failed write has been reported by the writer, and fails the run.
        if (status != STATUS_OK) return status;
        return output.failed ? STATUS_FAILED : STATUS_OK;
    }
    // The caller's status wins, so a STATUS_USAGE stays 2; an output that failed under STATUS_OK
    // gives 1.
    if (status != STATUS_OK || output.failed) {
        platform::abandon_replacement(output.replacement);
        return status != STATUS_OK ? status : STATUS_FAILED;
    }
    platform::replacement& replacement = output.replacement;
    const std::string kept_as = "the new file is kept as " + printable_name(replacement.temporary);
    if (!replacement.temporary.empty()) {
        // Has to be ready before the commit starts, since an interruption can come at any point
        // during it.
        replacement.interrupted_notice = "scrtool: " + printable_name(output.name) +
                                         ": interrupted while it was rewritten in place; " +
                                         kept_as + std::string(platform::message_line_end());
    }
    if (platform::commit_replacement(replacement)) return STATUS_OK;
    if (!replacement.temporary_kept) {
        complain_about(output.name, "cannot write: " + platform::error_text());
    } else if (replacement.target_written) {
        // The target is complete in this case, yet the run still ends with STATUS_FAILED, because
        // a stray file is left behind.
        complain_about(output.name, "written, but its temporary file " +
                                        printable_name(replacement.temporary) +
                                        " cannot be removed: " + platform::error_text());
    } else {
        // The copy in place stopped part way: the target may be cut short.
        complain_about(output.name, "cannot write: " + platform::error_text() +
                                        "; it may be cut short, and " + kept_as);
    }
    if (replacement.temporary_kept) platform::forget_kept_temporary();
    return STATUS_FAILED;
}

bool byte_writer::start(output_file& output) {
    // Only the address is kept: the output must outlive the writer and stay where it is.
    output_ = &output;
    buffer_ = make_byte_buffer(CAPACITY);
    if (!buffer_) {
        complain_about(output.name, "no memory for the output buffer");
        output.failed = true;
        return false;
    }
    return true;
}

bool byte_writer::flush() {
    // After a failure the waiting bytes are dropped and nothing more is written, so the failed
    // write is reported once.
    if (failed()) {
        used_ = 0;
        return false;
    }
    if (used_ > 0 && !platform::write_all(output_->file(), buffer_.get(), used_)) {
        complain_of_failed_write(output_->name);
        output_->failed = true;
    }
    used_ = 0;
    return !output_->failed;
}

void byte_writer::put_large(const void* bytes, std::size_t size) {
    const auto* from = static_cast<const unsigned char*>(bytes);
    while (size > 0) {
        // Flushes only when the buffer is full and bytes remain, so the last part stays in it
        // until flush(). If CAPACITY were 100, with 90 used and 250 to put, the parts would be 10,
        // 100, 100 and 40, with three writes and 40 left waiting.
        if (used_ == CAPACITY && !flush()) return;
        std::size_t part = std::min(size, CAPACITY - used_);
        std::memcpy(buffer_.get() + used_, from, part);
        used_ += part;
        from += part;
        size -= part;
    }
}

}  // namespace txtcel::scrtool
