// scrtool's own operator new, in all its forms. Where memory runs out, an
// exception may not be allocatable either, and a std::bad_alloc that cannot
// be thrown ends the program in std::terminate with a core dump: so no
// allocation throws. One that fails says so in one line, removes the
// temporary file of an output under way (its target keeps its bytes) and
// ends the run with status 1.
#include <cstddef>
#include <cstdlib>
#include <new>

#include "platform/scrtool_file.h"
#include "scrtool/status.h"

namespace {

// Set while the message is written: writing it must not allocate, but if it
// ever does and fails, the run ends without a second message.
bool ending = false;

[[noreturn]] void end_for_want_of_memory() {
    if (!ending) {
        ending = true;
        txtcel::platform::remove_pending_temporary();
        txtcel::platform::write_standard_error("scrtool: out of memory");
        txtcel::platform::write_standard_error(txtcel::platform::message_line_end());
    }
    std::_Exit(txtcel::scrtool::STATUS_FAILED);
}

void* allocate(std::size_t size) {
    // malloc(0) may return nullptr; new must return a distinct pointer.
    void* bytes = std::malloc(size == 0 ? 1 : size);
    if (bytes == nullptr) end_for_want_of_memory();
    return bytes;
}

void* allocate_aligned(std::size_t size, std::align_val_t alignment) {
    auto align = static_cast<std::size_t>(alignment);
    if (align < sizeof(void*)) align = sizeof(void*);
    void* bytes = txtcel::platform::allocate_aligned(size == 0 ? 1 : size, align);
    if (bytes == nullptr) end_for_want_of_memory();
    return bytes;
}

}  // namespace

void* operator new(std::size_t size) { return allocate(size); }
void* operator new[](std::size_t size) { return allocate(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return allocate(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return allocate(size); }
void* operator new(std::size_t size, std::align_val_t alignment) {
    return allocate_aligned(size, alignment);
}
void* operator new[](std::size_t size, std::align_val_t alignment) {
    return allocate_aligned(size, alignment);
}
void* operator new(std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
    return allocate_aligned(size, alignment);
}
void* operator new[](std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
    return allocate_aligned(size, alignment);
}

void operator delete(void* bytes) noexcept { std::free(bytes); }
void operator delete[](void* bytes) noexcept { std::free(bytes); }
void operator delete(void* bytes, std::size_t) noexcept { std::free(bytes); }
void operator delete[](void* bytes, std::size_t) noexcept { std::free(bytes); }
void operator delete(void* bytes, const std::nothrow_t&) noexcept { std::free(bytes); }
void operator delete[](void* bytes, const std::nothrow_t&) noexcept { std::free(bytes); }
void operator delete(void* bytes, std::align_val_t) noexcept {
    txtcel::platform::release_aligned(bytes);
}
void operator delete[](void* bytes, std::align_val_t) noexcept {
    txtcel::platform::release_aligned(bytes);
}
void operator delete(void* bytes, std::size_t, std::align_val_t) noexcept {
    txtcel::platform::release_aligned(bytes);
}
void operator delete[](void* bytes, std::size_t, std::align_val_t) noexcept {
    txtcel::platform::release_aligned(bytes);
}
void operator delete(void* bytes, std::align_val_t, const std::nothrow_t&) noexcept {
    txtcel::platform::release_aligned(bytes);
}
void operator delete[](void* bytes, std::align_val_t, const std::nothrow_t&) noexcept {
    txtcel::platform::release_aligned(bytes);
}
