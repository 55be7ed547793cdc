#include "scrtool/many_files.h"

#include <deque>
#include <optional>
#include <set>
#include <tuple>

#include "platform/name_parts.h"
#include "platform/scrtool_file.h"
#include "scrtool/status.h"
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

using identity = std::optional<platform::name_identity>;

// What `name` reaches now, if that can be told; a name that cannot be
// told is no other file's, and fails when it is opened.
identity identify(const std::string& name) {
    platform::name_identity found;
    if (!platform::identify_name(name.c_str(), found)) return std::nullopt;
    return found;
}

bool same(const identity& a, const identity& b) { return a && b && *a == *b; }

struct identity_order {
    bool operator()(const platform::name_identity& a, const platform::name_identity& b) const {
        return std::tie(a.device, a.serial, a.missing_name) <
               std::tie(b.device, b.serial, b.missing_name);
    }
};
using identity_set = std::set<platform::name_identity, identity_order>;

// An output of the run, and the input it is made from.
struct output_of {
    std::string input;
    std::string name;
};

// The files a run must not write over, known by what their names reach
// rather than by how they are spelled: "./menu.ans", "sub/../menu.ans", a
// link to it and (on Windows) "MENU.ANS" are all menu.ans. Each output is
// compared with them as it is started and again as it is opened.
class outputs_in_hand {
  public:
    explicit outputs_in_hand(const std::vector<std::string>& inputs) {
        for (const std::string& input : inputs) {
            if (input == STANDARD_STREAM) continue;
            if (identity file = identify(input)) inputs_.insert(*file);
        }
    }

    // Why `name` may not be written now, in a message's words, or nothing
    // when it may. It is compared with the outputs under way up to `ahead`
    // of them.
    std::string clash(const std::string& name, std::size_t ahead) const {
        const identity now = identify(name);
        std::string why;
        if (now && inputs_.count(*now) != 0) {
            why = " is one of the inputs";
        } else if (now && written_.count(*now) != 0) {
            why = " was written by this run already";
        } else {
            for (std::size_t i = 0; i < ahead && i < under_way_.size(); ++i) {
                if (same(identify(under_way_[i].name), now)) {
                    why = " is the output of a file before it";
                }
            }
        }
        return why.empty() ? why : "its output " + printable_name(name) + why + "; it is left out";
    }

    std::size_t under_way() const { return under_way_.size(); }

    void start(const std::string& input, const std::string& name) {
        under_way_.push_back({input, name});
        opening_ = under_way_.size() - 1;
    }

    // The oldest output under way is about to be finished.
    void finishing() { opening_ = 0; }

    // The oldest output under way is done; when it was written, what it
    // is now joins the files not to be written over.
    void finished(bool written) {
        if (written) {
            if (identity file = identify(under_way_.front().name)) written_.insert(*file);
        }
        under_way_.pop_front();
    }

    // The check open_output makes of the output it opens: the one started
    // or finished now.
    bool may_open(const std::string& name) const {
        if (opening_ >= under_way_.size() || under_way_[opening_].name != name) return true;
        std::string why = clash(name, opening_);
        if (why.empty()) return true;
        complain_about(under_way_[opening_].input, why);
        return false;
    }

  private:
    identity_set inputs_;
    identity_set written_;
    std::deque<output_of> under_way_;
    std::size_t opening_ = 0;
};

}  // namespace

std::size_t extension_dot(const std::string& name) {
    std::size_t base = platform::last_part_start(name);
    std::size_t dot = name.find_last_of('.');
    return dot != std::string::npos && dot > base ? dot : std::string::npos;
}

std::string name_beside(const std::string& input, const std::string& lower,
                        const std::string& upper) {
    std::size_t dot = extension_dot(input);
    bool in_lower = dot != std::string::npos;
    for (std::size_t i = dot + 1; in_lower && i < input.size(); ++i) {
        if (input[i] >= 'A' && input[i] <= 'Z') in_lower = false;
    }
    return input.substr(0, dot) + "." + (in_lower ? lower : upper);
}

int run_each_beside(const std::vector<std::string>& inputs, const std::string& output,
                    const output_beside& beside, const one_file_run& run) {
    one_at_a_time each(run);
    return run_each_beside(inputs, output, beside, each);
}

int run_writing_bytes(const std::vector<std::string>& inputs, const std::string& output,
                      const output_beside& beside, const one_file_run& run) {
    const auto checked = [&run](const std::string& input, const std::string& to) {
        if (int status = check_output_kind(to, output_kind::bytes)) return status;
        return run(input, to);
    };
    if (inputs.size() <= 1) return checked(inputs.empty() ? "" : inputs.front(), output);
    return run_each_beside(inputs, output, beside, checked);
}

int run_each_beside(const std::vector<std::string>& inputs, const std::string& output,
                    const output_beside& beside, staged_run& run) {
    if (!output.empty()) {
        complain("-o names one output; with several files each is written beside its input");
        return STATUS_USAGE;
    }
    outputs_in_hand outputs(inputs);
    const output_check check = [&outputs](const std::string& name) {
        return outputs.may_open(name);
    };
    const output_check* checked_before = check_outputs(&check);
    int status = STATUS_OK;
    auto finish_oldest = [&] {
        outputs.finishing();
        const bool written = run.finish() == STATUS_OK;
        outputs.finished(written);
        if (!written) status = STATUS_FAILED;
    };
    for (const std::string& input : inputs) {
        const bool standard = input == STANDARD_STREAM;
        const std::string out = standard ? std::string() : beside(input);
        // What this file is, and even whether it is refused, may hang on
        // the files before it; and a refusal is said in its turn. Then they
        // are finished first.
        const bool early = !standard && outputs.clash(out, outputs.under_way()).empty() &&
                           (outputs.under_way() == 0 || run.may_start_early(input));
        while (outputs.under_way() > 0 && (!early || outputs.under_way() >= run.window())) {
            finish_oldest();
        }
        if (standard) {
            complain("-: standard input has no name to write beside; give it alone");
            status = STATUS_FAILED;
            continue;
        }
        // Looked at again: the outputs finished meanwhile may be this one.
        if (std::string why = outputs.clash(out, outputs.under_way()); !why.empty()) {
            complain_about(input, why);
            status = STATUS_FAILED;
            continue;
        }
        outputs.start(input, out);
        run.start(input, out);
    }
    while (outputs.under_way() > 0) finish_oldest();
    check_outputs(checked_before);
    return status;
}

}  // namespace txtcel::scrtool
