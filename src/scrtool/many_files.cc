/*
 * Runs one subcommand over several inputs, writing each output beside its input. The loop keeps a
 * queue of the outputs of files started but not finished: start() goes with a push at the back and
 * finish() with a pop at the front, so the two must stay in step. An input that is refused first
 * waits for the queue to empty. A plain function for one file goes through the same loop, behind
 * an adapter whose window is one.
 */
#include "scrtool/many_files.h"

#include <algorithm>
#include <deque>
#include <set>

#include "scrtool/scrtool.h"
#include "scrtool/streams.h"

namespace txtcel::scrtool {
namespace {

// One file at a time: start() runs it whole.
class one_at_a_time final : public staged_run {
  public:
    explicit one_at_a_time(const one_file_run& run) : run_(run) {}
    std::size_t window() const override { return 1; }
    bool may_start_early(const std::string&) override { return false; }
    void start(const std::string& input, const std::string& output) override {
        status_ = run_(input, output);
    }
    int finish() override { return status_; }

  private:
    // Only a reference is kept, so the function must outlive this object.
    const one_file_run& run_;
    int status_ = STATUS_OK;
};

}  // namespace

std::size_t extension_dot(const std::string& name) {
    std::size_t slash = name.find_last_of('/');
    std::size_t base = slash == std::string::npos ? 0 : slash + 1;
    std::size_t dot = name.find_last_of('.');
    // For "a/x.txt" base is 2 and the dot 3, which is returned; for "a/.x" both are 2, so there is
    // none.
    return dot != std::string::npos && dot > base ? dot : std::string::npos;
}

int run_each_beside(const std::vector<std::string>& inputs, const std::string& output,
                    const output_beside& beside, const one_file_run& run) {
    one_at_a_time each(run);
    return run_each_beside(inputs, output, beside, each);
}

int run_each_beside(const std::vector<std::string>& inputs, const std::string& output,
                    const output_beside& beside, staged_run& run) {
    if (!output.empty()) {
        complain("-o names one output; with several files each is written beside its input");
        return STATUS_USAGE;
    }
    const std::set<std::string> named(inputs.begin(), inputs.end());
    std::set<std::string> written;
    std::deque<std::string> under_way;  // the outputs of the files started
    int status = STATUS_OK;
    auto finish_oldest = [&] {
        if (run.finish() == STATUS_OK) {
            // Only a success is recorded: after a failure, a later input with the same output is
            // still run.
            written.insert(under_way.front());
        } else {
            status = STATUS_FAILED;
        }
        under_way.pop_front();
    };
    for (const std::string& input : inputs) {
        const bool standard = input == STANDARD_STREAM;
        const std::string out = standard ? std::string() : beside(input);
        // What this file is, and even whether it is refused, may hang on
        // the files before it; and a refusal is said in its turn. Then they
        // are finished first.
        const bool early = !standard && named.count(out) == 0 && written.count(out) == 0 &&
                           std::find(under_way.begin(), under_way.end(), out) == under_way.end() &&
                           (under_way.empty() || run.may_start_early(input));
        // An early file waits only for a free place: with a window of 4 and 4 under way, one is
        // finished. Any other empties the queue.
        while (!under_way.empty() && (!early || under_way.size() >= run.window())) {
            finish_oldest();
        }
        if (standard) {
            complain("-: standard input has no name to write beside; give it alone");
            status = STATUS_FAILED;
            continue;
        }
        // Looked up again because the loop above may just have added this name.
        if (named.count(out) != 0 || written.count(out) != 0) {
            complain_about(input, "its output " + printable_name(out) +
                                      (named.count(out) != 0 ? " is one of the inputs"
                                                             : " was written by this run already") +
                                      "; it is left out");
            status = STATUS_FAILED;
            continue;
        }
        run.start(input, out);
        // Pushed whatever start() met, since a failure comes out through finish().
        under_way.push_back(out);
    }
    while (!under_way.empty()) finish_oldest();
    return status;
}

}  // namespace txtcel::scrtool
