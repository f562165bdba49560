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

// Calls write(address, done, n) for the count bytes from base+index on, in at most two
// stretches: up to the segment's end, and the rest from its start, as real-mode addressing
// wraps.
template <typename Write>
inline void ForFarBytes(FarPointer base, uint16_t index, uint16_t count, Write write) {
    const uint32_t untilEnd = 0x10000u - static_cast<uint16_t>(base.offset + index);
    const uint16_t first = count <= untilEnd ? count : static_cast<uint16_t>(untilEnd);
    write(FarAddress(base, index), uint16_t{0}, first);
    if (first < count) {
        write(FarAddress(base, static_cast<uint16_t>(index + first)), first,
              static_cast<uint16_t>(count - first));
    }
}

inline void FillFar(FarPointer base, uint16_t index, uint8_t value, uint16_t count) {
    ForFarBytes(base, index, count,
                [value](uint8_t* to, uint16_t, uint16_t n) { memset(to, value, n); });
}

inline uint16_t CopyFarBelow(FarPointer base, uint16_t index, const uint8_t* from, uint16_t count,
                             uint8_t limit) {
    uint16_t copied = 0;
    while (copied < count && from[copied] < limit) {
        ++copied;
    }
    ForFarBytes(base, index, copied,
                [from](uint8_t* to, uint16_t done, uint16_t n) { memcpy(to, from + done, n); });
    return copied;
}
