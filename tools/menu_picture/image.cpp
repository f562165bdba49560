#include "tools/menu_picture/image.h"

#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstring>

bool ReadPng(const std::string& path, RgbImage& image, std::string& error) {
    png_image png;
    std::memset(&png, 0, sizeof png);
    png.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&png, path.c_str())) {
        error = path + ": " + png.message;
        return false;
    }
    png.format = PNG_FORMAT_RGBA;
    std::vector<uint8_t> rgba(PNG_IMAGE_SIZE(png));
    if (!png_image_finish_read(&png, nullptr, rgba.data(), 0, nullptr)) {
        error = path + ": " + png.message;
        png_image_free(&png);
        return false;
    }
    image.width = static_cast<int>(png.width);
    image.height = static_cast<int>(png.height);
    image.rgb.resize(static_cast<size_t>(image.width) * image.height * 3);
    for (size_t i = 0; i < image.rgb.size() / 3; ++i) {
        const unsigned alpha = rgba[4 * i + 3];
        for (size_t c = 0; c < 3; ++c) {
            image.rgb[3 * i + c] = static_cast<uint8_t>((rgba[4 * i + c] * alpha + 127) / 255);
        }
    }
    return true;
}

bool WritePng(const std::string& path, const RgbImage& image, std::string& error) {
    png_image png;
    std::memset(&png, 0, sizeof png);
    png.version = PNG_IMAGE_VERSION;
    png.width = static_cast<png_uint_32>(image.width);
    png.height = static_cast<png_uint_32>(image.height);
    png.format = PNG_FORMAT_RGB;
    if (!png_image_write_to_file(&png, path.c_str(), 0, image.rgb.data(), 0, nullptr)) {
        error = path + ": " + png.message;
        return false;
    }
    return true;
}

ColourError CompareImages(const RgbImage& a, const RgbImage& b, const std::vector<uint8_t>* skip) {
    ColourError error;
    const size_t pixels = std::min(a.rgb.size(), b.rgb.size()) / 3;
    double sum = 0;
    size_t counted = 0;
    for (size_t i = 0; i < pixels; ++i) {
        if (skip != nullptr && i < skip->size() && (*skip)[i]) {
            continue;
        }
        ++counted;
        double square = 0;
        for (size_t c = 0; c < 3; ++c) {
            const double d =
                static_cast<int>(a.rgb[3 * i + c]) - static_cast<int>(b.rgb[3 * i + c]);
            square += d * d;
        }
        const double distance = std::sqrt(square);
        sum += distance;
        error.max = std::max(error.max, distance);
    }
    error.mean = counted > 0 ? sum / static_cast<double>(counted) : 0;
    return error;
}
