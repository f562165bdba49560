// PCX pictures with 256 colours: one plane of 8 bits per pixel, run-length coded, with the
// colour table appended after the picture data.
#pragma once

#include <stdint.h>

#include <vector>

const int PcxFileHeaderBytes = 128;
// The byte in front of the appended colour table.
const uint8_t PcxPaletteMarker = 0x0C;
const int PcxPaletteBytes = 768;

// Encodes width x height colour indices (row by row, top row first) with the given colour
// table (256 colours as red, green, blue, 0 to 255 each). Scan lines are padded with zeros to
// an even byte count, and no run crosses the end of a scan line.
std::vector<uint8_t> EncodePcx(const uint8_t* pixels, const uint8_t* palette, int width = 320,
                               int height = 200);

struct PcxImage {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> pixels; // width * height indices, padding dropped
    uint8_t palette[PcxPaletteBytes] = {};
};

// Decodes an 8-bit, one-plane, run-length coded picture with an appended colour table.
// Returns false when the file is not such a picture or ends before all its pixels and the
// colour table are there.
bool DecodePcx(const std::vector<uint8_t>& file, PcxImage& image);
