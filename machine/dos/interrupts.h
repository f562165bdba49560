// Calls into DOS (int 21h) and the video BIOS (int 10h) with the registers they take, and the
// program's own segment and near addresses, for the DOS program and our small DOS helper
// programs.
#pragma once

#include <stdint.h>

struct Registers {
    uint16_t ax, bx, cx, dx, si, di;
};

// Int 21h; returns the carry flag. Some DOS versions do not keep BP.
inline bool Dos(Registers& r) {
    bool carry;
    asm volatile("pushl %%ebp\n\tint $0x21\n\tpopl %%ebp"
                 : "=@ccc"(carry), "+a"(r.ax), "+b"(r.bx), "+c"(r.cx), "+d"(r.dx), "+S"(r.si),
                   "+D"(r.di)
                 :
                 : "memory");
    return carry;
}

// Int 10h; some video BIOSes destroy BP while scrolling.
inline void Video(Registers& r) {
    asm volatile("pushl %%ebp\n\tint $0x10\n\tpopl %%ebp"
                 : "+a"(r.ax), "+b"(r.bx), "+c"(r.cx), "+d"(r.dx), "+S"(r.si), "+D"(r.di)
                 :
                 : "memory", "cc");
}

// The program's segment: in a .COM program CS = DS = ES = SS.
inline uint16_t CodeSegment() {
    uint16_t segment;
    asm("movw %%cs, %0" : "=r"(segment));
    return segment;
}

// The offset of p within the program's segment.
inline uint16_t Near(const void* p) {
    return static_cast<uint16_t>(reinterpret_cast<uint32_t>(p));
}
