// Port and far-memory access on the simulated PC.
#pragma once

#include <stdint.h>

#include <string.h>

namespace sim {
extern uint8_t memory[0x110000];
uint8_t PortIn(uint16_t port);
void PortOut(uint16_t port, uint8_t value);
} // namespace sim

inline uint8_t PortIn8(uint16_t port) {
    return sim::PortIn(port);
}
inline void PortOut8(uint16_t port, uint8_t value) {
    sim::PortOut(port, value);
}

// Real-mode addressing: the offset wraps within its 64 KiB segment.
inline uint8_t* FarAddress(FarPointer base, uint16_t index) {
    return sim::memory + (static_cast<uint32_t>(base.segment) << 4) +
           static_cast<uint16_t>(base.offset + index);
}

inline void PokeFar(FarPointer base, uint16_t index, uint8_t value) {
    *FarAddress(base, index) = value;
}

inline void FillFar(FarPointer base, uint16_t index, uint8_t value, uint16_t count) {
    // A fill that would wrap past the segment's end continues at its start.
    const uint16_t first = static_cast<uint16_t>(base.offset + index);
    const uint32_t untilEnd = 0x10000u - first;
    if (count <= untilEnd) {
        memset(FarAddress(base, index), value, count);
    } else {
        memset(FarAddress(base, index), value, untilEnd);
        memset(FarAddress(base, static_cast<uint16_t>(index + untilEnd)), value, count - untilEnd);
    }
}

// The simulated PC's memory is plain memory: only a stretch that would wrap at the end of its
// segment has none.
inline uint8_t* DirectFar(FarPointer base, uint16_t index, uint16_t count) {
    const uint32_t first = static_cast<uint16_t>(base.offset + index);
    return first + count <= 0x10000u ? FarAddress(base, index) : nullptr;
}
