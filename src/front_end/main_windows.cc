#include <string>
#include <vector>

#include "front_end/driver.h"
#include "platform/file.h"
#include "platform/windows_names.h"

// Windows hands a program its arguments in UTF-16 only through wmain. The
// program holds them as UTF-8, and the file layer turns a name back into
// UTF-16 for each call, unchanged.
int wmain(int argc, wchar_t** argv) {
    txtcel::platform::prepare_process();
    std::vector<std::string> arguments;
    arguments.reserve(static_cast<std::size_t>(argc));
    for (int i = 0; i < argc; ++i) arguments.push_back(txtcel::platform::narrow_name(argv[i]));
    std::vector<const char*> pointers;
    pointers.reserve(arguments.size() + 1);
    for (const std::string& argument : arguments) pointers.push_back(argument.c_str());
    pointers.push_back(nullptr);
    return txtcel::run_txtcel(argc, pointers.data());
}
