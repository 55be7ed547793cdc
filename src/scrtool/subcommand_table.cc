#include "scrtool/subcommand_table.h"

#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file.h"
#include "platform/scrtool_file.h"
#include "scrtool/status.h"
#include "scrtool/streams.h"

namespace txtcel::scrtool {
namespace {

// A row as registered: its command and, once the command has its options,
// what runs it.
struct registered_row {
    std::string_view name;
    CLI::App* command;
    runner run;  // empty for a row that gathers others
};

// "sauce" of "sauce show"; empty for a row at the top.
std::string_view parent_of(std::string_view name) {
    const std::size_t space = name.rfind(' ');
    return space == std::string_view::npos ? std::string_view{} : name.substr(0, space);
}

const registered_row* find_row(const std::vector<registered_row>& rows, std::string_view name) {
    for (const registered_row& row : rows) {
        if (row.name == name) return &row;
    }
    return nullptr;
}

// Adds each row's command under its parent's, in the table's order.
// Returns false after saying which row is wrong.
bool register_rows(CLI::App& app, const subcommand* rows, std::size_t count,
                   std::vector<registered_row>& registered) {
    for (std::size_t i = 0; i < count; ++i) {
        const subcommand& row = rows[i];
        const std::string_view name = row.name;
        const std::string_view parent = parent_of(name);
        CLI::App* under = &app;
        if (!parent.empty()) {
            const registered_row* gathering = find_row(registered, parent);
            if (gathering == nullptr || gathering->run) {
                complain("internal error: the subcommand '" + std::string(name) +
                         "' has no row of its own above it");
                return false;
            }
            under = gathering->command;
        }
        const std::string_view word = parent.empty() ? name : name.substr(parent.size() + 1);
        try {
            CLI::App* command = under->add_subcommand(std::string(word), row.help);
            registered_row added{name, command, {}};
            if (row.attach == nullptr) {
                command->require_subcommand(1);
            } else {
                added.run = row.attach(*command);
            }
            registered.push_back(std::move(added));
        } catch (const CLI::ConstructionError& error) {
            complain("internal error: the subcommand '" + std::string(name) +
                     "' cannot be registered: " + error.what());
            return false;
        }
    }
    return true;
}

// Says which subcommand is unknown, where CLI11 would say only that one is
// required: the first word that is not an option, at the top and after
// each row that gathers others. Returns true when it said so.
bool refuse_unknown_subcommand(const std::string& program, const std::vector<registered_row>& rows,
                               int argument_count, const char* const* arguments) {
    std::string path;  // the rows chosen so far, as "sauce"
    for (int i = 1; i < argument_count && arguments[i][0] != '-'; ++i) {
        const std::string word = arguments[i];
        std::string name = path;
        if (!name.empty()) name += ' ';
        name += word;
        // One word names one row: "sauce show" as a single argument is none.
        const registered_row* row =
            word.find(' ') == std::string::npos ? find_row(rows, name) : nullptr;
        if (row == nullptr) {
            complain("unknown subcommand '" + printable_name(name) + "' (see " + program +
                     (path.empty() ? "" : " " + path) + " --help)");
            return true;
        }
        if (row->run) return false;  // the words after it are its own
        path = name;
    }
    return false;
}

// Help and the version, as CLI11 writes them, on standard output, with
// lines that end as the system's own do. Returns STATUS_OK, or STATUS_FAILED
// after saying that standard output was closed or its write failed (a full
// disk), as for any output: help that cannot be read is not success. A
// reader that has gone ends the run quietly, as it does any output.
int print_lines(const std::string& text) {
    std::string lines;
    for (char c : text) {
        if (c == '\n') {
            lines += platform::message_line_end();
        } else {
            lines += c;
        }
    }
    if (!platform::standard_stream_open(1)) {
        complain_about(STANDARD_STREAM, "cannot write: " + platform::error_text());
        return STATUS_FAILED;
    }
    platform::file out = platform::standard_output();
    if (!platform::write_all(out, reinterpret_cast<const unsigned char*>(lines.data()),
                             lines.size())) {
        complain_of_failed_write(STANDARD_STREAM);
        return STATUS_FAILED;
    }
    return STATUS_OK;
}

}  // namespace

int run_subcommands(CLI::App& app, const subcommand* rows, std::size_t count, int argument_count,
                    const char* const* arguments) {
    app.require_subcommand(1);
    std::vector<registered_row> registered;
    if (!register_rows(app, rows, count, registered)) return STATUS_FAILED;

    if (refuse_unknown_subcommand(app.get_name(), registered, argument_count, arguments)) {
        return STATUS_USAGE;
    }
    std::ostringstream help;  // or the version, when asked for
    try {
        app.parse(argument_count, arguments);
    } catch (const CLI::ParseError& error) {
        if (error.get_exit_code() != static_cast<int>(CLI::ExitCodes::Success)) {
            // CLI11 quotes what it was given (an unknown option, a value not
            // among the choices): its control bytes are shown as in a name.
            complain(printable_name(error.what()) + " (see " + app.get_name() + " --help)");
            return STATUS_USAGE;
        }
        app.exit(error, help, help);
    }
    // Help and the version go to standard output once the error is gone: a
    // reader that has gone ends the run at once, with nothing half-freed.
    if (!help.str().empty()) return print_lines(help.str());
    // Each row that gathers others requires one of them, so a parse that
    // succeeds has chosen exactly one row that runs.
    for (const registered_row& row : registered) {
        if (row.run && row.command->parsed()) return row.run();
    }
    complain("internal error: the command line chose no subcommand to run");
    return STATUS_FAILED;
}

}  // namespace txtcel::scrtool
