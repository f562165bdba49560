#include "display/picture.h"

#include "display/palette.h"

#include <stddef.h>

FarPointer pictureTarget;

int32_t MinLong(int32_t a, int32_t b) {
    return a > b ? b : a;
}

namespace {

// A run marker has both top bits set; its low six bits are the count.
const uint8_t RunMarker = 0xC0;
const uint8_t RunCountBits = 0x3F;
// The picture and the longest run that can start on its last pixel.
const uint16_t WrittenBytes = PicturePixels + RunCountBits;

// The file being decoded and its read buffer.
struct PictureFile {
    FileHandle file;
    uint8_t* buffer;
    int32_t remaining; // size - 128 - 8,192 x the blocks read so far
};

// Reads the next block. Once remaining has gone below zero the file is exhausted: the full
// block asked for then cannot be delivered and the read fails with run-time error 100.
// No read ever puts more than one buffer's worth into the buffer.
void Refill(PictureFile& in) {
    const int32_t count = in.remaining < 0 ? ReadBufferSize : MinLong(ReadBufferSize, in.remaining);
    ReadBlockFile(in.file, in.buffer, static_cast<uint16_t>(count));
    in.remaining -= ReadBufferSize;
}

// Decodes run-length coded bytes from the buffer, refilled block by block, until 64,000 pixels
// are written, through the machine's far-memory services: works for any target.
//
// A run is always written whole, even past the last pixel: at most 62 bytes land in the
// invisible tail of the 65,536-byte window.
void DecodeFar(FarPointer target, PictureFile& in) {
    // next is the 0-based number of the next byte to take. The buffer is refilled right after
    // its last byte is taken, so a run marker at the end of a block finds its value byte at
    // the start of the next one.
    uint16_t next = 0;
    const auto take = [&]() -> uint8_t {
        const uint8_t b = in.buffer[next];
        if (++next == ReadBufferSize) {
            Refill(in);
            next = 0;
        }
        return b;
    };
    uint16_t pixel = 0;
    while (pixel < PicturePixels) {
        const uint8_t b = take();
        if (b >= RunMarker) {
            const uint8_t count = b & RunCountBits;
            const uint8_t value = take();
            FillFar(target, pixel, value, count);
            pixel = static_cast<uint16_t>(pixel + count);
        } else {
            PokeFar(target, pixel, b);
            ++pixel;
        }
    }
}

// Writes count bytes of value at to, with as few stores as can cover them exactly.
inline void FillDirect(uint8_t* to, uint8_t value, uint8_t count) {
    if (count < 4) {
        if (count != 0) {
            to[0] = value;
            to[count >> 1] = value;
            to[count - 1] = value;
        }
    } else if (count < 16) {
        const uint64_t eight = value * 0x0101010101010101u;
        if (count < 8) {
            __builtin_memcpy(to, &eight, 4);
            __builtin_memcpy(to + count - 4, &eight, 4);
        } else {
            __builtin_memcpy(to, &eight, 8);
            __builtin_memcpy(to + count - 8, &eight, 8);
        }
    } else {
        // 16 to 63 bytes: two or four stores of sixteen, overlapping where they must.
        typedef uint8_t Sixteen __attribute__((vector_size(16)));
        const Sixteen sixteen = Sixteen{} + value;
        __builtin_memcpy(to, &sixteen, 16);
        __builtin_memcpy(to + count - 16, &sixteen, 16);
        if (count > 32) {
            __builtin_memcpy(to + 16, &sixteen, 16);
            __builtin_memcpy(to + count - 32, &sixteen, 16);
        }
    }
}

// Takes the byte at next by the byte-taking rule: the buffer is refilled at once when its last
// byte is taken.
inline uint8_t Take(PictureFile& in, const uint8_t*& next) {
    const uint8_t b = *next;
    if (next == in.buffer + (ReadBufferSize - 1)) {
        Refill(in);
        next = in.buffer;
    } else {
        ++next;
    }
    return b;
}

// The same decoding as DecodeFar, into plain memory at base that holds the whole picture and
// the longest run past its end. It takes the bytes by the same rule and ends with the same
// bytes in the window, refills included; only it checks the limits once per stretch of bytes
// instead of once per byte, and works eight bytes at a time.
//
// Within a stretch it stores ahead of what it has decoded: the eight bytes it looks at for
// literals, sixteen or more for a run. Decoding goes on over those bytes, so a finished picture
// is exact; only when the file runs out can up to 71 of them remain past the last decoded
// pixel, in pixels the picture never got.
void DecodeDirect(uint8_t* const base, PictureFile& in) {
    const uint8_t* const last = in.buffer + (ReadBufferSize - 1);
    const uint8_t* next = in.buffer;
    uint8_t* to = base;
    uint8_t* const end = base + PicturePixels;
    while (to < end) {
        // A step before stop reads at most its first nine bytes, all before the buffer's last
        // byte, which is left to the plain step below because taking it refills. It writes at
        // most 71 bytes from where it starts, and every step before stop starts at least 160
        // pixels before the end, as the bytes before it make at most 32 pixels each.
        const ptrdiff_t beforeLast = (last - 8) - next;
        const ptrdiff_t room = (end - to - 128) >> 5;
        const uint8_t* const stop = next + (beforeLast < room ? beforeLast : room);
        while (next < stop) {
            if (*next < RunMarker) {
                // Bit 7 of a byte of markers is set where that byte is a run marker.
                uint64_t bytes;
                __builtin_memcpy(&bytes, next, 8);
                __builtin_memcpy(to, &bytes, 8);
                const uint64_t markers = bytes & (bytes << 1) & 0x8080808080808080u;
                if (markers == 0) {
                    to += 8;
                    next += 8;
                    continue;
                }
                // The bytes lie in memory order in the little-endian word: the literals
                // before the first marker are in place, and its run's stores overwrite the
                // rest. The advance goes by branches rather than by adding the count, so the
                // next step's reads need not wait for these bytes: faster, if a few more
                // instructions.
                const unsigned literals = static_cast<unsigned>(__builtin_ctzll(markers)) >> 3;
                if (literals & 4) {
                    to += 4;
                    next += 4;
                }
                if (literals & 2) {
                    to += 2;
                    next += 2;
                }
                if (literals & 1) {
                    to += 1;
                    next += 1;
                }
            }
            const uint8_t count = next[0] & RunCountBits;
            const uint64_t eight = next[1] * 0x0101010101010101u;
            __builtin_memcpy(to, &eight, 8);
            __builtin_memcpy(to + 8, &eight, 8);
            if (count > 16) {
                __builtin_memcpy(to + 16, &eight, 8);
                __builtin_memcpy(to + 24, &eight, 8);
                __builtin_memcpy(to + 32, &eight, 8);
                __builtin_memcpy(to + 40, &eight, 8);
                __builtin_memcpy(to + 48, &eight, 8);
                __builtin_memcpy(to + 56, &eight, 8);
            }
            to += count;
            next += 2;
        }
        if (to >= end) {
            break;
        }
        // One step by the plain rule: near the last pixel, or at the end of the buffer.
        const uint8_t b = Take(in, next);
        if (b >= RunMarker) {
            const uint8_t count = b & RunCountBits;
            FillDirect(to, Take(in, next), count);
            to += count;
        } else {
            *to++ = b;
        }
    }
}

} // namespace

