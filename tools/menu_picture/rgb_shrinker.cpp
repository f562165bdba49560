// The shrinker of image.h, apart from its PNG and JPEG code: the page's build takes it without
// libpng and libjpeg.
#include "tools/menu_picture/image.h"

#include <algorithm>
#include <cstring>

// Output size rounds up, so a 321-wide input at factor 2 gives 161 columns; a factor below 1 is
// treated as 1. At factor 1 pixels are copied straight into the output and no sums are kept.
RgbShrinker::RgbShrinker(int width, int height, int factor)
    : width_(width), height_(height), factor_(std::max(1, factor)) {
    out_.width = (width + factor_ - 1) / factor_;
    out_.height = (height + factor_ - 1) / factor_;
    const size_t size = static_cast<size_t>(out_.width) * out_.height * 3;
    if (factor_ == 1) {
        out_.rgb.assign(size, 0);
    } else {
        sums_.assign(size, 0);
    }
}

void RgbShrinker::Add(int x, int y, const uint8_t* rgb) {
    // Each source pixel adds to the output block containing it; x and y must lie within the width
    // and height given to the constructor.
    const size_t at = 3 * (static_cast<size_t>(y / factor_) * out_.width + x / factor_);
    if (factor_ == 1) {
        std::memcpy(&out_.rgb[at], rgb, 3);
    } else {
        sums_[at] += rgb[0];
        sums_[at + 1] += rgb[1];
        sums_[at + 2] += rgb[2];
    }
}

void RgbShrinker::AddRgba(int y, int x, int step, const uint8_t* rgba, int count) {
    // Output x advances by step per pixel while rgba advances by one four-byte pixel.
    for (int i = 0; i < count; ++i, x += step, rgba += 4) {
        const unsigned alpha = rgba[3];
        uint8_t rgb[3];
        for (int k = 0; k < 3; ++k) {
            // Colour is scaled by alpha, as if blended onto black, with rounding: 200 at alpha 128
            // gives (25600 + 127) / 255 = 100.
            rgb[k] = static_cast<uint8_t>((rgba[k] * alpha + 127) / 255);
        }
        Add(x, y, rgb);
    }
}

void RgbShrinker::AddRgb(int y, const uint8_t* rgb) {
    for (int x = 0; x < width_; ++x, rgb += 3) {
        Add(x, y, rgb);
    }
}

RgbImage RgbShrinker::Take() {
    if (factor_ > 1) {
        out_.rgb.resize(sums_.size());
        for (int by = 0; by < out_.height; ++by) {
            // Edge blocks may hold fewer pixels than factor squared, so count is their true size:
            // 321 wide at factor 2, the last column's blocks average 2 pixels, not 4.
            const int rows = std::min(factor_, height_ - by * factor_);
            for (int bx = 0; bx < out_.width; ++bx) {
                const uint32_t count =
                    static_cast<uint32_t>(rows * std::min(factor_, width_ - bx * factor_));
                const size_t at = 3 * (static_cast<size_t>(by) * out_.width + bx);
                for (size_t k = at; k < at + 3; ++k) {
                    out_.rgb[k] = static_cast<uint8_t>((sums_[k] + count / 2) / count);
                }
            }
        }
        // Releases the sums' memory once the averages are written.
        sums_ = std::vector<uint32_t>();
    }
    return std::move(out_);
}
