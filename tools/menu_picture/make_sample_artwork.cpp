// make-sample-artwork OUT.png OUT.layout: writes the photo-like sample artwork and its layout.

#include <cstdio>
#include <fstream>

#include "tools/menu_picture/sample_artwork.h"

// Exits 2 on wrong usage and 1 when either file cannot be written; the PNG is written first, so a
// failed layout write leaves the PNG in place.
int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: make-sample-artwork OUT.png OUT.layout\n");
        return 2;
    }
    std::string error;
    if (!WritePng(argv[1], DrawSampleArtwork(), error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    std::ofstream layout(argv[2]);
    layout << SampleLayoutText();
    layout.close();
    // Checking after close also catches write failures that only appear when the stream flushes.
    if (!layout) {
        std::fprintf(stderr, "%s: could not be written\n", argv[2]);
        return 1;
    }
    return 0;
}
