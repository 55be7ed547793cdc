/*
 * Prepares the process before scrtool looks at its arguments.
 */
#include "platform/scrtool_file.h"
#include "scrtool/scrtool.h"

int main(int argc, char** argv) {
    txtcel::platform::prepare_scrtool_process();
    return txtcel::scrtool::run_scrtool(argc, argv);
}
