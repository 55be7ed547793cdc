// Names on Windows: the calls take UTF-16, the program holds names as
// UTF-8. Only the Windows build has these.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/device_names.h"

namespace txtcel::platform {

// --- Interface ---

// The UTF-8 form of a UTF-16 name. A unit that is half of no pair (Windows
// allows one in a name) is written as the three bytes its code would take,
// so that wide_name gives the name back exactly.
std::string narrow_name(std::wstring_view wide);

// The UTF-16 form of a name made by narrow_name, or of any UTF-8. A byte
// that begins no valid sequence becomes U+FFFD.
std::wstring wide_name(std::string_view narrow);

// The arguments wmain is given, as UTF-8, for a program that takes its
// arguments as bytes: a vector of them ending in nullptr.
class utf8_arguments {
  public:
    utf8_arguments(int count, wchar_t** wide) {
        strings_.reserve(static_cast<std::size_t>(count));
        for (int i = 0; i < count; ++i) strings_.push_back(narrow_name(wide[i]));
        pointers_.reserve(strings_.size() + 1);
        for (const std::string& argument : strings_) pointers_.push_back(argument.c_str());
        pointers_.push_back(nullptr);
    }
    const char* const* get() const { return pointers_.data(); }

  private:
    std::vector<std::string> strings_;
    std::vector<const char*> pointers_;
};

// What a name means to Windows when it names a device rather than a file:
// reserved_device_in with Windows' devices.
reserved_device reserved_device_of(std::string_view name);

}  // namespace txtcel::platform
