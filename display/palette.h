// The two program-wide palettes, their upload to the VGA colour table and the closing fade.
#pragma once

#include <stdint.h>

// 256 colours in index order, each as red, green, blue; 0 to 63 when sent to the colour table.
struct Palette {
    uint8_t bytes[768];
};

const uint16_t DacWriteIndexPort = 0x3C8;
const uint16_t DacDataPort = 0x3C9;
const uint16_t InputStatusPort = 0x3DA;
const uint8_t VerticalRetraceBit = 0x08;

// The colours of the picture last loaded, colour 0 always black.
extern Palette picturePalette;
// The colours being composed; the one UploadPalette sends.
extern Palette workPalette;

// Sends all of workPalette to colour-table entries 0 to 255 in step with the vertical retrace.
void UploadPalette();
// Fades from workPalette up to white and down to black: seventeen uploads; leaves workPalette
// all zero.
void FadeOutThroughWhite();
