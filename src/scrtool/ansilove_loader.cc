// The drawing library, loaded when png first needs it. It pulls in an image
// library and some fifty others; linked, they cost every run of scrtool
// about 15 ms to load. These definitions stand in for the library's own
// and hand each call to it.
#include <ansilove.h>
#include <dlfcn.h>

#include <string>

namespace {

constexpr const char* LIBRARY = "libansilove.so.1";

struct library {
    void* handle = nullptr;
    std::string failure;
};

library& loaded() {
    static library lib = [] {
        library opened;
        opened.handle = dlopen(LIBRARY, RTLD_NOW | RTLD_LOCAL);
        if (opened.handle == nullptr) {
            const char* why = dlerror();
            opened.failure = std::string("cannot load ") + LIBRARY + (why != nullptr ? ": " : "") +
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
