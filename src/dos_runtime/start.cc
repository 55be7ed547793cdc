// From the start-up to the program: its arguments from the command tail,
// its exit status as the errorlevel. Under -ffreestanding main is an
// ordinary function, which this calls like any other.
#include "dos_runtime/command_tail.h"

int main(int argc, char** argv);

namespace {

// The command tail's place in the program segment prefix.
constexpr unsigned int COMMAND_TAIL = 0x80;

// DOS 2 keeps no name of the running program, and the programs built on
// this start-up never read their own.
char PROGRAM_NAME[] = "";

char tail_text[txtcel::dos_runtime::TAIL_TEXT_SIZE];
char* arguments[txtcel::dos_runtime::ARGUMENT_SLOTS];

}  // namespace

extern "C" [[noreturn]] void end_program(int status) {
    // INT 21h function 4Ch ends the program with AL as its errorlevel;
    // DOS closes its files and restores the vectors it changed.
    asm volatile("int $0x21" : : "a"(0x4C00 | (status & 0xFF)));
    __builtin_unreachable();
}

extern "C" [[noreturn]] void start_program() {
    // The command tail is at a fixed offset of the program's own segment.
    const auto* tail =
        reinterpret_cast<const unsigned char*>(COMMAND_TAIL);  // NOLINT(performance-no-int-to-ptr)
    int count = txtcel::dos_runtime::split_command_tail(tail, PROGRAM_NAME, tail_text, arguments);
    end_program(main(count, arguments));
}
