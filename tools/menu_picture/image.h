// 8-bit RGB pictures read from and written to PNG files.
#pragma once

#include <stdint.h>

#include <string>
#include <vector>

struct RgbImage {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgb; // width * height pixels as red, green, blue, top row first

    const uint8_t* At(int x, int y) const {
        return rgb.data() + 3 * (static_cast<size_t>(y) * width + x);
    }
};

// Reads a PNG of any colour type and bit depth; transparent pixels are laid over black.
// Returns false with a message when the file is missing or not a PNG.
bool ReadPng(const std::string& path, RgbImage& image, std::string& error);

// Writes a compressed 8-bit RGB PNG. Returns false with a message on failure.
bool WritePng(const std::string& path, const RgbImage& image, std::string& error);

// How far one picture's colours lie from another's of the same size: per pixel, the distance
// between the two colours in RGB (0 to 255 per component), over the pixels not flagged in skip
// (when given, one flag per pixel).
struct ColourError {
    double mean = 0;
    double max = 0;
};
ColourError CompareImages(const RgbImage& a, const RgbImage& b,
                          const std::vector<uint8_t>* skip = nullptr);
