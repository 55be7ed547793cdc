// The command line as a table of subcommands, one row each: its name, its
// line of help, and how it takes its options and runs. The rows register
// themselves with CLI11 in the table's order, which is the order of the
// help, and the one row the command line chose is the one that runs.
#pragma once

#include <CLI/CLI.hpp>
#include <cstddef>
#include <functional>
#include <memory>

namespace txtcel::scrtool {

// What runs a subcommand on the options its command line gave; returns
// its exit status.
using runner = std::function<int()>;

struct subcommand {
    // "make"; "sauce show" for the subcommand show of sauce, a row that
    // comes after the row of "sauce".
    const char* name;
    const char* help;
    // Gives the command its options and returns what runs it on them; null
    // for a row such as "sauce" that only gathers the rows named after it,
    // one of which the command line must then choose.
    runner (*attach)(CLI::App& command);
};

// The options a run function takes, for attach_options below.
template <class Options>
Options options_taken_by(int (*run)(const Options&));

// The attach of a row whose options `add_options` adds to its command and
// `run` then runs on: attach_options<add_make_options, run_make>. The
// options live as long as what runs them.
template <auto add_options, auto run>
runner attach_options(CLI::App& command) {
    auto options = std::make_shared<decltype(options_taken_by(run))>();
    add_options(command, *options);
    return [options] { return run(*options); };
}

// --- Interface ---

// Registers the `count` rows under `app`, which names the program and has
// its own help and version, parses the arguments and runs the row they
// chose. Returns that row's status; STATUS_OK after printing help or the
// version on standard output, STATUS_FAILED after saying that it could not
// be written there; STATUS_USAGE after saying what is wrong with
// the command line (an unknown subcommand by its name); STATUS_FAILED
// after saying that the table itself is wrong, when a row names a parent
// that is not before it or the parse chose no row that runs.
int run_subcommands(CLI::App& app, const subcommand* rows, std::size_t count, int argument_count,
                    const char* const* arguments);

}  // namespace txtcel::scrtool
