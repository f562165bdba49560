// Port and far-memory access on a real PC, for g++ -m16.
//
// The compiler assumes ES = DS everywhere, so far accesses go through FS, which compiled code
// never uses, loaded inside the same asm statement.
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

inline void FillFar(FarPointer base, uint16_t index, uint8_t value, uint16_t count) {
    for (uint16_t i = 0; i < count; ++i) {
        PokeFar(base, static_cast<uint16_t>(index + i), value);
    }
}

// Display memory lies outside the program's own segment: reached only through FS.
inline uint8_t* DirectFar(FarPointer, uint16_t, uint16_t) {
    return nullptr;
}
