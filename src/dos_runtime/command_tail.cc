#include "dos_runtime/command_tail.h"

namespace txtcel::dos_runtime {

int split_command_tail(const unsigned char* tail, const char* program_name, char* text,
                       char** arguments) {
    // DOS never stores a longer tail; a damaged length byte is bounded here
    // all the same, so the copy stays inside `text`.
    const std::size_t length = tail[0] < TAIL_TEXT_SIZE ? tail[0] : TAIL_TEXT_SIZE - 1;
    const unsigned char* from = tail + 1;
    int count = 0;
    arguments[count++] = const_cast<char*>(program_name);
    std::size_t i = 0;
    for (; i < length && from[i] != '\r'; ++i) {
        const char c = static_cast<char>(from[i]);
        const bool blank = c == ' ' || c == '\t';
        text[i] = blank ? '\0' : c;
        if (!blank && (i == 0 || text[i - 1] == '\0')) arguments[count++] = text + i;
    }
    text[i] = '\0';
    arguments[count] = nullptr;
    return count;
}

}  // namespace txtcel::dos_runtime
