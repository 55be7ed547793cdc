// What the C++ library's headers call when a check fails, where a hosted
// program would throw. Built without exceptions, the program ends here
// with the failure status; the program's own code never fails these
// checks (std::string_view::substr past the end of the view is one).
#include <bits/functexcept.h>

extern "C" [[noreturn]] void end_program(int status);

namespace std {

void __throw_out_of_range_fmt(const char*, ...) { end_program(255); }

}  // namespace std
