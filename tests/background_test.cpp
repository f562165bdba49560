// Background pictures of menu-disk: every kind of PNG and JPEG read alike, big ones shrunk
// while they are read without losing their look, the page's RGBA giving the same bytes as the
// file, the crop taken at the focus, and clear errors for what cannot be read.
#include <png.h>
#include <stdio.h>
#include <zlib.h>

#include <jpeglib.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "tests/fixtures.h"
#include "tools/menu_disk/menu_file.h"
#include "tools/menu_disk/picture.h"
#include "tools/menu_picture/image.h"

namespace {

// Straight RGBA, 8 bits per component: 64 colours with four alpha levels (few enough for a
// palette), every component a multiple of 17 (as a 4-bit gray sample holds it).
Bytes TestRgba(int width, int height) {
    Bytes rgba(4 * static_cast<size_t>(width) * height);
    const uint8_t alphas[4] = {255, 255, 128, 0};
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const int i = (x * 7 + y * 3) % 16, j = (x / 3 + y / 2) % 4;
            uint8_t* p = &rgba[4 * (static_cast<size_t>(y) * width + x)];
            p[0] = static_cast<uint8_t>(17 * i);
            p[1] = static_cast<uint8_t>(17 * ((i * 5 + j) % 16));
            p[2] = static_cast<uint8_t>(17 * ((i + j * 3) % 16));
            p[3] = alphas[j];
        }
    }
    return rgba;
}

// How a PNG stores the test picture: colour type, bit depth, interlacing.
struct PngKind {
    const char* name;
    int colourType;
    int depth;
    bool interlaced;
};

// The sample of the test pixel p for a PNG of this kind; gray takes the green component.
void Samples(const PngKind& kind, const uint8_t* p, std::vector<int>& out) {
    const bool gray = (kind.colourType & PNG_COLOR_MASK_COLOR) == 0;
    const bool alpha = (kind.colourType & PNG_COLOR_MASK_ALPHA) != 0;
    const auto value = [&](uint8_t v) {
        return kind.depth == 16 ? v * 257 : kind.depth == 4 ? v / 17 : v;
    };
    if (gray) {
        out.push_back(value(p[1]));
    } else {
        for (int k = 0; k < 3; ++k) {
            out.push_back(value(p[k]));
        }
    }
    if (alpha) {
        out.push_back(value(p[3]));
    }
}

// Writes the RGBA picture as a PNG of the given kind (palette kinds: each pixel's index in a
// palette of the picture's colours, alpha in tRNS).
void WriteKindOfPng(const std::string& path, const PngKind& kind, int width, int height,
                    const Bytes& rgba) {
    FILE* file = fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_init_io(png, file);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height),
                 kind.depth, kind.colourType,
                 kind.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    std::vector<uint32_t> colours; // RGBA as one number, for the palette kind
    std::vector<std::vector<uint8_t>> rows(static_cast<size_t>(height));
    for (int y = 0; y < height; ++y) {
        std::vector<int> samples;
        for (int x = 0; x < width; ++x) {
            const uint8_t* p = &rgba[4 * (static_cast<size_t>(y) * width + x)];
            if (kind.colourType == PNG_COLOR_TYPE_PALETTE) {
                uint32_t colour;
                std::memcpy(&colour, p, 4);
                size_t index = 0;
                while (index < colours.size() && colours[index] != colour) {
                    ++index;
                }
                if (index == colours.size()) {
                    colours.push_back(colour);
                }
                samples.push_back(static_cast<int>(index));
            } else {
                Samples(kind, p, samples);
            }
        }
        std::vector<uint8_t>& row = rows[static_cast<size_t>(y)];
        if (kind.depth == 16) {
            for (int s : samples) {
                row.push_back(static_cast<uint8_t>(s >> 8));
                row.push_back(static_cast<uint8_t>(s));
            }
        } else if (kind.depth == 4) {
            row.assign((samples.size() + 1) / 2, 0);
            for (size_t i = 0; i < samples.size(); ++i) {
                row[i / 2] |= static_cast<uint8_t>(samples[i] << (i % 2 ? 0 : 4));
            }
        } else {
            row.assign(samples.begin(), samples.end());
        }
    }
    if (kind.colourType == PNG_COLOR_TYPE_PALETTE) {
        ASSERT_LE(colours.size(), 256u);
        std::vector<png_color> palette;
        std::vector<uint8_t> alphas;
        for (uint32_t c : colours) {
            uint8_t p[4];
            std::memcpy(p, &c, 4);
            palette.push_back({p[0], p[1], p[2]});
            alphas.push_back(p[3]);
        }
        png_set_PLTE(png, info, palette.data(), static_cast<int>(palette.size()));
        png_set_tRNS(png, info, alphas.data(), static_cast<int>(alphas.size()), nullptr);
    }
    png_write_info(png, info);
    std::vector<png_bytep> pointers;
    for (auto& row : rows) {
        pointers.push_back(row.data());
    }
    png_write_image(png, pointers.data());
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    fclose(file);
}

