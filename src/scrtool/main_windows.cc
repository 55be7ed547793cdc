#include "platform/scrtool_file.h"
#include "platform/windows_names.h"
#include "scrtool/scrtool.h"

// Windows hands a program its arguments in UTF-16 only through wmain. The
// program holds them as UTF-8, and the file layer turns a name back into
// UTF-16 for each call, unchanged.
int wmain(int argc, wchar_t** argv) {
    txtcel::platform::prepare_scrtool_process();
    txtcel::platform::utf8_arguments arguments(argc, argv);
    return txtcel::scrtool::run_scrtool(argc, arguments.get());
}