void LoadPicture(const char* name) {
    PictureFile in;
    in.buffer = static_cast<uint8_t*>(TakeHeap(ReadBufferSize));
    in.file = OpenBlockFile(name);
    const int32_t size = BlockFileSize(in.file);
    in.remaining = size - PcxHeaderSize;
    ReadBlockFile(in.file, in.buffer, PcxHeaderSize);
    Refill(in);

    // Where the machine has the target in plain memory, the pixels are written there
    // directly; the result is the same.
    uint8_t* const direct = DirectFar(pictureTarget, 0, WrittenBytes);
    if (direct != nullptr) {
        DecodeDirect(direct, in);
    } else {
        DecodeFar(pictureTarget, in);
    }

    SeekBlockFile(in.file, size - 768);
    ReadBlockFile(in.file, workPalette.bytes, sizeof workPalette.bytes);
    for (uint16_t i = 0; i < sizeof picturePalette.bytes; ++i) {
        picturePalette.bytes[i] = static_cast<uint8_t>(workPalette.bytes[i] >> 2);
    }
    picturePalette.bytes[0] = 0;
    picturePalette.bytes[1] = 0;
    picturePalette.bytes[2] = 0;
    workPalette = picturePalette;

    CloseBlockFile(in.file);
    ReturnHeap(in.buffer, ReadBufferSize);
}
