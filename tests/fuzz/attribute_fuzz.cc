// The attribute reader on any argument, against a plain model of the rule,
// and the whole program with that argument: it converts exactly when the
// value lies in 1..255, and otherwise says "Bad attribute." and creates no
// output. The fuzz input, up to its first NUL, is the argument.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fake_posix.h"
#include "front_end/driver.h"
#include "fuzz_check.h"
#include "screen_bytes.h"

namespace {

// The low 16 bits of the number the argument starts with. 10^16 is a
// multiple of 2^16, so digits before the last 16 add nothing to those bits,
// and the last 16 fit in 64 bits.
std::int16_t model_attribute(const std::string& argument) {
    std::size_t at = argument.find_first_not_of(" \t");
    if (at == std::string::npos) return 0;
    const bool negative = argument[at] == '-';
    if (argument[at] == '-' || argument[at] == '+') ++at;
    std::size_t end = argument.find_first_not_of("0123456789", at);
    if (end == std::string::npos) end = argument.size();
    const std::size_t kept = end - at > 16 ? end - 16 : at;
    std::uint64_t number = 0;
    for (std::size_t i = kept; i < end; ++i) number = number * 10 + (argument[i] - '0');
    if (negative) number = 0 - number;
    const auto low_bits = static_cast<std::uint16_t>(number);
    return static_cast<std::int16_t>(low_bits >= 0x8000 ? low_bits - 0x10000 : low_bits);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string argument(reinterpret_cast<const char*>(data), size);
    argument = argument.substr(0, argument.find('\0'));
    const std::int16_t value = txtcel::read_attribute(argument.c_str());
    FUZZ_CHECK(value == model_attribute(argument));

    txtcel::testing::fake_posix fake;
    fake.files.input = "A";
    const char* arguments[] = {"txtcel", "in.txt", argument.c_str()};
    const int status = txtcel::run_txtcel(3, arguments);
    if (value >= 1 && value <= 255) {
        FUZZ_CHECK(status == txtcel::SUCCESS_STATUS);
        FUZZ_CHECK(fake.files.standard_output.empty());
        FUZZ_CHECK(fake.files.output ==
                   txtcel::testing::cells("A", static_cast<unsigned char>(value)));
    } else {
        FUZZ_CHECK(status == txtcel::FAILURE_STATUS);
        FUZZ_CHECK(fake.files.standard_output == "Bad attribute.\n");
        FUZZ_CHECK(fake.files.closed == std::vector<int>{txtcel::testing::FAKE_INPUT});
    }
    return 0;
}
