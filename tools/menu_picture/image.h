// 8-bit RGB pictures read from and written to PNG files (and written to JPEG files).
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

// A picture taken row by row as straight 8-bit RGBA or as RGB, laid over black and shrunk by a
// whole factor as it comes: each pixel of the result is the mean of a factor x factor block
// (smaller at the right and bottom edges), so a big picture never needs its full size in
// memory. Rows may come in any order, and in parts (an interlaced PNG's passes).
class RgbShrinker {
  public:
    RgbShrinker(int width, int height, int factor);
    // count pixels of row y, the first at column x, the next ones step columns apart.
    void AddRgba(int y, int x, int step, const uint8_t* rgba, int count);
    void AddRgb(int y, const uint8_t* rgb); // a whole row
    RgbImage Take();

  private:
    void Add(int x, int y, const uint8_t* rgb);
    int width_, height_, factor_;
    RgbImage out_;
    std::vector<uint32_t> sums_; // with a factor above 1: per pixel of out_, red, green, blue
};

// The factor a picture of the given size is shrunk by while it is read; 1 keeps it whole.
using ShrinkRule = int (*)(int width, int height);

// Reads a PNG of any colour type and bit depth, row by row; transparent pixels are laid over
// black, a gamma the file gives is converted to sRGB's. Returns false with a message when the
// file is missing, not a PNG or damaged, or when it holds more than MaxPicturePixels.
bool ReadPng(const std::string& path, RgbImage& image, std::string& error,
             ShrinkRule shrink = nullptr);

// The largest picture read: 100 megapixels.
const double MaxPicturePixels = 100e6;

// Writes a compressed 8-bit RGB PNG. Returns false with a message on failure.
bool WritePng(const std::string& path, const RgbImage& image, std::string& error);

// Writes a baseline RGB JPEG of quality 1 to 100. Returns false with a message on failure.
bool WriteJpeg(const std::string& path, const RgbImage& image, int quality, std::string& error);

// How far one picture's colours lie from another's of the same size: per pixel, the distance
// between the two colours in RGB (0 to 255 per component), over the pixels not flagged in skip
// (when given, one flag per pixel).
struct ColourError {
    double mean = 0;
    double max = 0;
};
ColourError CompareImages(const RgbImage& a, const RgbImage& b,
                          const std::vector<uint8_t>* skip = nullptr);
