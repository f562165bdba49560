// Port and far-memory access on a real PC, for g++ -m16.
//
// The compiler assumes ES = DS everywhere and never uses FS. A far access loads the segment it
// needs inside one asm statement: FS for single bytes, ES (saved and restored in the same
// statement) for string instructions.
#pragma once

#include <stdint.h>

inline uint8_t PortIn8(uint16_t port) {
    uint8_t value;
    asm volatile("inb %w1, %b0" : "=a"(value) : "Nd"(port));
    return value;
}

inline void PortOut8(uint16_t port, uint8_t value) {
    asm volatile("outb %b0, %w1" : : "a"(value), "Nd"(port));
}

inline void PokeFar(FarPointer base, uint16_t index, uint8_t value) {
    const uint32_t offset = static_cast<uint16_t>(base.offset + index);
    asm volatile("movw %w1, %%fs\n\tmovb %b2, %%fs:(%0)"
                 :
                 : "r"(offset), "r"(base.segment), "q"(value)
                 : "memory");
}

// The string instructions run with 16-bit addressing, so a fill or copy that passes the end of
// the segment goes on at its start, as real-mode addressing does.
inline void FillFar(FarPointer base, uint16_t index, uint8_t value, uint16_t count) {
    uint32_t offset = static_cast<uint16_t>(base.offset + index);
    uint32_t remaining = count;
    asm volatile("pushw %%es\n\t"
                 "movw %w3, %%es\n\t"
                 "rep stosb\n\t"
                 "popw %%es"
                 : "+D"(offset), "+c"(remaining)
                 : "a"(value), "r"(base.segment)
                 : "memory");
}

inline uint16_t CopyFarBelow(FarPointer base, uint16_t index, const uint8_t* from, uint16_t count,
                             uint8_t limit) {
    if (count == 0) {
        return 0;
    }
    uint32_t source = reinterpret_cast<uint32_t>(from);
    uint32_t offset = static_cast<uint16_t>(base.offset + index);
    uint32_t remaining = count;
    asm volatile("pushw %%es\n\t"
                 "movw %w3, %%es\n"
                 "1:\tlodsb\n\t"
                 "cmpb %b4, %%al\n\t"
                 "jae 2f\n\t"
                 "stosb\n\t"
                 "loop 1b\n\t"
                 "jmp 3f\n"
                 "2:\tdecw %%si\n" // the byte that stopped the copy stays uncopied
                 "3:\tpopw %%es"
                 : "+S"(source), "+D"(offset), "+c"(remaining)
                 : "r"(base.segment), "q"(limit)
                 : "ax", "memory", "cc");
    return static_cast<uint16_t>(source - reinterpret_cast<uint32_t>(from));
}
