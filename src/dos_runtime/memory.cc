// The memory functions that the compiler and the program's headers call.
// Each is one string instruction, or two: on a 386 a REP MOVSD moves four
// bytes a step, and an emulator runs one instruction for a whole block.
// The program lives in one segment, with DS and ES both on it, and every
// address and count fits in the 16-bit registers that these instructions
// use there.
#include <cstddef>

extern "C" {

void* memcpy(void* to, const void* from, std::size_t size) {
    void* start = to;
    std::size_t words = size / 4;
    std::size_t bytes = size % 4;
    asm volatile("rep movsl" : "+D"(to), "+S"(from), "+c"(words) : : "memory");
    asm volatile("rep movsb" : "+D"(to), "+S"(from), "+c"(bytes) : : "memory");
    return start;
}

void* memmove(void* to, const void* from, std::size_t size) {
    // A copy upwards into bytes still to be read runs from the top down.
    auto* t = static_cast<unsigned char*>(to);
    const auto* f = static_cast<const unsigned char*>(from);
    if (t <= f || t >= f + size) return memcpy(to, from, size);
    unsigned char* last = t + size - 1;
    const unsigned char* last_from = f + size - 1;
    asm volatile("std\n\trep movsb\n\tcld" : "+D"(last), "+S"(last_from), "+c"(size) : : "memory");
    return to;
}

void* memset(void* to, int value, std::size_t size) {
    void* start = to;
    unsigned int pattern = static_cast<unsigned char>(value) * 0x01010101u;
    std::size_t words = size / 4;
    std::size_t bytes = size % 4;
    asm volatile("rep stosl" : "+D"(to), "+c"(words) : "a"(pattern) : "memory");
    asm volatile("rep stosb" : "+D"(to), "+c"(bytes) : "a"(pattern) : "memory");
    return start;
}

void* memchr(const void* in, int value, std::size_t size) {
    if (size == 0) return nullptr;
    const auto* at = static_cast<const unsigned char*>(in);
    bool found;
    asm("repne scasb"
        : "+D"(at), "+c"(size), "=@ccz"(found)
        : "a"(static_cast<unsigned char>(value))
        : "memory");
    // The scan stops one byte past the byte it found.
    return found ? const_cast<unsigned char*>(at - 1) : nullptr;
}

int memcmp(const void* a, const void* b, std::size_t size) {
    if (size == 0) return 0;
    const auto* x = static_cast<const unsigned char*>(a);
    const auto* y = static_cast<const unsigned char*>(b);
    bool equal;
    asm("repe cmpsb" : "+S"(x), "+D"(y), "+c"(size), "=@ccz"(equal) : : "memory");
    // The compare stops one byte past the first pair that differs.
    return equal ? 0 : x[-1] < y[-1] ? -1 : 1;
}

std::size_t strlen(const char* text) {
    const char* at = text;
    while (*at != '\0') ++at;
    return static_cast<std::size_t>(at - text);
}

}  // extern "C"
