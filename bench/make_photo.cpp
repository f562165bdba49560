// make-photo: writes a photo-like picture of any size, for the background benchmark and the
// fuzz seeds: a sunset sky, a sun and hills under fine grain, so that neither PNG nor JPEG
// compresses it much better than a camera's photo.
//
//   make-photo WIDTH HEIGHT OUT.png|OUT.jpg [--16bit | --smooth]   (--smooth: no grain)
#include <png.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "tools/menu_picture/image.h"

namespace {

// The picture's colour at (x, y) in 0..1 on both axes, 0..65535 per component.
void PhotoColour(double u, double v, int grain, uint32_t& seed, int rgb[3]) {
    const double sky[3] = {20 + 200 * v, 30 + 110 * v, 90 + 40 * (1 - v)};
    const double sunDistance = std::hypot(u - 0.62, (v - 0.55) * 0.7);
    const double hill = 0.72 + 0.06 * std::sin(u * 9.0) + 0.03 * std::sin(u * 31.0 + 1.0);
    double c[3];
    for (int k = 0; k < 3; ++k) {
        c[k] = sunDistance < 0.08 ? 255 - 40 * k : sky[k];
        if (v > hill) {
            c[k] = 25 + 20 * k * (1 - v);
        }
        seed = seed * 1103515245u + 12345u;
        c[k] += (static_cast<int>(seed >> 27) - 16) * grain / 16; // grain of +-grain
        rgb[k] = static_cast<int>(std::lround(std::fmin(std::fmax(c[k], 0), 255) * 257));
    }
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: make-photo WIDTH HEIGHT OUT.png|OUT.jpg [--16bit|--smooth]\n");
        return 2;
    }
    const int width = std::atoi(argv[1]);
    const int height = std::atoi(argv[2]);
    const std::string out = argv[3];
    const bool deep = argc > 4 && std::string(argv[4]) == "--16bit";
    const int grain = argc > 4 && std::string(argv[4]) == "--smooth" ? 0 : 16;
    const bool jpeg = out.size() > 4 && (out.substr(out.size() - 4) == ".jpg" ||
                                         out.substr(out.size() - 5) == ".jpeg");
    if (width < 1 || height < 1) {
        std::fprintf(stderr, "make-photo: give a width and a height of at least 1\n");
        return 2;
    }
    uint32_t seed = 1;
    RgbImage image{width, height, {}};
    std::vector<uint16_t> deepPixels;
    (deep ? deepPixels.resize(3 * static_cast<size_t>(width) * height)
          : image.rgb.resize(3 * static_cast<size_t>(width) * height));
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            int rgb[3];
            PhotoColour((x + 0.5) / width, (y + 0.5) / height, grain, seed, rgb);
            const size_t at = 3 * (static_cast<size_t>(y) * width + x);
            for (int k = 0; k < 3; ++k) {
                if (deep) {
                    deepPixels[at + k] = static_cast<uint16_t>(rgb[k]);
                } else {
                    image.rgb[at + k] = static_cast<uint8_t>(rgb[k] / 257);
                }
            }
        }
    }
    std::string error;
    bool written = false;
    if (deep) {
        // 16 bits per component, linear light, as libpng's simplified writer stores them.
        png_image png{};
        png.version = PNG_IMAGE_VERSION;
        png.width = static_cast<png_uint_32>(width);
        png.height = static_cast<png_uint_32>(height);
        png.format = PNG_FORMAT_LINEAR_RGB;
        written = png_image_write_to_file(&png, out.c_str(), 0, deepPixels.data(), 0, nullptr);
        error = written ? "" : out + ": " + png.message;
    } else {
        written = jpeg ? WriteJpeg(out, image, 90, error) : WritePng(out, image, error);
    }
    if (!written) {
        std::fprintf(stderr, "make-photo: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
