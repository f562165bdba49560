/* Lays out a DOS .COM program: one 64 KiB segment, loaded at offset 100h with
   CS = DS = ES = SS. The start-up code comes first; after the loaded image lie the zeroed
   variables, the heap and the stack, none of them stored in the file. */
/* Linked as ELF, so that --gc-sections drops what nothing uses; objcopy then writes the flat
   image from 100h on. */
OUTPUT_FORMAT(elf32-i386)
OUTPUT_ARCH(i386)
ENTRY(_start)

HEAP_SIZE = DEFINED(HEAP_SIZE) ? HEAP_SIZE : 8192;
STACK_SIZE = DEFINED(STACK_SIZE) ? STACK_SIZE : 16384;

SECTIONS
{
    . = 0x100;
    .text : {
        KEEP(*(.startup))
        *(.text.unlikely .text.unlikely.*)
        *(.text.startup .text.startup.*)
        *(.text .text.*)
    }
    .rodata : {
        KEEP(*(.rodata))  /* only asm writes to plain .rodata: kept though no code refers to it */
        *(.rodata.*)
    }
    .data : {
        __init_array_start = .;
        KEEP(*(SORT(.init_array.*)))
        KEEP(*(.init_array))
        __init_array_end = .;
        *(.data .data.*)
    }
    /* The program runs no constructors: its globals are all constant-initialised. */
    ASSERT(__init_array_end == __init_array_start, "a global needs a constructor")
    __image_end = .;
    .bss (NOLOAD) : ALIGN(4) {
        __bss_start = .;
        *(.bss .bss.*)
        *(COMMON)
        . = ALIGN(4);
        __bss_end = .;
    }
    . = ALIGN(16);
    __heap_start = .;
    . += HEAP_SIZE;
    __heap_end = .;
    . = ALIGN(16);
    . += STACK_SIZE;
    __stack_top = .;
    __program_end = .;
    __program_paragraphs = (__program_end + 15) / 16;
    /DISCARD/ : {
        *(.comment) *(.note*) *(.eh_frame*) *(.debug*) *(.fini_array*) *(.dtors*)
    }
}

/* Below the segment's end, not at it: ESP starts at __stack_top, and a push from 10000h would
   leave its upper half set for the 32-bit addressing that follows. */
ASSERT(__program_end < 0x10000, "the program does not fit in its 64 KiB segment")
ASSERT(__heap_end - __heap_start <= 140000, "the heap is larger than 140,000 bytes")
