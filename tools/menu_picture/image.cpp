/*
 * Reads PNG files of any colour type into 8-bit RGB through libpng's row interface, and feeds the
 * rows to an RgbShrinker so that a large picture is reduced while it is read. It writes RGB
 * pictures as PNG through libpng's simplified API, or as JPEG through libjpeg. During ReadPng,
 * libpng errors go to OnPngError, which stores the message in the PngReader and jumps back to
 * ReadPng's setjmp point. The PngReader's destructor then frees the libpng structures and closes
 * the file on each return. CompareImages measures the RGB distance between two pictures pixel by
 * pixel, optionally skipping flagged pixels.
 */
#include "tools/menu_picture/image.h"

#include <stdio.h>

#include <jpeglib.h>
#include <png.h>

#include <algorithm>
#include <cmath>
#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <memory>

namespace {

struct PngReader {
    FILE* file = nullptr;
    png_structp png = nullptr;
    png_infop info = nullptr;
    std::string message;

    // Runs on every return from ReadPng, including the return after a jump back, because the
    // reader lives in ReadPng's own frame.
    ~PngReader() {
        png_destroy_read_struct(&png, &info, nullptr);
        if (file != nullptr) {
            std::fclose(file);
        }
    }
};

// Keeps the text for ReadPng's message, then jumps to ReadPng's setjmp point instead of returning,
// since libpng cannot go on after an error.
void OnPngError(png_structp png, png_const_charp message) {
    static_cast<PngReader*>(png_get_error_ptr(png))->message = message;
    png_longjmp(png, 1);
}

// Warnings are dropped, so they neither print nor stop the reading.
void OnPngWarning(png_structp, png_const_charp) {}

// The rows of one pass of the file: all of them, or one of an interlaced file's seven.
struct PngPass {
    int rows, columns, firstColumn, columnStep;
};

// Without interlacing, one pass covers every row and column. For Adam7 the libpng macros give the
// pass's size and column pattern: pass 0 of a picture 10 wide has (10 + 7) >> 3 = 2 columns,
// starting at column 0 with a step of 1 << 3 = 8.
PngPass PassOf(int pass, bool interlaced, int width, int height) {
    if (!interlaced) {
        return {height, width, 0, 1};
    }
    return {static_cast<int>(PNG_PASS_ROWS(height, pass)),
            static_cast<int>(PNG_PASS_COLS(width, pass)), PNG_PASS_START_COL(pass),
            1 << PNG_PASS_COL_SHIFT(pass)};
}

} // namespace

bool ReadPng(const std::string& path, RgbImage& image, std::string& error, ShrinkRule shrink) {
    PngReader reader;
    reader.file = std::fopen(path.c_str(), "rb");
    if (reader.file == nullptr) {
        error = path + ": cannot be read (" + std::strerror(errno) + ")";
        return false;
    }
    reader.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &reader, OnPngError, OnPngWarning);
    reader.info = reader.png != nullptr ? png_create_info_struct(reader.png) : nullptr;
    if (reader.info == nullptr) {
        error = path + ": out of memory";
        return false;
    }
#ifdef FUZZING_BUILD_MODE_UNSAFE_FOR_PRODUCTION
    // Fuzzing: damaged check sums do not stop the reading, so that mutated files get further.
    png_set_crc_action(reader.png, PNG_CRC_QUIET_USE, PNG_CRC_QUIET_USE);
    png_set_option(reader.png, PNG_IGNORE_ADLER32, PNG_OPTION_ON);
#endif
    // Made before the jump point, so that a jump back leaves nothing to tidy but these.
    std::unique_ptr<RgbShrinker> shrinker;
    std::vector<uint8_t> row;
    // setjmp returns nonzero when OnPngError jumps back here. If the file has reached its end, a
    // cut-off file is named as the cause instead of libpng's own message.
    if (setjmp(png_jmpbuf(reader.png))) {
        error = path + ": " +
                (std::feof(reader.file) ? "the file ends before the picture does" : reader.message);
        return false;
    }
    png_init_io(reader.png, reader.file);
    png_read_info(reader.png, reader.info);
    const int width = static_cast<int>(png_get_image_width(reader.png, reader.info));
    const int height = static_cast<int>(png_get_image_height(reader.png, reader.info));
    // The product is taken in double so that sizes whose product would overflow int are still
    // caught: 20000 x 10000 gives 2e8 and is refused.
    if (static_cast<double>(width) * height > MaxPicturePixels) {
        error = path + ": the picture is " + std::to_string(width) + "x" + std::to_string(height) +
                ", more than 100 megapixels";
        return false;
    }
    // Every colour type and depth to straight 8-bit RGBA in sRGB.
    png_set_expand(reader.png);
    png_set_scale_16(reader.png);
    png_set_gray_to_rgb(reader.png);
    png_set_add_alpha(reader.png, 0xFF, PNG_FILLER_AFTER);
    png_set_alpha_mode(reader.png, PNG_ALPHA_PNG, PNG_DEFAULT_sRGB);
    // An interlaced file's passes are taken as they come, each pixel to its place, rather
    // than gathered into a whole picture first.
    const bool interlaced = png_get_interlace_type(reader.png, reader.info) == PNG_INTERLACE_ADAM7;
    // Must come after every png_set_* call so that the rows read below get those changes, which
    // make each row 4 bytes per pixel.
    png_read_update_info(reader.png, reader.info);
    row.resize(4 * static_cast<size_t>(width));
    // The shrink rule sees the full size and picks the factor; without a rule the factor is 1.
    shrinker =
        std::make_unique<RgbShrinker>(width, height, shrink != nullptr ? shrink(width, height) : 1);
    for (int pass = 0; pass < (interlaced ? 7 : 1); ++pass) {
        const PngPass p = PassOf(pass, interlaced, width, height);
        if (p.rows == 0 || p.columns == 0) {
            continue; // libpng skips empty passes too
        }
        for (int r = 0; r < p.rows; ++r) {
            // Without png_set_interlace_handling, each call returns the next row of the current
            // pass, holding only that pass's p.columns pixels; AddRgba places them p.columnStep
            // apart from p.firstColumn.
            png_read_row(reader.png, row.data(), nullptr);
            // Maps a row of the pass to its row in the picture: row 1 of pass 0 is (1 << 3) + 0 =
            // row 8.
            const int y = interlaced ? static_cast<int>(PNG_ROW_FROM_PASS_ROW(r, pass)) : r;
            shrinker->AddRgba(y, p.firstColumn, p.columnStep, row.data(), p.columns);
        }
    }
    // Reads the chunks after the image data, so damage there also fails through the jump point.
    png_read_end(reader.png, nullptr);
    image = shrinker->Take();
    return true;
}

