// Several files drawn at once: each is read, and what is drawn of it made
// ready, on the calling thread, and drawn on a worker pool's threads; then,
// in the files' order, its output is opened, what it said is said and its
// drawing written. What a file is prepared into, and how that is drawn and
// written, is the output's own (png's pictures, another output's pages):
// it gives a drawing_kind.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>

#include "scrtool/many_files.h"
#include "scrtool/status.h"
#include "scrtool/streams.h"
#include "scrtool/worker_pool.h"

namespace txtcel::scrtool {

// What a step of a file ended with: its status, and whether it failed for
// want of memory, which the file drawn alone, with nothing else under way,
// may not lack. Only the status is the file's: it is what a run returns.
struct step_result {
    int status = STATUS_OK;
    bool memory_short = false;
};

// One file's drawing in its steps, each after the one before: open and
// prepare on the thread that starts it, run() on any thread (drawing, it
// says nothing and touches no file), write on the thread that finishes it.
class drawing_work : public worker_pool::task {
  public:
    virtual ~drawing_work() = default;

    // Opens the input named `name` into `input` as a run of the file alone
    // does before it opens the output. Returns the status, having said
    // what failed.
    virtual int open(const std::string& name, input_file& input) = 0;
    // Reads the open input and makes ready what is drawn of it. Returns how
    // it ended, having said what failed.
    virtual step_result prepare(input_file& input) = 0;
    // The pixels its drawing holds, once prepared: a drawing of more than
    // MOST_SHARED_PIXELS is drawn with no other.
    virtual std::uint64_t pixels() const = 0;
    // Writes what was drawn to `output`, or says why there is none. Returns
    // how it ended.
    virtual step_result write(const input_file& input, output_file& output) = 0;
    // Frees what it holds, prepared or drawn, in place: it is not drawn or
    // written after.
    virtual void release() = 0;
};

// What drawing_ahead draws files into.
class drawing_kind {
  public:
    // A file's drawing, not yet opened.
    virtual std::unique_ptr<drawing_work> new_work() = 0;
    // Runs one file as a run of it alone does: its output opened before
    // its input is read, and drawn with no other. Returns its status,
    // having said what failed.
    virtual int run_alone(const std::string& input, const std::string& output) = 0;

  protected:
    ~drawing_kind() = default;
};

// The most pixels of a drawing made while others are: a larger one is
// drawn with no other, so that the pictures drawn at once, each held whole
// with its encoding, take some tens of MB each at most. A file of 80
// columns and 1,500 rows of the VGA font has 15 million.
constexpr std::uint64_t MOST_SHARED_PIXELS = 16000000;

// Several files drawn at once, as run_each_beside starts and finishes
// them. Only one output is open at a time, so that an interrupted or
// failed run leaves no temporary file, as with one file, and an input is
// closed once it is held, so that the files read ahead take no
// descriptors.
//
// A file that memory was short for, beside the pool's threads and the
// files read ahead (a step of it ended short of memory), is run again as a
// file alone once they are let go, what it said dropped; so is every file
// after it, one at a time: a run short of memory does what one run per
// file does. Its status is that of the run alone.
class drawing_ahead final : public staged_run {
  public:
    drawing_ahead(drawing_kind& kind, worker_pool& pool);
    ~drawing_ahead();
    drawing_ahead(const drawing_ahead&) = delete;
    drawing_ahead& operator=(const drawing_ahead&) = delete;

    std::size_t window() const override;
    // A regular file that no output under way may be: what is read ahead
    // is what it would hold once they are written. A pipe, a device or a
    // name that is not there yet waits for them.
    bool may_start_early(const std::string& input) override;
    void start(const std::string& input_name, const std::string& output_name) override;
    int finish() override;

  private:
    struct job;

    step_result finish_held(job& held);
    void draw_now(job& held);
    void let_go();

    drawing_kind& kind_;
    worker_pool& pool_;
    std::deque<std::unique_ptr<job>> jobs_;
};

// --- Interface ---

// How many threads draw `files` files: one a core, up to 8, and none
// beyond a thread a file.
unsigned drawing_threads(std::size_t files);

}  // namespace txtcel::scrtool
