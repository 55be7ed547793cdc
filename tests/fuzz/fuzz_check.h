// Checks in fuzz targets. A failed check names itself on standard error and
// aborts, which libFuzzer records as a finding and the corpus replay as a
// failed test.
#pragma once

#include <cstdio>
#include <cstdlib>

#define FUZZ_CHECK(condition) \
    ((condition) ? (void)0 : txtcel::fuzzing::check_failed(#condition, __FILE__, __LINE__))

namespace txtcel::fuzzing {

// What the target is doing, such as the kernel it runs, for the report of a
// failed check; none when null.
inline const char* check_context = nullptr;

[[noreturn]] inline void check_failed(const char* condition, const char* file, int line) {
    std::fprintf(stderr, "%s:%d: check failed: %s\n", file, line, condition);
    if (check_context != nullptr) std::fprintf(stderr, "while checking: %s\n", check_context);
    std::abort();
}

}  // namespace txtcel::fuzzing
