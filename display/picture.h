// The PCX picture loader: decodes a 320x200, 8-bit, run-length coded picture straight into
// display memory and takes its colours into picturePalette and workPalette.
#pragma once

#include <stdint.h>

#include "machine/machine.h"

const uint16_t ReadBufferSize = 8192;
const uint16_t PcxHeaderSize = 128;
const uint16_t PicturePixels = 64000;

// Where LoadPicture writes the pixels; the menu points it at the display window.
extern FarPointer pictureTarget;

int32_t MinLong(int32_t a, int32_t b);

// Loads the named picture into pictureTarget; on return picturePalette holds its colours in
// colour-table units with colour 0 black, and workPalette is a copy of it. Does not touch the
// colour table.
void LoadPicture(const char* name);
