// Writes the menu's test picture as a PCX file: 320x200, 8 bits per pixel, run-length coded,
// 768-byte palette at the end. Usage: make_picture OUT.PCX [BYTES]; BYTES cuts the file.
//
// The picture: grey vertical stripes (colours 8 to 15) behind four item bars. Item j's bar
// spans x 40..279, y 12+46(j-1) .. 12+46(j-1)+35 in colour 32j+2, and holds its marker square,
// x 50..79, y 8..27 inside the bar, in colour 32j+1. The menu paints the marker of the lit
// item white; tests look at the marker's centre pixel.
#include <stdio.h>
#include <stdlib.h>

#include <vector>

static unsigned char PixelAt(int x, int y) {
    for (int item = 1; item <= 4; ++item) {
        const int top = 12 + 46 * (item - 1);
        if (x >= 40 && x < 280 && y >= top && y < top + 36) {
            const bool marker = x >= 50 && x < 80 && y >= top + 8 && y < top + 28;
            return static_cast<unsigned char>(32 * item + (marker ? 1 : 2));
        }
    }
    return static_cast<unsigned char>(8 + x / 40);
}

int main(int argc, char** argv) {
    if (argc < 2) {
        fprintf(stderr, "usage: %s OUT.PCX [BYTES]\n", argv[0]);
        return 2;
    }
    std::vector<unsigned char> file(128, 0);
    file[0] = 10; // manufacturer
    file[1] = 5;  // version
    file[2] = 1;  // run-length coding
    file[3] = 8;  // bits per pixel
    file[8] = 319 & 0xFF;
    file[9] = 319 >> 8;
    file[10] = 199;
    file[65] = 1;          // planes
    file[66] = 320 & 0xFF; // bytes per line
    file[67] = 320 >> 8;
    for (int y = 0; y < 200; ++y) {
        int x = 0;
        while (x < 320) {
            const unsigned char value = PixelAt(x, y);
            int run = 1;
            while (x + run < 320 && run < 63 && PixelAt(x + run, y) == value) {
                ++run;
            }
            if (run > 1 || value >= 0xC0) {
                file.push_back(static_cast<unsigned char>(0xC0 | run));
            }
            file.push_back(value);
            x += run;
        }
    }
    file.push_back(12); // palette follows
    unsigned char palette[768] = {};
    for (int k = 0; k < 8; ++k) {
        for (int c = 0; c < 3; ++c) {
            palette[3 * (8 + k) + c] = static_cast<unsigned char>(40 + 20 * k);
        }
    }
    for (int item = 1; item <= 4; ++item) {
        unsigned char* marker = palette + 3 * (32 * item + 1);
        marker[0] = 200;
        marker[1] = 60;
        marker[2] = 60;
        unsigned char* bar = palette + 3 * (32 * item + 2);
        bar[0] = 60;
        bar[1] = 60;
        bar[2] = static_cast<unsigned char>(40 + 50 * item);
    }
    file.insert(file.end(), palette, palette + 768);
    if (argc > 2) {
        const size_t keep = strtoul(argv[2], nullptr, 10);
        if (keep < file.size()) {
            file.resize(keep);
        }
    }
    FILE* out = fopen(argv[1], "wb");
    if (out == nullptr || fwrite(file.data(), 1, file.size(), out) != file.size() ||
        fclose(out) != 0) {
        perror(argv[1]);
        return 1;
    }
    return 0;
}
