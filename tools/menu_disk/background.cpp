// Background pictures: PNG through libpng and JPEG through libjpeg, both shrunk while they are
// decoded, so that a photo of many megapixels takes little time and memory.
#include <stdio.h>

#include <jerror.h>
#include <jpeglib.h>

#include <cerrno>
#include <csetjmp>
#include <cstring>
#include <memory>

#include "tools/menu_disk/picture.h"

namespace {

struct JpegReader {
    jpeg_decompress_struct jpeg;
    jpeg_error_mgr errors;
    std::jmp_buf jump;
};

[[noreturn]] void OnJpegError(j_common_ptr jpeg) {
    std::longjmp(reinterpret_cast<JpegReader*>(jpeg->client_data)->jump, 1);
}

// Warnings pass, but a file that ends before its last row is damaged: libjpeg would fill the
// rest with grey.
void OnJpegMessage(j_common_ptr jpeg, int level) {
    if (level < 0 && jpeg->err->msg_code == JWRN_JPEG_EOF) {
        OnJpegError(jpeg);
    }
}

// The orientation an Exif block gives (1 to 8: how the stored picture is turned or mirrored
// for showing), as cameras and phones write it and browsers follow it; 1 when there is none.
int ExifOrientation(const jpeg_decompress_struct& jpeg) {
    for (jpeg_saved_marker_ptr m = jpeg.marker_list; m != nullptr; m = m->next) {
        const uint8_t* p = m->data;
        const size_t size = m->data_length;
        if (m->marker != JPEG_APP0 + 1 || size < 14 || std::memcmp(p, "Exif\0\0", 6) != 0) {
            continue;
        }
        const uint8_t* tiff = p + 6;
        const size_t tiffSize = size - 6;
        const bool little = tiff[0] == 'I' && tiff[1] == 'I';
        if (!little && !(tiff[0] == 'M' && tiff[1] == 'M')) {
            continue;
        }
        const auto number = [&](size_t at, int bytes) -> uint32_t {
            uint32_t value = 0;
            for (int i = 0; i < bytes; ++i) {
                const uint32_t byte = tiff[at + static_cast<size_t>(little ? bytes - 1 - i : i)];
                value = value << 8 | byte;
            }
            return value;
        };
        const uint32_t ifd = number(4, 4);
        if (ifd > tiffSize - 2) {
            continue;
        }
        const uint32_t entries = number(ifd, 2);
        for (uint32_t e = 0; e < entries && ifd + 2 + 12 * (e + 1) <= tiffSize; ++e) {
            const size_t at = ifd + 2 + 12 * e;
            if (number(at, 2) == 0x0112 && number(at + 2, 2) == 3) { // Orientation, SHORT
                const uint32_t orientation = number(at + 8, 2);
                return orientation >= 1 && orientation <= 8 ? static_cast<int>(orientation) : 1;
            }
        }
    }
    return 1;
}

// The picture turned and mirrored as its Exif orientation says it is shown.
RgbImage Oriented(const RgbImage& in, int orientation) {
    if (orientation == 1) {
        return in;
    }
    const bool across = orientation >= 5; // rows become columns
    const int w = in.width, h = in.height;
    RgbImage out{across ? h : w, across ? w : h, std::vector<uint8_t>(in.rgb.size())};
    // The stored pixel shown at (x, y): x and y swapped first, then mirrored.
    static const struct {
        bool swap, flipX, flipY;
    } ways[9] = {{},
                 {false, false, false},
                 {false, true, false},
                 {false, true, true},
                 {false, false, true},
                 {true, false, false},
                 {true, false, true},
                 {true, true, true},
                 {true, true, false}};
    const auto& way = ways[orientation];
    for (int y = 0; y < out.height; ++y) {
        for (int x = 0; x < out.width; ++x) {
            int sx = way.swap ? y : x, sy = way.swap ? x : y;
            sx = way.flipX ? w - 1 - sx : sx;
            sy = way.flipY ? h - 1 - sy : sy;
            std::memcpy(&out.rgb[3 * (static_cast<size_t>(y) * out.width + x)], in.At(sx, sy), 3);
        }
    }
    return out;
}

bool ReadJpeg(FILE* file, const std::string& path, RgbImage& image, std::string& error) {
    JpegReader reader;
    reader.jpeg.err = jpeg_std_error(&reader.errors);
    reader.errors.error_exit = OnJpegError;
    reader.errors.emit_message = OnJpegMessage;
    // Made before the jump point, so that a jump back leaves nothing to tidy but these.
    std::unique_ptr<RgbShrinker> shrinker;
    std::vector<uint8_t> row;
    if (setjmp(reader.jump)) {
        char message[JMSG_LENGTH_MAX];
        reader.errors.format_message(reinterpret_cast<j_common_ptr>(&reader.jpeg), message);
        error = path + ": " +
                (reader.errors.msg_code == JWRN_JPEG_EOF ? "the file ends before the picture does"
                                                         : message);
        jpeg_destroy_decompress(&reader.jpeg);
        return false;
    }
    reader.jpeg.client_data = &reader;
    jpeg_create_decompress(&reader.jpeg);
    jpeg_stdio_src(&reader.jpeg, file);
    jpeg_save_markers(&reader.jpeg, JPEG_APP0 + 1, 0xFFFF);
    jpeg_read_header(&reader.jpeg, TRUE);
    const int width = static_cast<int>(reader.jpeg.image_width);
    const int height = static_cast<int>(reader.jpeg.image_height);
    const int orientation = ExifOrientation(reader.jpeg);
    // How far to shrink is decided on the picture as it is shown.
    const auto shrinkOf = [orientation](int w, int h) {
        return orientation >= 5 ? BackgroundShrink(h, w) : BackgroundShrink(w, h);
    };
    if (static_cast<double>(width) * height > MaxPicturePixels) {
        error = path + ": the picture is " + std::to_string(width) + "x" + std::to_string(height) +
                ", more than 100 megapixels";
        jpeg_destroy_decompress(&reader.jpeg);
        return false;
    }
    if (reader.jpeg.jpeg_color_space == JCS_CMYK || reader.jpeg.jpeg_color_space == JCS_YCCK) {
        error = path + ": a CMYK JPEG, made for print: save it as an RGB JPEG";
        jpeg_destroy_decompress(&reader.jpeg);
        return false;
    }
    reader.jpeg.out_color_space = JCS_RGB;
    // libjpeg scales by 1/2, 1/4 and 1/8 while decoding, at little cost.
    const int shrink = shrinkOf(width, height);
    reader.jpeg.scale_num = 1;
    reader.jpeg.scale_denom = shrink >= 8 ? 8 : shrink >= 4 ? 4 : shrink >= 2 ? 2 : 1;
    jpeg_start_decompress(&reader.jpeg);
    const int outWidth = static_cast<int>(reader.jpeg.output_width);
    const int outHeight = static_cast<int>(reader.jpeg.output_height);
    shrinker = std::make_unique<RgbShrinker>(outWidth, outHeight, shrinkOf(outWidth, outHeight));
    row.resize(3 * static_cast<size_t>(outWidth));
    while (reader.jpeg.output_scanline < reader.jpeg.output_height) {
        const int y = static_cast<int>(reader.jpeg.output_scanline);
        JSAMPROW rows[1] = {row.data()};
        jpeg_read_scanlines(&reader.jpeg, rows, 1);
        shrinker->AddRgb(y, row.data());
    }
    jpeg_finish_decompress(&reader.jpeg);
    jpeg_destroy_decompress(&reader.jpeg);
    image = Oriented(shrinker->Take(), orientation);
    return true;
}

} // namespace

bool ReadBackground(const std::string& path, RgbImage& image, std::string& error) {
    FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) {
        error = path + ": cannot be read (" + std::strerror(errno) + ")";
        return false;
    }
    uint8_t start[8] = {};
    const size_t got = std::fread(start, 1, sizeof start, file);
    const uint8_t png[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    const uint8_t jpeg[3] = {0xFF, 0xD8, 0xFF};
    bool read = false;
    if (got == sizeof png && std::memcmp(start, png, sizeof png) == 0) {
        std::fclose(file);
        return ReadPng(path, image, error, BackgroundShrink);
    }
    if (got >= sizeof jpeg && std::memcmp(start, jpeg, sizeof jpeg) == 0) {
        std::rewind(file);
        read = ReadJpeg(file, path, image, error);
    } else {
        error = got == 0 && std::ferror(file)
                    ? path + ": cannot be read (" + std::strerror(errno) + ")"
                    : path + ": neither a PNG nor a JPEG picture";
    }
    std::fclose(file);
    return read;
}
