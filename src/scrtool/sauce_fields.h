// The credits the command line gives a SAUCE record, taken into one: by
// sauce add and by ansi, which write records; and the record scrtool makes
// where a file has none.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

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

// The bytes of `record`, carried over to a new file of `data_size` bytes
// of data (its FileSize), when `reading` found one; none when it found none,
// or after saying, of the input `name`, why it cannot be carried over.
std::vector<unsigned char> carried_record(const formats::sauce_reading& reading,
                                          formats::sauce_record record, std::uint64_t data_size,
                                          const std::string& name);

}  // namespace txtcel::scrtool
