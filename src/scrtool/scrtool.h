// scrtool: screen images through pipes, in a terminal and back to text.
// Unlike txtcel it follows today's conventions: messages on standard error
// as "scrtool: ...", status 0 on success, 1 when the data or the files
// fail, 2 for a usage error; "-" is standard input or output.
#pragma once

#include "scrtool/status.h"

namespace txtcel::scrtool {

// Runs scrtool on its arguments and returns the exit status.
int run_scrtool(int argument_count, const char* const* arguments);

}  // namespace txtcel::scrtool
