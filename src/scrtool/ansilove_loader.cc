// The drawing library, loaded when png first needs it. It pulls in an image
// library and some fifty others; linked, they cost every run of scrtool
// about 15 ms to load. These definitions stand in for the library's own
// and hand each call to it.
#include <ansilove.h>
#include <dlfcn.h>
#include <sys/mman.h>

#include <cstddef>
#include <string>

namespace {

constexpr const char* LIBRARY = "libansilove.so.1";
// About what the library and the fifty it pulls in map, rounded up.
constexpr std::size_t LIBRARIES_SIZE = std::size_t{64} << 20;

struct library {
    void* handle = nullptr;
    std::string failure;
};

library& loaded() {
    static library lib = [] {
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
        }
        return opened;
    }();
    return lib;
}

// The library's function `name`, or nullptr when it cannot be had.
template <class Function>
Function* find(const char* name) {
    library& lib = loaded();
    if (lib.handle == nullptr) return nullptr;
    void* symbol = dlsym(lib.handle, name);
    if (symbol == nullptr) lib.failure = std::string(LIBRARY) + " has no " + name;
    return reinterpret_cast<Function*>(symbol);
}

using context_call = int(struct ansilove_ctx*, struct ansilove_options*);

int forward(const char* name, struct ansilove_ctx* ctx, struct ansilove_options* options) {
    auto* call = find<context_call>(name);
    return call != nullptr ? call(ctx, options) : -1;
}

}  // namespace

extern "C" {

int ansilove_init(struct ansilove_ctx* ctx, struct ansilove_options* options) {
    return forward("ansilove_init", ctx, options);
}

char* ansilove_error(struct ansilove_ctx* ctx) {
    // Without the library, its failure is what there is to say.
    auto* call = find<char*(struct ansilove_ctx*)>("ansilove_error");
    if (call == nullptr) return loaded().failure.data();
    return call(ctx);
}

int ansilove_clean(struct ansilove_ctx* ctx) {
    auto* call = find<int(struct ansilove_ctx*)>("ansilove_clean");
    return call != nullptr ? call(ctx) : -1;
}

int ansilove_binary(struct ansilove_ctx* ctx, struct ansilove_options* options) {
    return forward("ansilove_binary", ctx, options);
}

int ansilove_xbin(struct ansilove_ctx* ctx, struct ansilove_options* options) {
    return forward("ansilove_xbin", ctx, options);
}

}  // extern "C"
