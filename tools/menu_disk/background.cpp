// Background pictures: PNG through libpng and JPEG through libjpeg, both shrunk while they are
// decoded, so that a photo of many megapixels takes little time and memory.
#include <stdio.h>

#include <jerror.h>
#include <jpeglib.h>

#include <algorithm>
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
    jpeg_read_header(&reader.jpeg, TRUE);
    const int width = static_cast<int>(reader.jpeg.image_width);
    const int height = static_cast<int>(reader.jpeg.image_height);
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
    const int shrink = BackgroundShrink(width, height);
    reader.jpeg.scale_num = 1;
    reader.jpeg.scale_denom = shrink >= 8 ? 8 : shrink >= 4 ? 4 : shrink >= 2 ? 2 : 1;
    jpeg_start_decompress(&reader.jpeg);
    const int outWidth = static_cast<int>(reader.jpeg.output_width);
    const int outHeight = static_cast<int>(reader.jpeg.output_height);
    shrinker =
        std::make_unique<RgbShrinker>(outWidth, outHeight, BackgroundShrink(outWidth, outHeight));
    row.resize(3 * static_cast<size_t>(outWidth));
    while (reader.jpeg.output_scanline < reader.jpeg.output_height) {
        const int y = static_cast<int>(reader.jpeg.output_scanline);
        JSAMPROW rows[1] = {row.data()};
        jpeg_read_scanlines(&reader.jpeg, rows, 1);
        shrinker->AddRgb(y, row.data());
    }
    jpeg_finish_decompress(&reader.jpeg);
    jpeg_destroy_decompress(&reader.jpeg);
    image = shrinker->Take();
    return true;
}

} // namespace

int BackgroundShrink(int width, int height) {
    return std::max(1, std::min(width / (4 * MenuPictureWidth), height / (4 * MenuPictureHeight)));
}

RgbImage RgbOverBlack(int width, int height, const uint8_t* rgba) {
    RgbShrinker shrinker(width, height, BackgroundShrink(width, height));
    for (int y = 0; y < height; ++y) {
        shrinker.AddRgba(y, 0, 1, rgba + 4 * static_cast<size_t>(width) * y, width);
    }
    return shrinker.Take();
}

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
