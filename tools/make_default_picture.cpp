// make-default-picture OUT: draws the default menu picture and writes it as a PCX file.

#include <cstdio>

#include "tools/default_picture.h"
#include "tools/pcx.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make-default-picture OUT.zv0\n");
        return 2;
    }
    uint8_t palette[768];
    const std::vector<uint8_t> pixels = DrawDefaultMenu(palette);
    const std::vector<uint8_t> file =
        EncodePcx(pixels.data(), palette, MenuPictureWidth, MenuPictureHeight);

    std::FILE* out = std::fopen(argv[1], "wb");
    if (out == nullptr) {
        std::perror(argv[1]);
        return 1;
    }
    const bool written = std::fwrite(file.data(), 1, file.size(), out) == file.size();
    if (std::fclose(out) != 0 || !written) {
        std::fprintf(stderr, "%s: could not write the picture\n", argv[1]);
        std::remove(argv[1]);
        return 1;
    }
    return 0;
}
