// Several files drawn at once on a worker pool, each said and written in
// its turn.
#include "scrtool/drawing_ahead.h"

#include <malloc.h>

#include <algorithm>
#include <filesystem>
#include <system_error>
#include <thread>
#include <utility>

#include "platform/scrtool_file.h"

namespace txtcel::scrtool {

namespace {

// The most threads that draw the files of a run at once.
constexpr unsigned MOST_THREADS = 8;

bool is_plain_file(const std::string& name) {
    std::error_code error;
    return std::filesystem::is_regular_file(std::filesystem::status(name, error));
}

void say(const std::string& messages) {
    if (!messages.empty()) platform::write_standard_error(messages);
}

// Messages held when the file was read, held again with the rest.
void complain_held(const std::string& messages) {
    std::string* into = hold_messages(nullptr);
    hold_messages(into);
    if (into != nullptr) *into += messages;
}

}  // namespace

// One file under way: what it said while it was read, to be said in its
// turn, and its drawing.
struct drawing_ahead::job {
    std::string input_name;
    std::string output_name;
    // Closed once read: only the name and kind of the file are kept.
    input_file input;
    // Said before the output is opened, and after: the steps' order.
    std::string opening_messages;
    int opening_status = STATUS_OK;
    std::string reading_messages;
    step_result reading;
    std::unique_ptr<drawing_work> work;
    bool given = false;  // to the pool
    bool whole = false;  // run as one file alone, its status in opening_status
    bool again = false;  // let go unfinished: to be run as one file alone
};

drawing_ahead::drawing_ahead(drawing_kind& kind, worker_pool& pool) : kind_(kind), pool_(pool) {}

drawing_ahead::~drawing_ahead() { let_go(); }

std::size_t drawing_ahead::window() const { return std::max(pool_.size(), 1u); }

bool drawing_ahead::may_start_early(const std::string& input) {
    if (!is_plain_file(input)) return false;
    for (const std::unique_ptr<job>& held : jobs_) {
        std::error_code error;
        std::filesystem::file_status output = std::filesystem::status(held->output_name, error);
        if (output.type() == std::filesystem::file_type::not_found) continue;
        if (error || std::filesystem::equivalent(input, held->output_name, error) || error) {
            return false;
        }
    }
    return true;
}

void drawing_ahead::start(const std::string& input_name, const std::string& output_name) {
    auto held = std::make_unique<job>();
    held->input_name = input_name;
    held->output_name = output_name;
    if ((jobs_.empty() && !is_plain_file(input_name)) || pool_.size() == 0) {
        // Nothing is under way, or the pool is let go: it is drawn as a
        // file alone is, its output opened before it is read.
        held->whole = true;
        held->opening_status = kind_.run_alone(input_name, output_name);
        jobs_.push_back(std::move(held));
        return;
    }
    held->work = kind_.new_work();
    std::string* before = hold_messages(&held->opening_messages);
    int status = check_output_kind(output_name, output_kind::bytes);
    if (status == STATUS_OK) status = held->work->open(input_name, held->input);
    held->opening_status = status;
    if (status == STATUS_OK) {
        hold_messages(&held->reading_messages);
        held->reading = held->work->prepare(held->input);
    }
    hold_messages(before);
    platform::close_file(held->input.file);
    if (status == STATUS_OK && held->reading.status == STATUS_OK &&
        held->work->pixels() <= MOST_SHARED_PIXELS) {
        pool_.give(*held->work);
        held->given = true;
    }
    jobs_.push_back(std::move(held));
}

int drawing_ahead::finish() {
    std::unique_ptr<job> held = std::move(jobs_.front());
    jobs_.pop_front();
    if (held->whole) return held->opening_status;
    if (held->again) return kind_.run_alone(held->input_name, held->output_name);
    std::string said;
    std::string* before = hold_messages(&said);
    step_result result = finish_held(*held);
    hold_messages(before);
    if (result.status != STATUS_OK && result.memory_short) {
        let_go();
        const std::string input_name = std::move(held->input_name);
        const std::string output_name = std::move(held->output_name);
        held.reset();  // what it held of its drawing too
        return kind_.run_alone(input_name, output_name);
    }
    say(said);
    return result.status;
}

// Opens the job's output, says what it said and writes its drawing.
// Returns how it ended, having said what failed.
step_result drawing_ahead::finish_held(job& held) {
    complain_held(held.opening_messages);
    step_result result{held.opening_status, false};
    if (result.status == STATUS_OK) {
        // The input is closed: its output is compared with what it was.
        output_file output;
        result.status = open_output(held.output_name, held.input, output);
        if (result.status == STATUS_OK) {
            complain_held(held.reading_messages);
            result = held.reading;
            if (result.status == STATUS_OK) {
                draw_now(held);
                result = held.work->write(held.input, output);
            }
            result.status = finish_output(output, result.status);
        }
    }
    if (held.given) pool_.wait(*held.work);
    held.work->release();
    return result;
}

// Has the job drawn: by the pool, or, when it is too large to be drawn
// beside others, here with no other drawn meanwhile.
void drawing_ahead::draw_now(job& held) {
    if (held.given) {
        pool_.wait(*held.work);
        return;
    }
    drawing_work& work = *held.work;
    pool_.run_alone([&work] { work.run(); });
}

// Ends the pool's threads and lets go of every file read ahead: each is run
// again as a file alone in its turn.
void drawing_ahead::let_go() {
    pool_.stop();
    for (std::unique_ptr<job>& held : jobs_) {
        if (held->whole) continue;
        // Let go in place: a new allocation here would lie above what is
        // freed, and keep the heap from shrinking.
        held->work->release();
        held->given = false;
        held->again = true;
        std::string().swap(held->opening_messages);
        std::string().swap(held->reading_messages);
    }
    // The C library takes a large block from its heap rather than map it
    // on its own once a block that large has been freed: the drawings to
    // come would then lie in a heap full of the holes the first ones left,
    // and need more room than a run of one file needs. Large blocks are
    // mapped again, as in a run that has freed none.
    mallopt(M_MMAP_THRESHOLD, 128 * 1024);
}

unsigned drawing_threads(std::size_t files) {
    std::size_t cores = std::thread::hardware_concurrency();
    return static_cast<unsigned>(std::min<std::size_t>({cores, MOST_THREADS, files}));
}

}  // namespace txtcel::scrtool
