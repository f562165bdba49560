// Calls into DOS (int 21h) and the BIOS (int 10h, int 16h) with the registers they take, and
// the program's own segment and near addresses, for the DOS program and our small DOS helper
// programs.
#pragma once

#include <stdint.h>

// Every asm statement that enters DOS or the BIOS and comes back puts its int between these
// two. Neither DOS, the BIOS nor a resident program hooked into them promises to keep BP (some
// video BIOSes destroy it while scrolling, some DOS versions in file calls) or the upper halves
// of the 32-bit registers, which this code keeps values in; and the compiler counts on
// ES = DS. So EBP and ES are saved around the int, and the statement names EAX, EBX, ECX, EDX,
// ESI and EDI as outputs (the ones it loads, as "+" operands) or as clobbers: any of them may
// come back changed. No memory operands in such a statement: the pushes move ESP.
#define SAVE_BP_ES "pushl %%ebp\n\tpushw %%es\n\t"
#define RESTORE_BP_ES "\n\tpopw %%es\n\tpopl %%ebp"

struct Registers {
    uint16_t ax, bx, cx, dx, si, di;
};

// Int number with the registers r; returns the carry flag.
template <uint8_t number> inline bool Interrupt(Registers& r) {
    bool carry;
    asm volatile(SAVE_BP_ES "int %[n]" RESTORE_BP_ES
                 : "=@ccc"(carry), "+a"(r.ax), "+b"(r.bx), "+c"(r.cx), "+d"(r.dx), "+S"(r.si),
                   "+D"(r.di)
                 : [n] "i"(number)
                 : "memory");
    return carry;
}

inline bool Dos(Registers& r) {
    return Interrupt<0x21>(r);
}

inline void Video(Registers& r) {
    Interrupt<0x10>(r);
}

inline void Keyboard(Registers& r) {
    Interrupt<0x16>(r);
}

// Interrupt vector n as (offset, segment), read through DOS (int 21h function 35h).
inline void GetVector(uint8_t n, uint16_t (&vector)[2]) {
    uint16_t ax = static_cast<uint16_t>(0x3500 | n);
    asm volatile(SAVE_BP_ES "int $0x21\n\tmovw %%es, %%dx" RESTORE_BP_ES
                 : "+a"(ax), "=b"(vector[0]), "=d"(vector[1])
                 :
                 : "cx", "si", "di", "cc");
}

// Sets interrupt vector n to (offset, segment) through DOS (int 21h function 25h).
inline void SetVector(uint8_t n, const uint16_t (&vector)[2]) {
    uint16_t ax = static_cast<uint16_t>(0x2500 | n);
    uint16_t offset = vector[0];
    uint16_t segment = vector[1];
    asm volatile("pushw %%ds\n\tmovw %%cx, %%ds\n\t" SAVE_BP_ES "int $0x21" RESTORE_BP_ES
                 "\n\tpopw %%ds"
                 : "+a"(ax), "+d"(offset), "+c"(segment)
                 :
                 : "bx", "si", "di", "memory", "cc");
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
