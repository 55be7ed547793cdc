// The credits the command line gives a SAUCE record, taken into one: by
// sauce add and by ansi, which write records; and the record scrtool makes
// where a file has none.
#pragma once

#include "formats/sauce.h"
#include "scrtool/commands.h"

namespace txtcel::scrtool {

// --- Interface ---

// A record made for a file that has none: today's date and the VGA font,
// no credits.
formats::sauce_record fresh_sauce_record();

// Sets in `record` each field that `fields` gives, as code page 437 and
// checked: the text fits its field, the date is a real CCYYMMDD; the
// comments given replace the record's. Fields not given are left as they
// are. Returns STATUS_OK, or STATUS_USAGE after saying which option is
// wrong.
int take_sauce_fields(const sauce_fields& fields, formats::sauce_record& record);

}  // namespace txtcel::scrtool
