// The drawing library, loaded when png first needs it. It pulls in an image
// library and some fifty others; linked, they cost every run of scrtool
// about 15 ms to load. These definitions stand in for the library's own
// and hand each call to it.
#include <ansilove.h>
#include <dlfcn.h>
#include <sys/mman.h>
#include <sys/types.h>

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "platform/scrtool_file.h"
#include "scrtool/drawing_library.h"

namespace {

constexpr const char* LIBRARY = "libansilove.so.1";
// About what the library and the fifty it pulls in map, rounded up.
constexpr std::size_t LIBRARIES_SIZE = std::size_t{64} << 20;

using context_call = int(struct ansilove_ctx*, struct ansilove_options*);
using error_call = char*(struct ansilove_ctx*);
using clean_call = int(struct ansilove_ctx*);

// The library and its functions, looked up once and never changed after:
// png draws on several threads at once.
struct library {
    void* handle = nullptr;
    std::string failure;
    context_call* init = nullptr;
    error_call* error = nullptr;
    clean_call* clean = nullptr;
    context_call* binary = nullptr;
    context_call* xbin = nullptr;
};

// The library's function `name`, or nullptr (with the failure said) when
// it has none.
template <class Function>
Function* find(library& lib, const char* name) {
    void* symbol = dlsym(lib.handle, name);
    if (symbol == nullptr && lib.failure.empty()) {
        lib.failure = std::string(LIBRARY) + " has no " + name;
    }
    return reinterpret_cast<Function*>(symbol);
}

// Where what is written to standard error on this thread goes: the
// drawing's chatter under way, or standard error itself.
thread_local txtcel::scrtool::library_chatter* listener = nullptr;

ssize_t write_chatter(void*, const char* bytes, std::size_t size) {
    if (listener == nullptr) {
        txtcel::platform::write_standard_error(std::string_view(bytes, size));
    } else {
        std::size_t kept =
            std::min(size, txtcel::scrtool::library_chatter::CAPACITY - listener->size);
        std::memcpy(listener->text + listener->size, bytes, kept);
        listener->size += kept;
    }
    return static_cast<ssize_t>(size);
}

// GD and libpng warn on the C library's standard error stream, from
// whichever thread draws, and their words for a want of memory come in
// several lines that do not all say so. The stream is made one that hands
// each write, whole as it is unbuffered, to the writing thread's listener.
// It is set once, before any thread that draws starts.
void listen_for_chatter() {
    cookie_io_functions_t calls{};
    calls.write = write_chatter;
    std::FILE* stream = fopencookie(nullptr, "w", calls);
    if (stream == nullptr) return;  // the warnings then reach the user
    std::setvbuf(stream, nullptr, _IONBF, 0);
    stderr = stream;
}

const library& loaded() {
    static const library lib = [] {
        library opened;
        opened.handle = dlopen(LIBRARY, RTLD_NOW | RTLD_LOCAL);
        if (opened.handle == nullptr) {
            // The loader's words for a want of memory ("failed to map
            // segment", "cannot create shared object descriptor") do not
            // say so, and the errno it leaves is not its failure's. Where
            // the address space has no room for a reservation as large as
            // the library and those it loads, memory is what was missing.
            void* room = mmap(nullptr, LIBRARIES_SIZE, PROT_NONE,
                              MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
            const bool no_memory = room == MAP_FAILED;
            if (!no_memory) munmap(room, LIBRARIES_SIZE);
            const char* why = dlerror();
            opened.failure = std::string("cannot load ") + LIBRARY +
                             (no_memory ? ", out of memory" : "") + (why != nullptr ? ": " : "") +
                             (why != nullptr ? why : "");
            return opened;
        }
        opened.init = find<context_call>(opened, "ansilove_init");
        opened.error = find<error_call>(opened, "ansilove_error");
        opened.clean = find<clean_call>(opened, "ansilove_clean");
        opened.binary = find<context_call>(opened, "ansilove_binary");
        opened.xbin = find<context_call>(opened, "ansilove_xbin");
        listen_for_chatter();
        return opened;
    }();
    return lib;
}

}  // namespace

namespace txtcel::scrtool {

void load_drawing_library() { loaded(); }

void listen_to_library(library_chatter* into) { listener = into; }

}  // namespace txtcel::scrtool

extern "C" {

int ansilove_init(struct ansilove_ctx* ctx, struct ansilove_options* options) {
    const library& lib = loaded();
    return lib.init != nullptr ? lib.init(ctx, options) : -1;
}

char* ansilove_error(struct ansilove_ctx* ctx) {
    // Without the library, its failure is what there is to say.
    const library& lib = loaded();
    if (lib.error == nullptr || !lib.failure.empty()) return const_cast<char*>(lib.failure.c_str());
    return lib.error(ctx);
}

int ansilove_clean(struct ansilove_ctx* ctx) {
    const library& lib = loaded();
    return lib.clean != nullptr ? lib.clean(ctx) : -1;
}

int ansilove_binary(struct ansilove_ctx* ctx, struct ansilove_options* options) {
    const library& lib = loaded();
    return lib.binary != nullptr ? lib.binary(ctx, options) : -1;
}

int ansilove_xbin(struct ansilove_ctx* ctx, struct ansilove_options* options) {
    const library& lib = loaded();
    return lib.xbin != nullptr ? lib.xbin(ctx, options) : -1;
}

}  // extern "C"
