// Port and far-memory access on a real PC, for g++ -m16.
//
// The compiler assumes ES = DS everywhere. A far write loads ES with the segment it needs,
// runs its string instruction and restores ES, all inside one asm statement.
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

// Like FillFar, the copy wraps at the end of the segment as real-mode addressing does.
inline void CopyToFar(FarPointer base, uint16_t index, const uint8_t* from, uint16_t count) {
    uint32_t offset = static_cast<uint16_t>(base.offset + index);
    uint32_t source = reinterpret_cast<uint32_t>(from);
    uint32_t remaining = count;
    asm volatile("pushw %%es\n\t"
                 "movw %w3, %%es\n\t"
                 "rep movsb\n\t"
                 "popw %%es"
                 : "+D"(offset), "+S"(source), "+c"(remaining)
                 : "r"(base.segment)
                 : "memory");
}
