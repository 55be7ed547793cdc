#include "scrtool/many_files.h"

#include <set>

#include "scrtool/scrtool.h"
#include "scrtool/streams.h"

namespace txtcel::scrtool {

int run_each_beside(const std::vector<std::string>& inputs, const std::string& output,
                    const output_beside& beside, const one_file_run& run) {
    if (!output.empty()) {
        complain("-o names one output; with several files each is written beside its input");
        return STATUS_USAGE;
    }
    const std::set<std::string> named(inputs.begin(), inputs.end());
    std::set<std::string> written;
    int status = STATUS_OK;
    for (const std::string& input : inputs) {
        if (input == STANDARD_STREAM) {
            complain("-: standard input has no name to write beside; give it alone");
            status = STATUS_FAILED;
            continue;
        }
        const std::string out = beside(input);
        if (named.count(out) != 0 || written.count(out) != 0) {
            complain_about(input, "its output " + printable_name(out) +
                                      (named.count(out) != 0 ? " is one of the inputs"
                                                             : " was written by this run already") +
                                      "; it is left out");
            status = STATUS_FAILED;
            continue;
        }
        if (run(input, out) == STATUS_OK) {
            written.insert(out);
        } else {
            status = STATUS_FAILED;
        }
    }
    return status;
}

}  // namespace txtcel::scrtool