RgbImage Read(const std::string& path) {
    RgbImage image;
    std::string error;
    EXPECT_TRUE(ReadBackground(path, image, error)) << error;
    return image;
}

// The picture as the kind stores it, back as straight RGBA: gray kinds lose red and blue,
// kinds without alpha are opaque.
Bytes AsStored(const PngKind& kind, Bytes rgba) {
    for (size_t i = 0; i < rgba.size(); i += 4) {
        if ((kind.colourType & PNG_COLOR_MASK_COLOR) == 0 &&
            kind.colourType != PNG_COLOR_TYPE_PALETTE) {
            rgba[i] = rgba[i + 2] = rgba[i + 1];
        }
        if ((kind.colourType & PNG_COLOR_MASK_ALPHA) == 0 &&
            kind.colourType != PNG_COLOR_TYPE_PALETTE) {
            rgba[i + 3] = 255;
        }
    }
    return rgba;
}

} // namespace

TEST(Background, EveryKindOfPngReadsAsTheSameRgbaOverBlack) {
    const PngKind kinds[] = {
        {"RGBA, 8 bits", PNG_COLOR_TYPE_RGBA, 8, false},
        {"RGBA, 16 bits", PNG_COLOR_TYPE_RGBA, 16, false},
        {"RGBA, interlaced", PNG_COLOR_TYPE_RGBA, 8, true},
        {"RGB, 8 bits", PNG_COLOR_TYPE_RGB, 8, false},
        {"RGB, 16 bits, interlaced", PNG_COLOR_TYPE_RGB, 16, true},
        {"gray, 8 bits", PNG_COLOR_TYPE_GRAY, 8, false},
        {"gray, 4 bits", PNG_COLOR_TYPE_GRAY, 4, false},
        {"gray and alpha, 8 bits", PNG_COLOR_TYPE_GRAY_ALPHA, 8, false},
        {"gray and alpha, 16 bits, interlaced", PNG_COLOR_TYPE_GRAY_ALPHA, 16, true},
        {"palette with transparency", PNG_COLOR_TYPE_PALETTE, 8, false},
        {"palette, interlaced", PNG_COLOR_TYPE_PALETTE, 8, true},
    };
    ScratchDir dir;
    // Small, and big enough to be shrunk by 3 while it is read (odd sizes: partial blocks at
    // the edges, interlace passes of uneven length).
    for (const auto& size : {std::pair<int, int>{13, 9}, {1925, 1203}}) {
        const Bytes rgba = TestRgba(size.first, size.second);
        for (const PngKind& kind : kinds) {
            SCOPED_TRACE(std::string(kind.name) + " at " + std::to_string(size.first));
            WriteKindOfPng(dir / "picture.png", kind, size.first, size.second, rgba);
            const RgbImage read = Read(dir / "picture.png");
            const RgbImage expected =
                RgbOverBlack(size.first, size.second, AsStored(kind, rgba).data());
            ASSERT_EQ(read.width, expected.width);
            ASSERT_EQ(read.height, expected.height);
            EXPECT_TRUE(read.rgb == expected.rgb);
        }
    }
}

TEST(Background, RgbOverBlackLaysEachPixelOverBlack) {
    // Straight RGBA: opaque, half covered (rounded to nearest), transparent.
    const Bytes rgba = {200, 100, 51, 255, 200, 100, 51, 128, 200, 100, 51, 0};
    const RgbImage image = RgbOverBlack(3, 1, rgba.data());
    EXPECT_EQ(image.rgb, Bytes({200, 100, 51, 100, 50, 26, 0, 0, 0}));
}

