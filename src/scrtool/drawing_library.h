// What png needs of the drawing library beside its own functions, which
// ansilove_loader.cc stands in for.
#pragma once

#include <cstddef>

namespace txtcel::scrtool {

// What the library, and those it uses (GD, libpng), wrote to standard error
// during one drawing: their warnings are weighed before the user sees them.
// What does not fit is dropped.
struct library_chatter {
    static constexpr std::size_t CAPACITY = 2048;
    char text[CAPACITY];
    std::size_t size = 0;
};

// --- Interface ---

// Loads the library now, if it is not loaded yet; a failure is kept for the
// run and said by ansilove_error. Called on the main thread before any
// other starts: loaded later, on a thread among others, it would find the
// memory and the descriptors they hold taken.
void load_drawing_library();

// Until the next call, what the library writes to standard error on the
// calling thread goes into `into` (nullptr: to standard error again).
void listen_to_library(library_chatter* into);

}  // namespace txtcel::scrtool
