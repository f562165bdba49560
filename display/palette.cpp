#include "display/palette.h"

#include "machine/machine.h"

Palette picturePalette;
Palette workPalette;

// Returns at once when a retrace is already under way.
static void WaitForRetrace() {
    while ((PortIn8(InputStatusPort) & VerticalRetraceBit) == 0) {
    }
}

static void SendRun(uint16_t first, uint16_t end) {
    WaitForRetrace();
    for (uint16_t i = first; i < end; ++i) {
        PortOut8(DacDataPort, workPalette.bytes[i]);
    }
}

void UploadPalette() {
    PortOut8(DacWriteIndexPort, 0);
    // Three runs, one per retrace at the most; the colour table's auto-advance makes the
    // split inside a colour harmless.
    SendRun(0, 236);
    SendRun(236, 471);
    SendRun(471, 768);
}

void FadeOutThroughWhite() {
    const Palette snapshot = workPalette;
    for (int16_t s = 8; s >= 0; --s) {
        for (uint16_t i = 0; i < 768; ++i) {
            const int16_t darkness = static_cast<int16_t>(63 - snapshot.bytes[i]);
            workPalette.bytes[i] = static_cast<uint8_t>(63 - darkness * s * 2 / 16);
        }
        UploadPalette();
    }
    for (int16_t s = 7; s >= 0; --s) {
        for (uint16_t i = 0; i < 768; ++i) {
            workPalette.bytes[i] = static_cast<uint8_t>(s * 8);
        }
        UploadPalette();
    }
}
