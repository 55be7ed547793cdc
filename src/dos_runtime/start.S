// The start of a .COM program. DOS loads the file at offset 0x100 of a
// segment that it gives whole to the program, with CS, DS, ES and SS all
// on it and the program segment prefix below it; nothing else is set up.
// The code after this is 32-bit code for real mode, which keeps its stack
// pointer in ESP: its high half is set here, once.

    .code16
    .section .text.start, "ax", @progbits
    .globl _start
_start:
    cld
    // The program needs the whole 64 KiB segment: the word at offset 2 of
    // the prefix is the first segment past the memory DOS gave it.
    movw %cs, %ax
    movw 2, %dx
    subw %ax, %dx
    cmpw $0x1000, %dx
    jb no_memory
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

no_memory:
    movb $0x09, %ah
    movw $no_memory_text, %dx
    int $0x21
    movw $0x4cff, %ax
    int $0x21

    .section .rodata.start, "a", @progbits
no_memory_text:
    .ascii "Not enough memory.\r\n$"
