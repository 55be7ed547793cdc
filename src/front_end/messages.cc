#include "front_end/messages.h"

#include <cstddef>

#include "platform/file.h"
#include "platform/name_units.h"

namespace txtcel {

void print_message(const char* text, std::string_view name, shown_name shown) {
    // The line is put together in a buffer of its own, with no allocation,
    // so that a run short of memory can still say what failed. Only a line
    // longer than the buffer goes out in more than one write.
    char line[4096];
    std::size_t used = 0;
    auto put = [&](char c) {
        if (used == sizeof line) {
            platform::write_standard_output({line, used});
            used = 0;
        }
        line[used++] = c;
    };
    for (const char* t = text; *t != '\0'; ++t) {
        if (t[0] != '%' || t[1] != 's') {
            put(*t);
            continue;
        }
        ++t;
        platform::put_shown_name(name, [&](char c) {
            if (shown == shown_name::upper_case && c >= 'a' && c <= 'z')
                c = static_cast<char>(c - 'a' + 'A');
            put(c);
        });
    }
    for (char c : platform::message_line_end()) put(c);
    platform::write_standard_output({line, used});
}

}  // namespace txtcel