TEST(Background, ThePagesRgbaMakesTheSamePictureAsTheFile) {
    // The page decodes a PNG in the browser to straight RGBA and hands it over; menu-disk
    // reads the file. Small and big (shrunk while it is read), both give the same disk picture.
    ScratchDir dir;
    for (const auto& size : {std::pair<int, int>{400, 250}, {2700, 1700}}) {
        SCOPED_TRACE(size.first);
        const Bytes rgba = TestRgba(size.first, size.second);
        png_image png{};
        png.version = PNG_IMAGE_VERSION;
        png.width = static_cast<png_uint_32>(size.first);
        png.height = static_cast<png_uint_32>(size.second);
        png.format = PNG_FORMAT_RGBA;
        ASSERT_TRUE(
            png_image_write_to_file(&png, (dir / "sky.png").c_str(), 0, rgba.data(), 0, nullptr));
        EXPECT_TRUE(Read(dir / "sky.png").rgb ==
                    RgbOverBlack(size.first, size.second, rgba.data()).rgb);

        MenuFile menu;
        for (int item = 0; item < MenuItemCount; ++item) {
            menu.items[item].label = "Item " + std::to_string(item + 1);
        }
        menu.background = dir / "sky.png";
        DiskPicture fromFile;
        std::string error;
        ASSERT_TRUE(MakeDiskPicture(menu, nullptr, fromFile, error)) << error;
        const RgbImage fromPage = RgbOverBlack(size.first, size.second, rgba.data());
        DiskPicture fromRgba;
        ASSERT_TRUE(MakeDiskPicture(menu, &fromPage, fromRgba, error)) << error;
        EXPECT_TRUE(fromFile.file == fromRgba.file);
    }
}

TEST(Background, BigPicturesKeepTheirLookWhenShrunkWhileRead) {
    // A picture of fine grain and sharp 40-pixel squares, read whole by the test and shrunk
    // by the reader: the screens made from both differ by little (mostly where a square's edge
    // cuts a screen pixel: the scaler takes whole pixels). JPEG adds its own loss.
    const int width = 2600, height = 1700; // PNG shrunk by 2; JPEG decoded at 1/2
    RgbImage photo{width, height, Bytes(3 * static_cast<size_t>(width) * height)};
    uint32_t seed = 7;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            seed = seed * 1103515245u + 12345u;
            const int grain = static_cast<int>(seed >> 28) - 8;
            uint8_t* p = &photo.rgb[3 * (static_cast<size_t>(y) * width + x)];
            p[0] = static_cast<uint8_t>(std::clamp(x * 255 / width + grain, 0, 255));
            p[1] = static_cast<uint8_t>(std::clamp(y * 255 / height + grain, 0, 255));
            p[2] = static_cast<uint8_t>((x / 40 + y / 40) % 2 ? 200 : 40); // 40-pixel squares
        }
    }
    ScratchDir dir;
    std::string error;
    ASSERT_TRUE(WritePng(dir / "photo.png", photo, error)) << error;
    ASSERT_TRUE(WriteJpeg(dir / "photo.jpg", photo, 95, error)) << error;
    const RgbImage whole = CoverMenuScreen(photo, 50, 50);
    const struct {
        const char* file;
        int width;
        double meanError;
    } cases[] = {{"photo.png", 1300, 4.5}, {"photo.jpg", 1300, 5.0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const RgbImage read = Read(dir / c.file);
        EXPECT_EQ(read.width, c.width);
        const ColourError difference = CompareImages(whole, CoverMenuScreen(read, 50, 50));
        EXPECT_LT(difference.mean, c.meanError);
    }
}

TEST(Background, SmallJpegsAreReadWhole) {
    RgbImage picture{320, 200, Bytes(320 * 200 * 3)};
    for (size_t i = 0; i < picture.rgb.size(); ++i) {
        picture.rgb[i] = static_cast<uint8_t>(i % 3 == 0 ? i / 3 % 320 * 255 / 319 : 90);
    }
    ScratchDir dir;
    std::string error;
    ASSERT_TRUE(WriteJpeg(dir / "small.jpeg", picture, 95, error)) << error;
    const RgbImage read = Read(dir / "small.jpeg");
    ASSERT_EQ(read.width, 320);
    ASSERT_EQ(read.height, 200);
    EXPECT_LT(CompareImages(picture, read).mean, 2.0);
}

