#include "display/picture.h"

#include "display/palette.h"

FarPointer pictureTarget;

// A byte with both top bits set is a run marker; its low six bits are the count.
static const uint8_t RunMarker = 0xC0;
static const uint8_t RunCountBits = 0x3F;

int32_t MinLong(int32_t a, int32_t b) {
    return a > b ? b : a;
}

void LoadPicture(const char* name) {
    uint8_t* const buffer = static_cast<uint8_t*>(TakeHeap(ReadBufferSize));
    const FileHandle file = OpenBlockFile(name);
    const int32_t size = BlockFileSize(file);
    int32_t remaining = size - PcxHeaderSize;
    ReadBlockFile(file, buffer, PcxHeaderSize);

    // Reads the next block. Once remaining has gone below zero the file is exhausted: the full
    // block asked for then cannot be delivered and the read fails with run-time error 100.
    // No read ever puts more than one buffer's worth into the buffer.
    const auto refill = [&]() {
        const int32_t count = remaining < 0 ? ReadBufferSize : MinLong(ReadBufferSize, remaining);
        ReadBlockFile(file, buffer, static_cast<uint16_t>(count));
        remaining -= ReadBufferSize;
    };
    refill();

    // next is the 0-based number of the next byte to take. The buffer is refilled right after
    // its last byte is taken, so a run marker at the end of a block finds its value byte at
    // the start of the next one.
    uint16_t next = 0;
    const auto take = [&]() -> uint8_t {
        const uint8_t b = buffer[next];
        if (++next == ReadBufferSize) {
            refill();
            next = 0;
        }
        return b;
    };

    const FarPointer target = pictureTarget;
    uint16_t pixel = 0;
    while (pixel < PicturePixels) {
        if (buffer[next] < RunMarker && next < ReadBufferSize - 1) {
            // Literal pixels up to the next run marker, the buffer's last byte or the last
            // pixel, whichever comes first, go to the display in one copy. The buffer's last
            // byte is left to the rule below, as taking it refills the buffer before it is
            // written.
            const uint16_t first = next;
            const uint16_t untilPictureEnd = static_cast<uint16_t>(PicturePixels - pixel);
            const uint16_t limit = ReadBufferSize - 1 - first < untilPictureEnd
                                       ? static_cast<uint16_t>(ReadBufferSize - 1)
                                       : static_cast<uint16_t>(first + untilPictureEnd);
            do {
                ++next;
            } while (next < limit && buffer[next] < RunMarker);
            const uint16_t count = static_cast<uint16_t>(next - first);
            CopyToFar(target, pixel, buffer + first, count);
            pixel = static_cast<uint16_t>(pixel + count);
        } else {
            // One literal pixel, or a run. A run is always written whole, even past the last
            // pixel: at most 62 bytes land in the invisible tail of the 65,536-byte window.
            uint8_t value = take();
            uint8_t count = 1;
            if (value >= RunMarker) {
                count = value & RunCountBits;
                value = take();
            }
            FillFar(target, pixel, value, count);
            pixel = static_cast<uint16_t>(pixel + count);
        }
    }

    SeekBlockFile(file, size - 768);
    ReadBlockFile(file, workPalette.bytes, sizeof workPalette.bytes);
    for (uint16_t i = 0; i < sizeof picturePalette.bytes; ++i) {
        picturePalette.bytes[i] = static_cast<uint8_t>(workPalette.bytes[i] >> 2);
    }
    picturePalette.bytes[0] = 0;
    picturePalette.bytes[1] = 0;
    picturePalette.bytes[2] = 0;
    workPalette = picturePalette;

    CloseBlockFile(file);
    ReturnHeap(buffer, ReadBufferSize);
}
