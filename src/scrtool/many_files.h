// Several inputs in one run, for the subcommands that write each output
// beside its input (png, ansi): the archives of the field hold thousands of
// files, and one run saves each of them a start.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace txtcel::scrtool {

// The output beside an input: its name with another extension.
using output_beside = std::function<std::string(const std::string& input)>;
// Runs the subcommand on one input and its output; returns its status,
// having said what failed.
using one_file_run = std::function<int(const std::string& input, const std::string& output)>;

// A subcommand's run on one file in two steps, so that several files can be
// under way at once: start() does what may go ahead of the files before it,
// and finish() ends the oldest file started. Whatever the files say is said
// in their order, as if each ran alone after the one before.
class staged_run {
  public:
    // How many files may be under way at once.
    virtual std::size_t window() const = 0;
    // Whether `input` may be started while files before it are under way:
    // not when finishing them could change what it holds.
    virtual bool may_start_early(const std::string& input) = 0;
    virtual void start(const std::string& input, const std::string& output) = 0;
    // Ends the oldest file started; returns its status, having said what
    // failed.
    virtual int finish() = 0;

  protected:
    ~staged_run() = default;
};

// --- Interface ---

// Where the extension of `name` starts, at its dot, or std::string::npos
// when it has none: only the last part of a name (after the system's last
// separator) has an extension, and a part that starts with its only dot
// has none.
std::size_t extension_dot(const std::string& name);

// `input` with its extension, if any, replaced by `lower` when that
// extension is in lower case, else by `upper` (as for one without any).
std::string name_beside(const std::string& input, const std::string& lower,
                        const std::string& upper);

// Runs `run` on each of `inputs` (two or more) in turn, each writing the
// output `beside` names. `output` is what -o gave, refused when not empty.
// An input that is standard input, or whose output is one of the inputs or
// was written by this run already, is refused and left out; a file that
// fails is reported (by `run`) and the rest go on. Outputs and inputs are
// compared as files, not as names (see platform::identify_name), when
// each file is started and again when its output is opened. Returns
// STATUS_OK when every file was written, STATUS_USAGE for -o, else
// STATUS_FAILED.
int run_each_beside(const std::vector<std::string>& inputs, const std::string& output,
                    const output_beside& beside, const one_file_run& run);

// Runs a subcommand whose outputs are bytes on its `inputs`: none or one
// (none is standard input) to `output`, several each beside its input as
// `beside` names it (as run_each_beside runs them). Every output is checked
// first to take bytes (check_output_kind): an output beside its input may
// still be a link to a terminal. Returns the run's status.
int run_writing_bytes(const std::vector<std::string>& inputs, const std::string& output,
                      const output_beside& beside, const one_file_run& run);

// The same, with files started ahead of those before them as `run` allows.
int run_each_beside(const std::vector<std::string>& inputs, const std::string& output,
                    const output_beside& beside, staged_run& run);

}  // namespace txtcel::scrtool
