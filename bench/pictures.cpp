/*
 * Builds the three benchmark pictures as whole PCX files in memory and writes them to, or removes
 * them from, a scratch directory. Every call to BenchPictures builds all three encodings again,
 * and BenchPictureNamed, WriteBenchPictures and RemoveBenchPictures each call it. Noisy comes from
 * a fixed-seed generator and flat from one constant, so each build gives the same bytes.
 */
#include "bench/pictures.h"

#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include "tools/default_picture.h"
#include "tools/pcx.h"

namespace {

const int Width = 320;
const int Height = 200;

std::vector<uint8_t> NoisyPicture() {
    uint8_t palette[768];
    for (int i = 0; i < 768; ++i) {
        // Bytes 3i to 3i+2 all hold i, so colour i is a grey of level i and a pixel's value is its
        // own brightness.
        palette[i] = static_cast<uint8_t>(i / 3); // grey levels
    }
    std::vector<uint8_t> pixels(Width * Height);
    uint32_t random = 12345;
    for (int y = 0; y < Height; ++y) {
        for (int x = 0; x < Width; ++x) {
            random = random * 1103515245u + 12345u;
            // The top 16 bits of the generator, taken mod 81 and less 40, give grain from -40 to
            // +40.
            const int grain = static_cast<int>((random >> 16) % 81) - 40;
            const double shade = 128 + 60 * sin(x / 23.0) + 50 * cos(y / 17.0 + x / 71.0);
            // Shade spans roughly 18 to 238; with grain it can leave 0..255, so it is clamped
            // below.
            const int value = static_cast<int>(shade) + grain;
            pixels[static_cast<size_t>(y * Width + x)] =
                static_cast<uint8_t>(value < 0     ? 0
                                     : value > 255 ? 255
                                                   : value);
        }
    }
    return EncodePcx(pixels.data(), palette);
}

std::vector<uint8_t> MenuPicture() {
    uint8_t palette[768];
    const std::vector<uint8_t> pixels = DrawDefaultMenu(palette);
    // The menu picture passes its own width and height to EncodePcx.
    return EncodePcx(pixels.data(), palette, MenuPictureWidth, MenuPictureHeight);
}

std::vector<uint8_t> FlatPicture() {
    uint8_t palette[768];
    for (int i = 0; i < 768; ++i) {
        // Reversed greys: colour i has level 255 - i, so colour 17 is level 238.
        palette[i] = static_cast<uint8_t>(255 - i / 3);
    }
    const std::vector<uint8_t> pixels(Width * Height, 17);
    return EncodePcx(pixels.data(), palette);
}

} // namespace

std::vector<BenchPicture> BenchPictures() {
    return {{"noisy", NoisyPicture()}, {"menu", MenuPicture()}, {"flat", FlatPicture()}};
}

BenchPicture BenchPictureNamed(const std::string& name) {
    for (BenchPicture& picture : BenchPictures()) {
        if (picture.name == name) {
            return picture;
        }
    }
    fprintf(stderr, "no picture named %s (noisy, menu, flat)\n", name.c_str());
    abort();
}

std::string WriteBenchPictures() {
    // mkdtemp replaces the XXXXXX in pattern in place, which is why pattern is copied into dir
    // only after the call.
    char pattern[] = "/tmp/menu-bench-XXXXXX";
    if (mkdtemp(pattern) == nullptr) {
        perror("mkdtemp");
        abort();
    }
    const std::string dir = pattern;
    for (const BenchPicture& picture : BenchPictures()) {
        const std::string path = dir + "/" + picture.name + ".pcx";
        FILE* out = fopen(path.c_str(), "wb");
        if (out == nullptr ||
            fwrite(picture.file.data(), 1, picture.file.size(), out) != picture.file.size()) {
            perror(path.c_str());
            abort();
        }
        fclose(out);
    }
    return dir;
}

void RemoveBenchPictures(const std::string& dir) {
    for (const BenchPicture& picture : BenchPictures()) {
        // Only the three NAME.pcx files are unlinked; rmdir removes the directory only when
        // nothing else is left in it.
        unlink((dir + "/" + picture.name + ".pcx").c_str());
    }
    rmdir(dir.c_str());
}
