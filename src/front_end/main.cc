/*
 * Prepares the process before the run, whose result becomes the exit status.
 */
#include "front_end/driver.h"
#include "platform/file.h"

int main(int argc, char** argv) {
    txtcel::platform::prepare_process();
    return txtcel::run_txtcel(argc, argv);
}