namespace {

// A file of the given bytes with the IHDR of a PNG: the size changed, the check sum made anew.
Bytes PngWithSize(Bytes png, uint32_t width, uint32_t height) {
    for (int k = 0; k < 4; ++k) {
        png[16 + k] = static_cast<uint8_t>(width >> (24 - 8 * k));
        png[20 + k] = static_cast<uint8_t>(height >> (24 - 8 * k));
    }
    const uint32_t crc = static_cast<uint32_t>(crc32(0, &png[12], 17));
    for (int k = 0; k < 4; ++k) {
        png[29 + k] = static_cast<uint8_t>(crc >> (24 - 8 * k));
    }
    return png;
}

void WriteCmykJpeg(const std::string& path) {
    FILE* file = fopen(path.c_str(), "wb");
    jpeg_compress_struct jpeg;
    jpeg_error_mgr errors;
    jpeg.err = jpeg_std_error(&errors);
    jpeg_create_compress(&jpeg);
    jpeg_stdio_dest(&jpeg, file);
    jpeg.image_width = 16;
    jpeg.image_height = 16;
    jpeg.input_components = 4;
    jpeg.in_color_space = JCS_CMYK;
    jpeg_set_defaults(&jpeg);
    jpeg_start_compress(&jpeg, TRUE);
    std::vector<uint8_t> row(64, 100);
    while (jpeg.next_scanline < jpeg.image_height) {
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&jpeg, rows, 1);
    }
    jpeg_finish_compress(&jpeg);
    jpeg_destroy_compress(&jpeg);
    fclose(file);
}

} // namespace

TEST(Background, WhatCannotBeReadIsNamed) {
    ScratchDir dir;
    std::string error;
    const RgbImage picture{40, 30, Bytes(40 * 30 * 3, 120)};
    ASSERT_TRUE(WritePng(dir / "good.png", picture, error)) << error;
    ASSERT_TRUE(WriteJpeg(dir / "good.jpg", picture, 90, error)) << error;
    const Bytes png = [&] {
        std::ifstream in(dir / "good.png", std::ios::binary);
        return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }();
    const std::string jpeg = ReadText(dir / "good.jpg");
    WriteFile(dir / "cut.png", Bytes(png.begin(), png.end() - 30));
    WriteFile(dir / "cut.jpg", jpeg.substr(0, jpeg.size() / 2));
    WriteFile(dir / "huge.png", PngWithSize(png, 20000, 10000));
    WriteFile(dir / "menu.txt", std::string("title = x\n"));
    WriteFile(dir / "empty.png", Bytes());
    mkdir((dir / "folder.png").c_str(), 0777);
    WriteCmykJpeg(dir / "print.jpg");
    const struct {
        const char* file;
        const char* message;
    } cases[] = {
        {"missing.png", "cannot be read (No such file or directory)"},
        {"folder.png", "cannot be read (Is a directory)"},
        {"menu.txt", "neither a PNG nor a JPEG picture"},
        {"empty.png", "neither a PNG nor a JPEG picture"},
        {"cut.png", "the file ends before the picture does"},
        {"cut.jpg", "the file ends before the picture does"},
        {"huge.png", "the picture is 20000x10000, more than 100 megapixels"},
        {"print.jpg", "a CMYK JPEG, made for print: save it as an RGB JPEG"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        RgbImage image;
        error.clear();
        EXPECT_FALSE(ReadBackground(dir / c.file, image, error));
        EXPECT_EQ(error.rfind(dir / c.file + ": ", 0), 0u) << error;
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
    }
}

TEST(Background, TheCropIsTakenAtTheFocus) {
    // Thirds in red, green and blue, across a wide picture and down a tall one: the screen
    // shows the third the focus names.
    const auto thirds = [](int width, int height, bool across) {
        RgbImage image{width, height, Bytes(3 * static_cast<size_t>(width) * height, 0)};
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                const int third = across ? 3 * x / width : 3 * y / height;
                image.rgb[3 * (static_cast<size_t>(y) * width + x) + third] = 255;
            }
        }
        return image;
    };
    const RgbImage wide = thirds(960, 200, true);
    const RgbImage tall = thirds(320, 600, false);
    const struct {
        const char* name;
        const RgbImage& picture;
        int focusX, focusY, component;
    } cases[] = {
        {"wide, left", wide, 0, 50, 0},    {"wide, centre", wide, 50, 50, 1},
        {"wide, right", wide, 100, 50, 2}, {"tall, top", tall, 50, 0, 0},
        {"tall, centre", tall, 50, 50, 1}, {"tall, bottom", tall, 50, 100, 2},
        {"wide, beyond", wide, 150, 0, 2}, {"tall, before", tall, 0, -20, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const RgbImage screen = CoverMenuScreen(c.picture, c.focusX, c.focusY);
        ASSERT_EQ(screen.width, 320);
        ASSERT_EQ(screen.height, 200);
        for (int i = 0; i < 320 * 200; ++i) {
            for (int k = 0; k < 3; ++k) {
                ASSERT_EQ(screen.rgb[3 * i + k], k == c.component ? 255 : 0) << i;
            }
        }
    }

    // MakeDiskPicture crops at the menu's focus.
    MenuFile menu;
    for (int item = 0; item < MenuItemCount; ++item) {
        menu.items[item].label = "Item";
    }
    for (const auto& focus : {std::pair<int, int>{0, 50}, {100, 50}}) {
        menu.backgroundFocusX = focus.first;
        menu.backgroundFocusY = focus.second;
        DiskPicture picture;
        std::string error;
        ASSERT_TRUE(MakeDiskPicture(menu, &wide, picture, error)) << error;
        const uint8_t* corner = picture.artwork.At(2, 100); // nothing drawn over it
        EXPECT_EQ(corner[focus.first == 0 ? 0 : 2], 255);
    }
}

