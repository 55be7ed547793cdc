// The start of a .COM program. DOS loads the file at offset 0x100 of a
// segment that it gives whole to the program, with CS, DS, ES and SS all
// on it and the program segment prefix below it; nothing else is set up.
// The code after the checks is 32-bit code for real mode, which keeps its
// stack pointer in ESP: its high half is set there, once.
//
// Everything before txtcel_start_32 runs on any processor, so it is 8086
// code only: no operand or address size prefix, no 0Fh opcode, nothing
// the 186 added. scripts/check-dos disassembles it to hold it so.

    .code16
    .section .text.start, "ax", @progbits
    .globl _start
_start:
    cld
    // The processor: on an 8086 or 186 bits 12 to 15 of FLAGS are always
    // set, on a 286 in real mode always clear; a 386 lets them be changed.
    // FLAGS are put back as they were before anything else is done.
    pushf
    pushf
    popw %ax
    andw $0x0FFF, %ax
    pushw %ax
    popf
    pushf
    popw %ax
    andw $0xF000, %ax
    cmpw $0xF000, %ax
    je no_386_restore
    pushf
    popw %ax
    orw $0xF000, %ax
    pushw %ax
    popf
    pushf
    popw %ax
    testw $0xF000, %ax
    jz no_386_restore
    popf

    // The program needs the whole 64 KiB segment: the word at offset 2 of
    // the prefix is the first segment past the memory DOS gave it.
    movw %cs, %ax
    movw 2, %dx
    subw %ax, %dx
    cmpw $0x1000, %dx
    jb no_memory
    jmp txtcel_start_32

no_386_restore:
    popf
    movw $no_386_text, %dx
    jmp say_and_end
no_memory:
    movw $no_memory_text, %dx
say_and_end:
    movb $0x09, %ah
    int $0x21
    movw $0x4cff, %ax
    int $0x21

    .globl txtcel_start_32
txtcel_start_32:
    movl $__stack_top, %esp

    // A .COM file holds no .bss: it is whatever the memory held.
    movw $__bss_start, %di
    movw $__bss_end, %cx
    subw %di, %cx
    xorb %al, %al
    rep stosb

    // The static constructors, in order. They are 32-bit functions: a
    // 32-bit call pushes the return address their 32-bit return takes.
    movw $__init_array_start, %si
1:  cmpw $__init_array_end, %si
    jae 2f
    calll *(%si)
    addw $4, %si
    jmp 1b
2:  calll start_program

    .section .rodata.start, "a", @progbits
no_386_text:
    .ascii "This program needs a 386 or later.\r\n$"
no_memory_text:
    .ascii "Not enough memory.\r\n$"
