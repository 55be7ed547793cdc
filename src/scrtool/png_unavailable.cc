// The png subcommand where the drawing library is missing, as on Windows.
#include "scrtool/commands.h"
#include "scrtool/status.h"
#include "scrtool/streams.h"

namespace txtcel::scrtool {

const bool PNG_AVAILABLE = false;

int run_png(const png_options&) {
    complain("png is left out of this build: drawing needs libansilove");
    return STATUS_USAGE;
}

}  // namespace txtcel::scrtool
