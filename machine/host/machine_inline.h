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

namespace sim {

// Copies a short stretch with a few wide stores that may overlap; short stretches are the
// common case in run-length coded pictures.
inline void CopyBytes(uint8_t* to, const uint8_t* from, uint32_t count) {
    if (count >= 16) {
        memcpy(to, from, count);
    } else if (count >= 8) {
        uint64_t head, tail;
        memcpy(&head, from, 8);
        memcpy(&tail, from + count - 8, 8);
        memcpy(to, &head, 8);
        memcpy(to + count - 8, &tail, 8);
    } else if (count >= 4) {
        uint32_t head, tail;
        memcpy(&head, from, 4);
        memcpy(&tail, from + count - 4, 4);
        memcpy(to, &head, 4);
        memcpy(to + count - 4, &tail, 4);
    } else if (count != 0) {
        to[0] = from[0];
        to[count >> 1] = from[count >> 1];
        to[count - 1] = from[count - 1];
    }
}

inline void FillBytes(uint8_t* to, uint8_t value, uint32_t count) {
    const uint64_t eight = value * 0x0101010101010101ull;
    if (count >= 16) {
        memset(to, value, count);
    } else if (count >= 8) {
        memcpy(to, &eight, 8);
        memcpy(to + count - 8, &eight, 8);
    } else if (count >= 4) {
        memcpy(to, &eight, 4);
        memcpy(to + count - 4, &eight, 4);
    } else if (count != 0) {
        to[0] = value;
        to[count >> 1] = value;
        to[count - 1] = value;
    }
}

// Calls write(address, done, count) for the part up to the segment's end and, when the
// stretch wraps, again for the rest from the segment's start.
template <typename Write>
inline void WriteFar(FarPointer base, uint16_t index, uint16_t count, Write write) {
    const uint32_t untilEnd = 0x10000u - static_cast<uint16_t>(base.offset + index);
    if (count <= untilEnd) {
        write(FarAddress(base, index), 0u, count);
    } else {
        write(FarAddress(base, index), 0u, untilEnd);
        write(FarAddress(base, static_cast<uint16_t>(index + untilEnd)), untilEnd,
              count - untilEnd);
    }
}

} // namespace sim

inline void FillFar(FarPointer base, uint16_t index, uint8_t value, uint16_t count) {
    sim::WriteFar(base, index, count,
                  [value](uint8_t* to, uint32_t, uint32_t n) { sim::FillBytes(to, value, n); });
}

inline void CopyToFar(FarPointer base, uint16_t index, const uint8_t* from, uint16_t count) {
    sim::WriteFar(base, index, count, [from](uint8_t* to, uint32_t done, uint32_t n) {
        sim::CopyBytes(to, from + done, n);
    });
}
