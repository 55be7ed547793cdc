// scrtool png: a screen image drawn as a PC draws it, by libansilove.
// (A placeholder until the drawing is written.)
#include "scrtool/commands.h"
#include "scrtool/scrtool.h"
#include "scrtool/streams.h"

namespace txtcel::scrtool {

const bool PNG_AVAILABLE = true;

int run_png(const png_options&) {
    complain("png is left out of this build: drawing needs libansilove");
    return STATUS_USAGE;
}

}  // namespace txtcel::scrtool
