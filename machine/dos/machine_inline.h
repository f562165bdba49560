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

// The string instruction runs with 16-bit addressing, so a fill that passes the end of the
// segment goes on at its start, as real-mode addressing does.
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

// Display memory lies outside the program's own segment: reached only through FS.
inline uint8_t* DirectFar(FarPointer, uint16_t, uint16_t) {
    return nullptr;
}
