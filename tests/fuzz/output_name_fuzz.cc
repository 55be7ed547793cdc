// The output naming rule on any name, by the properties it must have: the
// name is a stem and ".SCR"; the stem is the start of the input name with
// only the letters a to z upper-cased; it stops at the first '.', at 8
// characters past the separator (the last '\', else the last ':'), 9 when
// there is none, or at the end of the name, and nowhere else.
#include <cstddef>
#include <cstdint>
#include <string>

#include "front_end/output_name.h"
#include "fuzz_check.h"

namespace {

// Whether `changed` is `original` with at most its letters a to z made
// upper case, and nothing else.
bool only_a_to_z_upper_cased(const std::string& original, const std::string& changed) {
    if (changed.size() != original.size()) return false;
    for (std::size_t i = 0; i < original.size(); ++i) {
        const char o = original[i];
        const char c = changed[i];
        const bool lower = o >= 'a' && o <= 'z';
        if (c != (lower ? o - 'a' + 'A' : o)) return false;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string name(reinterpret_cast<const char*>(data), size);

    std::string upper = name;
    txtcel::upper_case_ascii(upper.data(), upper.size());
    FUZZ_CHECK(only_a_to_z_upper_cased(name, upper));

    txtcel::name_buffer derived;
    FUZZ_CHECK(txtcel::derive_output_name(name, derived));
    const std::string output(derived.view());
    FUZZ_CHECK(derived.c_str()[output.size()] == '\0');  // opened by that name
    FUZZ_CHECK(output.size() >= 4 && output.compare(output.size() - 4, 4, ".SCR") == 0);
    const std::string stem = output.substr(0, output.size() - 4);
    FUZZ_CHECK(stem.size() <= name.size());
    FUZZ_CHECK(only_a_to_z_upper_cased(name.substr(0, stem.size()), stem));
    FUZZ_CHECK(stem.find('.') == std::string::npos);

    std::size_t separator = name.rfind('\\');
    if (separator == std::string::npos) separator = name.rfind(':');
    const std::size_t bound = separator == std::string::npos ? 9 : separator + 1 + 8;
    FUZZ_CHECK(stem.size() <= bound);
    FUZZ_CHECK(stem.size() == name.size() || name[stem.size()] == '.' || stem.size() == bound);
    return 0;
}
