// A tiny run-time for our small DOS helper programs (.COM, built like MENU.COM): start-up,
// console output, files and the command tail. Each program defines ProgramMain.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "machine/dos/interrupts.h"
#include "tests/dos/decimal.h"

// The program's entry; its result is the exit code.
uint8_t ProgramMain();

// Byte at segment:offset.
inline uint8_t PeekFar(uint16_t segment, uint16_t offset) {
    uint8_t v;
    asm volatile("movw %w1, %%fs\n\tmovb %%fs:(%2), %b0"
                 : "=q"(v)
                 : "r"(segment), "r"(static_cast<uint32_t>(offset)));
    return v;
}

inline uint16_t Length(const char* s) {
    uint16_t n = 0;
    while (s[n] != '\0') {
        ++n;
    }
    return n;
}

// Writes to a DOS handle (1: standard output).
inline void Write(uint16_t handle, const char* s, uint16_t n) {
    Registers r = {0x4000, handle, n, Near(s), 0, 0};
    Dos(r);
}
inline void Write(uint16_t handle, const char* s) {
    Write(handle, s, Length(s));
}

// The command tail as a zero-terminated string (leading blanks skipped).
inline const char* CommandTail() {
    static char tail[128];
    const uint16_t length = PeekFar(CodeSegment(), 0x80);
    uint16_t i = 0, j = 0;
    while (i < length && PeekFar(CodeSegment(), static_cast<uint16_t>(0x81 + i)) == ' ') {
        ++i;
    }
    for (; i < length && i < 127; ++i) {
        tail[j++] = static_cast<char>(PeekFar(CodeSegment(), static_cast<uint16_t>(0x81 + i)));
    }
    tail[j] = '\0';
    return tail;
}

// Runs the program named at the start of commandLine (up to the first blank) with the rest
// as its tail, through int 21h function 4B00h with an empty default file control block, every
// register and the stack saved around it. The caller must have shrunk its memory block first;
// int 21h function 4Dh then gives the child's exit code.
inline void RunChild(const char* commandLine) {
    static char program[80];
    uint16_t n = 0;
    while (*commandLine > ' ' && n < 79) {
        program[n++] = *commandLine++;
    }
    program[n] = '\0';
    static uint8_t tail[128];
    uint16_t length = 0;
    while (*commandLine != '\0' && length < 126) {
        tail[1 + length++] = static_cast<uint8_t>(*commandLine++);
    }
    tail[0] = static_cast<uint8_t>(length);
    tail[1 + length] = 0x0D;
    static uint8_t fcb[37];
    const uint16_t segment = CodeSegment();
    static uint16_t block[7];
    block[0] = 0;
    block[1] = Near(tail);
    block[2] = segment;
    block[3] = Near(fcb);
    block[4] = segment;
    block[5] = Near(fcb);
    block[6] = segment;
    static uint16_t savedStack[2];
    asm volatile("pushal\n\tpushw %%ds\n\tpushw %%es\n\t"
                 "movw %%sp, %0\n\tmovw %%ss, %1\n\t"
                 "movw $0x4B00, %%ax\n\tint $0x21\n\t"
                 "cli\n\tmovw %%cs:%1, %%ss\n\tmovzwl %%cs:%0, %%esp\n\tsti\n\tcld\n\t"
                 "popw %%es\n\tpopw %%ds\n\tpopal"
                 : "=m"(savedStack[0]), "=m"(savedStack[1])
                 : "d"(Near(program)), "b"(Near(block))
                 : "memory", "cc");
}

// Opens name for writing at its end, creating it when missing; returns the handle.
inline uint16_t OpenForAppend(const char* name) {
    Registers r = {0x3D01, 0, 0, Near(name), 0, 0};
    if (Dos(r)) {
        r = Registers{0x3C00, 0, 0, Near(name), 0, 0};
        Dos(r);
        return r.ax;
    }
    const uint16_t handle = r.ax;
    r = Registers{0x4202, handle, 0, 0, 0, 0};
    Dos(r);
    return handle;
}

inline uint16_t Create(const char* name) {
    Registers r = {0x3C00, 0, 0, Near(name), 0, 0};
    Dos(r);
    return r.ax;
}

inline void Close(uint16_t handle) {
    Registers r = {0x3E00, handle, 0, 0, 0, 0};
    Dos(r);
}

// Writes the text screen into the file name, one line per row with trailing blanks cut, then
// "cursor ROW COLUMN mode MODE attr FIRST LAST" (1-based row and column; the attributes of the
// screen's first and last cells, in decimal).
inline void DumpScreen(const char* name) {
    const uint16_t file = Create(name);
    for (uint16_t row = 0; row < 25; ++row) {
        char line[82];
        uint16_t end = 0;
        for (uint16_t column = 0; column < 80; ++column) {
            line[column] =
                static_cast<char>(PeekFar(0xB800, static_cast<uint16_t>((row * 80 + column) * 2)));
            if (line[column] != ' ' && line[column] != '\0') {
                end = static_cast<uint16_t>(column + 1);
            }
        }
        line[end] = '\r';
        line[end + 1] = '\n';
        Write(file, line, static_cast<uint16_t>(end + 2));
    }
    Registers r = {0x0F00, 0, 0, 0, 0, 0};
    Video(r);
    const uint16_t mode = r.ax & 0x7F;
    r = Registers{0x0300, static_cast<uint16_t>(r.bx & 0xFF00), 0, 0, 0, 0};
    Video(r);
    char number[12];
    Write(file, "cursor ");
    Write(file, Decimal((r.dx >> 8) + 1u, number));
    Write(file, " ");
    Write(file, Decimal((r.dx & 0xFF) + 1u, number));
    Write(file, " mode ");
    Write(file, Decimal(mode, number));
    Write(file, " attr ");
    Write(file, Decimal(PeekFar(0xB800, 1), number));
    Write(file, " ");
    Write(file, Decimal(PeekFar(0xB800, 25 * 80 * 2 - 1), number));
    Write(file, "\r\n");
    Close(file);
}

// Start-up: zero the variables, a stack of its own, run ProgramMain, exit with its result.
#define DOS_HELPER_START                                                                           \
    asm(".section .startup, \"ax\"\n"                                                              \
        ".globl _start\n"                                                                          \
        "_start:\n"                                                                                \
        "  cld\n"                                                                                  \
        "  movw $__bss_start, %di\n"                                                               \
        "  movw $__bss_end, %cx\n"                                                                 \
        "  subw %di, %cx\n"                                                                        \
        "  xorl %eax, %eax\n"                                                                      \
        "  rep stosb\n"                                                                            \
        "  movl $__stack_top, %esp\n"                                                              \
        "  calll HelperMain\n"                                                                     \
        "  movb $0x4C, %ah\n"                                                                      \
        "  int $0x21\n"                                                                            \
        ".text\n");                                                                                \
    extern "C" uint8_t HelperMain() {                                                              \
        return ProgramMain();                                                                      \
    }

extern "C" {
void* memset(void* d, int v, size_t n) {
    uint8_t* p = static_cast<uint8_t*>(d);
    for (size_t i = 0; i < n; ++i) {
        asm("" ::: "memory");
        p[i] = static_cast<uint8_t>(v);
    }
    return d;
}
void* memcpy(void* d, const void* s, size_t n) {
    for (size_t i = 0; i < n; ++i) {
        asm("" ::: "memory");
        static_cast<uint8_t*>(d)[i] = static_cast<const uint8_t*>(s)[i];
    }
    return d;
}
}
