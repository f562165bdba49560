// Calls into DOS (int 21h) and the BIOS (int 10h, int 16h) with the registers they take, and
// the program's own segment and near addresses, for the DOS program and our small DOS helper
// programs.
#pragma once

#include <stdint.h>

// Every asm statement that enters DOS or the BIOS and comes back saves all registers around
// its int: DOS, the BIOS and the resident programs hooked into them may change any register.
// 16-bit code keeps no promise about BP (some video BIOSes destroy it while scrolling) nor about
// the upper halves of the 32-bit registers, in which this code keeps values, and the compiler
// counts on ES = DS. The registers that carry the call's results are written over their saved
// copies after the int (KEEP_AX and so on), so that only they come back changed; the statement
// names only them as outputs, and as clobbers nothing but the flags and memory. KEEP_ addresses
// the saved block from ESP: nothing pushed after SAVE_REGISTERS may still be on the stack there.
#define SAVE_REGISTERS "pushal\n\tpushw %%es\n\t"
#define RESTORE_REGISTERS "\n\tpopw %%es\n\tpopal"
#define KEEP_AX "\n\tmovw %%ax, 30(%%esp)"
#define KEEP_DX "\n\tmovw %%dx, 22(%%esp)"
#define KEEP_BX "\n\tmovw %%bx, 18(%%esp)"

struct Registers {
    uint16_t ax, bx, cx, dx, si, di;
};

// Int number with the registers r, for the helper programs; returns the carry flag. All six
// general registers are outputs here, so of the registers SAVE_REGISTERS saves only EBP and ES
// need saving.
template <uint8_t number> inline bool Interrupt(Registers& r) {
    bool carry;
    asm volatile("pushl %%ebp\n\tpushw %%es\n\tint %[n]\n\tpopw %%es\n\tpopl %%ebp"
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
    uint16_t offset;
    uint16_t segment;
    asm volatile(SAVE_REGISTERS "int $0x21\n\tmovw %%es, %%dx" KEEP_BX KEEP_DX RESTORE_REGISTERS
                 : "=b"(offset), "=d"(segment)
                 : "a"(static_cast<uint16_t>(0x3500 | n))
                 : "cc");
    vector[0] = offset;
    vector[1] = segment;
}

// Sets interrupt vector n to (offset, segment) through DOS (int 21h function 25h).
inline void SetVector(uint8_t n, const uint16_t (&vector)[2]) {
    asm volatile("pushw %%ds\n\tmovw %%cx, %%ds\n\t" SAVE_REGISTERS "int $0x21" RESTORE_REGISTERS
                 "\n\tpopw %%ds"
                 :
                 : "a"(static_cast<uint16_t>(0x2500 | n)), "d"(vector[0]), "c"(vector[1])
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
