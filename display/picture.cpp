#include "display/picture.h"

#include "display/palette.h"

FarPointer pictureTarget;

int32_t MinLong(int32_t a, int32_t b) {
    return a > b ? b : a;
}

namespace {

// A run marker has both top bits set; its low six bits are the count.
const uint8_t RunMarker = 0xC0;
const uint8_t RunCountBits = 0x3F;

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

// Takes the byte at next by the byte-taking rule: the buffer is refilled at once when its last
// byte is taken, so a run marker at the end of a block finds its value byte at the start of
// the next one.
uint8_t Take(PictureFile& in, uint16_t& next) {
    const uint8_t b = in.buffer[next];
    if (++next == ReadBufferSize) {
        Refill(in);
        next = 0;
    }
    return b;
}

// Decodes run-length coded bytes from the buffer, refilled block by block, until 64,000 pixels
// are written into target. Literal bytes go in stretches: as many as lie before the next run
// marker, the picture's end and the buffer's last byte, in one far copy. The buffer's
// last byte goes by the byte-taking rule, so it is written only once the refill has worked.
//
// A run is always written whole, even past the last pixel: at most 62 bytes land in the
// invisible tail of the 65,536-byte window.
void Decode(FarPointer target, PictureFile& in) {
    uint16_t next = 0; // the 0-based number of the next byte to take
    uint16_t pixel = 0;
    while (pixel < PicturePixels) {
        const uint16_t beforeLast = static_cast<uint16_t>(ReadBufferSize - 1 - next);
        const uint16_t left = static_cast<uint16_t>(PicturePixels - pixel);
        const uint16_t literals = CopyFarBelow(target, pixel, in.buffer + next,
                                               left < beforeLast ? left : beforeLast, RunMarker);
        pixel = static_cast<uint16_t>(pixel + literals);
        next = static_cast<uint16_t>(next + literals);
        if (pixel >= PicturePixels) {
            break;
        }
        const uint8_t b = Take(in, next);
        if (b >= RunMarker) {
            const uint8_t count = b & RunCountBits;
            FillFar(target, pixel, Take(in, next), count);
            pixel = static_cast<uint16_t>(pixel + count);
        } else {
            PokeFar(target, pixel, b);
            ++pixel;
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

    Decode(pictureTarget, in);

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
