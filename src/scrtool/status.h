// What every subcommand returns, and what scrtool exits with: status 0 on
// success, 1 when the data or the files fail, 2 for a usage error.
#pragma once

namespace txtcel::scrtool {

constexpr int STATUS_OK = 0;
constexpr int STATUS_FAILED = 1;  // the data or the files
constexpr int STATUS_USAGE = 2;   // the command line, or an output refused

}  // namespace txtcel::scrtool