bool WritePng(const std::string& path, const RgbImage& image, std::string& error) {
    png_image png;
    // The simplified API expects the structure zeroed apart from the fields set here.
    std::memset(&png, 0, sizeof png);
    png.version = PNG_IMAGE_VERSION;
    png.width = static_cast<png_uint_32>(image.width);
    png.height = static_cast<png_uint_32>(image.height);
    png.format = PNG_FORMAT_RGB;
    // A row stride of 0 makes libpng take width x 3 bytes per row, which matches RgbImage's packed
    // rows.
    if (!png_image_write_to_file(&png, path.c_str(), 0, image.rgb.data(), 0, nullptr)) {
        error = path + ": " + png.message;
        return false;
    }
    return true;
}

bool WriteJpeg(const std::string& path, const RgbImage& image, int quality, std::string& error) {
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) {
        error = path + ": cannot be written (" + std::strerror(errno) + ")";
        return false;
    }
    jpeg_compress_struct jpeg;
    jpeg_error_mgr errors;
    jpeg.err = jpeg_std_error(&errors); // a failure to write ends the program
    jpeg_create_compress(&jpeg);
    jpeg_stdio_dest(&jpeg, file);
    jpeg.image_width = static_cast<JDIMENSION>(image.width);
    jpeg.image_height = static_cast<JDIMENSION>(image.height);
    jpeg.input_components = 3;
    jpeg.in_color_space = JCS_RGB;
    jpeg_set_defaults(&jpeg);
    // TRUE keeps the quantisation tables within baseline limits at low qualities.
    jpeg_set_quality(&jpeg, quality, TRUE);
    jpeg_start_compress(&jpeg, TRUE);
    while (jpeg.next_scanline < jpeg.image_height) {
        JSAMPROW row = const_cast<uint8_t*>(image.At(0, static_cast<int>(jpeg.next_scanline)));
        jpeg_write_scanlines(&jpeg, &row, 1);
    }
    jpeg_finish_compress(&jpeg);
    jpeg_destroy_compress(&jpeg);
    // Buffered data is written out on fclose, so a write failure such as a full disk can appear
    // only here.
    if (std::fclose(file) != 0) {
        error = path + ": cannot be written";
        return false;
    }
    return true;
}

ColourError CompareImages(const RgbImage& a, const RgbImage& b, const std::vector<uint8_t>* skip) {
    ColourError error;
    // Only as many pixels as the smaller picture holds are compared.
    const size_t pixels = std::min(a.rgb.size(), b.rgb.size()) / 3;
    double sum = 0;
    size_t counted = 0;
    for (size_t i = 0; i < pixels; ++i) {
        // Pixels beyond the end of skip are counted.
        if (skip != nullptr && i < skip->size() && (*skip)[i]) {
            continue;
        }
        ++counted;
        double square = 0;
        for (size_t c = 0; c < 3; ++c) {
            // Euclidean RGB distance: (10,20,30) against (13,24,30) gives sqrt(9 + 16) = 5; the
            // largest possible is sqrt(3 x 255 x 255), about 441.7.
            const double d =
                static_cast<int>(a.rgb[3 * i + c]) - static_cast<int>(b.rgb[3 * i + c]);
            square += d * d;
        }
        const double distance = std::sqrt(square);
        sum += distance;
        error.max = std::max(error.max, distance);
    }
    // If every pixel is skipped, both mean and max stay 0.
    error.mean = counted > 0 ? sum / static_cast<double>(counted) : 0;
    return error;
}
