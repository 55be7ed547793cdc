/* The memory of a .COM program: one 64 KiB segment, the program segment
   prefix in its first 256 bytes, the file loaded at 0x100, then the .bss,
   the memory the program allocates from and, at the top, the stack. */
OUTPUT_FORMAT("elf32-i386")
OUTPUT_ARCH(i386)
ENTRY(_start)

/* The deepest the program's calls go, with room for the interrupts that
   run on its stack. */
STACK_SIZE = 0x1800;

SECTIONS
{
    . = 0x100;
    .text : {
        KEEP(*(.text.start))
        *(.text .text.*)
    }
    .rodata : { *(.rodata .rodata.*) }
    .init_array : {
        __init_array_start = .;
        KEEP(*(SORT_BY_INIT_PRIORITY(.init_array.*)))
        KEEP(*(.init_array))
        __init_array_end = .;
    }
    .data : { *(.data .data.*) }
    .bss (NOLOAD) : {
        __bss_start = .;
        *(.bss .bss.*)
        *(COMMON)
        __bss_end = .;
    }
    /* The buffers are allocated from here up to the stack. The program
       reserves its own need here (the section .dos_heap), so that a link
       whose buffers do not fit fails. */
    .heap (NOLOAD) : ALIGN(64) {
        txtcel_heap_start = .;
        KEEP(*(.dos_heap))
    }
    txtcel_heap_end = 0x10000 - STACK_SIZE;
    __stack_top = 0xFFF0;
    ASSERT(txtcel_heap_start + SIZEOF(.heap) <= txtcel_heap_end,
           "the program, its .bss and its buffers do not fit below the stack in 64 KiB")

    /DISCARD/ : { *(.comment) *(.note .note.*) *(.eh_frame .eh_frame_hdr) }
}
