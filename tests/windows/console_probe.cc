// Prints the state of the console that standard output is, as one line:
//
//     [code page CP, mode MODE]
//
// (MODE in hexadecimal), for the end-to-end tests of what the programs do
// to the console they run in and must give back.
#include <windows.h>

#include <cstdio>

int wmain() {
    HANDLE output = GetStdHandle(STD_OUTPUT_HANDLE);
    DWORD mode = 0;
    if (GetConsoleMode(output, &mode) == FALSE) return 1;
    char line[64];
    int length = std::snprintf(line, sizeof line, "[code page %u, mode %lx]\r\n",
                               GetConsoleOutputCP(), mode);
    DWORD put;
    return WriteFile(output, line, static_cast<DWORD>(length), &put, nullptr) != FALSE ? 0 : 1;
}
