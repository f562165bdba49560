// Fuzz target: menu-disk's background pictures, PNG or JPEG, on arbitrary file bytes.
//
// ReadBackground either refuses the file with a message that names it, or gives a picture of
// at least one pixel whose bytes match its size. An accepted picture always makes a disk
// picture that passes the check (MakeDiskPicture checks it as menu-picture check does), drawn
// over it at a focus taken from the input's last byte.
//
// Pictures declared larger than 16 megapixels are left out: each would only cost time and
// memory in proportion to its size, which the 100-megapixel limit bounds. The fuzz build
// defines FUZZING_BUILD_MODE_UNSAFE_FOR_PRODUCTION, so that the PNG reader lets damaged check
// sums pass and mutated files get past them.
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>

#include <string>

#include "fuzz/scratch.h"
#include "tools/menu_disk/menu_file.h"
#include "tools/menu_disk/picture.h"

namespace {

[[noreturn]] void Fail(const std::string& what) {
    fprintf(stderr, "background fuzz: %s\n", what.c_str());
    RemoveScratchDirectory();
    abort();
}

uint32_t Big(const uint8_t* p, int bytes) {
    uint32_t value = 0;
    for (int i = 0; i < bytes; ++i) {
        value = value << 8 | p[i];
    }
    return value;
}

// The size a PNG's header or a JPEG's first frame header declares; 0 when none is found.
double DeclaredPixels(const uint8_t* data, size_t size) {
    if (size >= 24 && data[0] == 0x89) {
        return static_cast<double>(Big(data + 16, 4)) * Big(data + 20, 4);
    }
    for (size_t i = 2; i + 9 <= size; ++i) {
        const uint8_t m = data[i + 1];
        if (data[i] == 0xFF && m >= 0xC0 && m <= 0xCF && m != 0xC4 && m != 0xC8 && m != 0xCC) {
            return static_cast<double>(Big(data + i + 5, 2)) * Big(data + i + 7, 2);
        }
    }
    return 0;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    MakeScratchDirectory("background");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (DeclaredPixels(data, size) > 16e6) {
        return -1; // not added to the corpus
    }
    const std::string path = WriteScratchFile("background", data, size);
    RgbImage image;
    std::string error;
    if (!ReadBackground(path, image, error)) {
        if (error.compare(0, path.size() + 2, path + ": ") != 0 ||
            error.size() <= path.size() + 2) {
            Fail("a refusal that does not name the file: " + error);
        }
        return 0;
    }
    if (image.width < 1 || image.height < 1 ||
        image.rgb.size() != 3 * static_cast<size_t>(image.width) * image.height) {
        Fail("a picture whose bytes do not match its size");
    }
    MenuFile menu;
    const char* const labels[MenuItemCount] = {"Files", "Games \x84\x94\x81", "Write", "Order"};
    for (int item = 0; item < MenuItemCount; ++item) {
        menu.items[item].label = labels[item];
    }
    menu.background = path;
    const uint8_t last = size > 0 ? data[size - 1] : 0;
    menu.backgroundFocusX = last % 11 * 10;
    menu.backgroundFocusY = last / 11 % 11 * 10;
    DiskPicture picture;
    if (!MakeDiskPicture(menu, &image, picture, error)) {
        Fail("an accepted background gives no picture: " + error);
    }
    return 0;
}