TEST(Background, JpegsAreTurnedAsTheirExifOrientationSays) {
    // A 40x20 picture, its top-left quarter red, the rest dark, stored with each of the eight
    // orientations (little- and big-endian Exif alike): shown, the red quarter is where the
    // orientation puts the stored top-left corner.
    RgbImage stored{40, 20, Bytes(40 * 20 * 3, 20)};
    for (int y = 0; y < 10; ++y) {
        for (int x = 0; x < 20; ++x) {
            stored.rgb[3 * (static_cast<size_t>(y) * 40 + x)] = 240;
        }
    }
    ScratchDir dir;
    std::string error;
    ASSERT_TRUE(WriteJpeg(dir / "plain.jpg", stored, 95, error)) << error;
    const std::string plain = ReadText(dir / "plain.jpg");
    const struct {
        int orientation;
        bool across; // shown 20x40
        bool right, bottom;
    } cases[] = {
        {1, false, false, false}, {2, false, true, false}, {3, false, true, true},
        {4, false, false, true},  {5, true, false, false}, {6, true, true, false},
        {7, true, true, true},    {8, true, false, true},
    };
    for (const auto& c : cases) {
        for (const bool little : {true, false}) {
            SCOPED_TRACE(std::to_string(c.orientation) + (little ? " II" : " MM"));
            // APP1: "Exif", the TIFF header, one directory entry: Orientation (0112h), SHORT.
            const auto two = [little](int v) {
                return little ? std::string{char(v), char(v >> 8)}
                              : std::string{char(v >> 8), char(v)};
            };
            std::string tiff =
                std::string(little ? "II" : "MM") + two(42) +
                (little ? std::string("\x08\0\0\0", 4) : std::string("\0\0\0\x08", 4)) + two(1) +
                two(0x0112) + two(3) +
                (little ? std::string("\x01\0\0\0", 4) : std::string("\0\0\0\x01", 4)) +
                two(c.orientation) + std::string(2, '\0') + std::string(4, '\0');
            const std::string app1 = std::string("Exif\0\0", 6) + tiff;
            const int length = static_cast<int>(app1.size()) + 2;
            const std::string file = plain.substr(0, 2) + "\xFF\xE1" +
                                     std::string{char(length >> 8), char(length)} + app1 +
                                     plain.substr(2);
            WriteFile(dir / "turned.jpg", file);
            const RgbImage shown = Read(dir / "turned.jpg");
            ASSERT_EQ(shown.width, c.across ? 20 : 40);
            ASSERT_EQ(shown.height, c.across ? 40 : 20);
            const int qx = c.right ? shown.width * 3 / 4 : shown.width / 4;
            const int qy = c.bottom ? shown.height * 3 / 4 : shown.height / 4;
            EXPECT_GT(shown.At(qx, qy)[0], 200);
            EXPECT_LT(shown.At(shown.width - 1 - qx, shown.height - 1 - qy)[0], 60);
        }
    }

    // How far a picture is shrunk is decided as it is shown: 2600x1700 would be halved, but
    // shown a quarter turned, 1700x2600, it is not.
    const RgbImage big{2600, 1700, Bytes(2600 * 1700 * 3, 90)};
    ASSERT_TRUE(WriteJpeg(dir / "big.jpg", big, 50, error)) << error;
    const std::string bigFile = ReadText(dir / "big.jpg");
    const std::string tiff("MM\0\x2a\0\0\0\x08\0\x01\x01\x12\0\x03\0\0\0\x01\0\x06\0\0\0\0\0\0",
                           26);
    const std::string app1 = std::string("Exif\0\0", 6) + tiff;
    WriteFile(dir / "big-turned.jpg", bigFile.substr(0, 2) + "\xFF\xE1" +
                                          std::string{'\0', char(app1.size() + 2)} + app1 +
                                          bigFile.substr(2));
    const RgbImage shown = Read(dir / "big-turned.jpg");
    EXPECT_EQ(shown.width, 1700);
    EXPECT_EQ(shown.height, 2600);
}
