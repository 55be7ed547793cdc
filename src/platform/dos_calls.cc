// The DOS services of the file layer, as INT 21h calls. Only the DOS build
// has this file: the code runs in real mode, in the one segment of a .COM
// program, so a pointer's low 16 bits are its offset in DS and ES.
#include "platform/dos_calls.h"

namespace txtcel::platform {

// Read by the critical error handler, through CS (the handler cannot trust
// DS), so it has C linkage and a name the assembly below can use.
extern "C" {
std::uint8_t txtcel_dos_major = 2;
void txtcel_critical_error();
// The bounds of the free memory, from the linker script.
extern unsigned char txtcel_heap_start[];
extern unsigned char txtcel_heap_end[];
}

namespace {

std::uint16_t version() {
    std::uint16_t ax = 0x3000;
    asm volatile("int $0x21" : "+a"(ax) : : "bx", "cx", "cc");
    return ax;
}

void check_break() {
    std::uint16_t ax = 0x0B00;
    asm volatile("int $0x21" : "+a"(ax));
}

std::uint16_t open(const char* name, std::uint8_t mode, std::uint16_t& handle) {
    std::uint16_t ax = static_cast<std::uint16_t>(0x3D00 | mode);
    bool failed;
    asm volatile("int $0x21" : "+a"(ax), "=@ccc"(failed) : "d"(name) : "memory");
    if (failed) return ax;
    handle = ax;
    return 0;
}

std::uint16_t create(const char* name, std::uint16_t attributes, std::uint16_t& handle) {
    std::uint16_t ax = 0x3C00;
    bool failed;
    asm volatile("int $0x21" : "+a"(ax), "=@ccc"(failed) : "c"(attributes), "d"(name) : "memory");
    if (failed) return ax;
    handle = ax;
    return 0;
}

std::uint16_t read(std::uint16_t handle, void* buffer, std::uint16_t size, std::uint16_t& got) {
    std::uint16_t ax = 0x3F00;
    bool failed;
    asm volatile("int $0x21"
                 : "+a"(ax), "=@ccc"(failed)
                 : "b"(handle), "c"(size), "d"(buffer)
                 : "memory");
    if (failed) return ax;
    got = ax;
    return 0;
}

std::uint16_t write(std::uint16_t handle, const void* bytes, std::uint16_t size,
                    std::uint16_t& put) {
    std::uint16_t ax = 0x4000;
    bool failed;
    asm volatile("int $0x21"
                 : "+a"(ax), "=@ccc"(failed)
                 : "b"(handle), "c"(size), "d"(bytes)
                 : "memory");
    if (failed) return ax;
    put = ax;
    return 0;
}

std::uint16_t seek(std::uint16_t handle, std::uint8_t origin, std::int32_t offset,
                   std::uint32_t& position) {
    std::uint16_t ax = static_cast<std::uint16_t>(0x4200 | origin);
    auto high = static_cast<std::uint16_t>(static_cast<std::uint32_t>(offset) >> 16);
    auto low = static_cast<std::uint16_t>(offset);
    bool failed;
    asm volatile("int $0x21" : "+a"(ax), "+d"(low), "=@ccc"(failed) : "b"(handle), "c"(high));
    if (failed) return ax;
    position = (std::uint32_t{low} << 16) | ax;  // DX:AX
    return 0;
}

std::uint16_t close(std::uint16_t handle) {
    std::uint16_t ax = 0x3E00;
    bool failed;
    asm volatile("int $0x21" : "+a"(ax), "=@ccc"(failed) : "b"(handle) : "memory");
    return failed ? ax : 0;
}

std::uint16_t device_information(std::uint16_t handle, std::uint16_t& information) {
    std::uint16_t ax = 0x4400;
    std::uint16_t dx = 0;
    bool failed;
    asm volatile("int $0x21" : "+a"(ax), "+d"(dx), "=@ccc"(failed) : "b"(handle));
    if (failed) return ax;
    information = dx;
    return 0;
}

// DOS writes the name into `canonical` (ES:DI); the compiler cannot see that
// through the interrupt, so the pointer looks as if it could be const.
std::uint16_t canonical_name(const char* name,
                             char* canonical) {  // NOLINT(readability-non-const-parameter)
    std::uint16_t ax = 0x6000;
    bool failed;
    asm volatile("int $0x21" : "+a"(ax), "=@ccc"(failed) : "S"(name), "D"(canonical) : "memory");
    return failed ? ax : 0;
}

std::uint8_t current_drive() {
    std::uint16_t ax = 0x1900;
    asm volatile("int $0x21" : "+a"(ax));
    return static_cast<std::uint8_t>(ax);
}

// DOS writes the directory into `directory` (DS:SI), unseen by the compiler.
std::uint16_t current_directory(std::uint8_t drive,
                                char* directory) {  // NOLINT(readability-non-const-parameter)
    std::uint16_t ax = 0x4700;
    bool failed;
    asm volatile("int $0x21"
                 : "+a"(ax), "=@ccc"(failed)
                 : "d"(std::uint16_t{drive}), "S"(directory)
                 : "memory");
    return failed ? ax : 0;
}

void take_critical_errors(std::uint8_t major) {
    txtcel_dos_major = major;
    std::uint16_t ax = 0x2524;
    asm volatile("int $0x21" : : "a"(ax), "d"(&txtcel_critical_error) : "memory");
}

void free_memory(unsigned char*& start, unsigned char*& end) {
    start = txtcel_heap_start;
    end = txtcel_heap_end;
}

const dos_calls HOST_CALLS = {version,
                              check_break,
                              open,
                              create,
                              read,
                              write,
                              seek,
                              close,
                              device_information,
                              canonical_name,
                              current_drive,
                              current_directory,
                              take_critical_errors,
                              free_memory};

dos_calls active = HOST_CALLS;

}  // namespace

const dos_calls& host_dos_calls() { return HOST_CALLS; }

dos_calls& active_dos_calls() { return active; }

}  // namespace txtcel::platform

// The critical error handler. DOS calls it with AH saying what may be
// answered: from DOS 3 on, when bit 3 says Fail is allowed, the answer is
// Fail (AL=3), and the call that met the error returns with the carry set.
// Otherwise (DOS 2 offers only Ignore, Retry and Abort, and Abort would end
// the program with DOS's own words and status) the handler returns to the
// program itself: it drops DOS's return address, takes back the registers
// the program had at its INT 21h, and returns from that INT 21h with the
// carry set and AX=83 (the error Fail gives). DOS stays in a state of its
// own until the next call above 0Ch, and every call the program makes
// afterwards (40h, 3Eh, 4Ch) is one of those.
asm(R"(
    .section .text.txtcel_critical_error,"ax",@progbits
    .globl txtcel_critical_error
txtcel_critical_error:
    testb $0x08, %ah
    jz 1f
    cmpb $3, %cs:txtcel_dos_major
    jb 1f
    movb $3, %al
    iret
1:
    addw $6, %sp
    popw %ax
    popw %bx
    popw %cx
    popw %dx
    popw %si
    popw %di
    popw %bp
    popw %ds
    popw %es
    pushw %bp
    movw %sp, %bp
    orw $1, 6(%bp)
    popw %bp
    movw $83, %ax
    iret
)");
