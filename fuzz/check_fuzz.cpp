// Fuzz target: menu-picture check on arbitrary outside files, a layout file and a picture.
//
// The input is a layout file's text, a zero byte and the picture file's bytes (without a zero
// byte: only a picture, checked without a layout); or 'L' and a layout file's text, checked
// with the default menu picture, so that short inputs explore the layout on its own. The layout's
// mask entries may name "mask.png", a proper 320x200 mask, or "damaged.png", the first bytes of
// one. As the command does, the layout file is read, and the picture checked against what it gives
// and the report written. Properties: a layout file that cannot be taken is refused with its name
// and the line; a check's findings all have a kind and a text, the report ends in the verdict its
// errors give, and a decoded picture has its 64,000 pixels and 768 palette bytes.
#include <png.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#include "fuzz/scratch.h"
#include "tools/menu_picture/check.h"
#include "tools/menu_picture/layout.h"
#include "tools/default_picture.h"
#include "tools/pcx.h"

namespace {

[[noreturn]] void Fail(const std::string& what) {
    fprintf(stderr, "check fuzz: %s\n", what.c_str());
    RemoveScratchDirectory();
    abort();
}

// A mask: the left half light.
std::vector<uint8_t> MaskPng() {
    std::vector<uint8_t> pixels(MenuPixelCount);
    for (int i = 0; i < MenuPixelCount; ++i) {
        pixels[static_cast<size_t>(i)] = i % MenuPictureWidth < 160 ? 255 : 0;
    }
    png_image png;
    memset(&png, 0, sizeof png);
    png.version = PNG_IMAGE_VERSION;
    png.width = MenuPictureWidth;
    png.height = MenuPictureHeight;
    png.format = PNG_FORMAT_GRAY;
    png_alloc_size_t size = 0;
    png_image_write_to_memory(&png, nullptr, &size, 0, pixels.data(), 0, nullptr);
    std::vector<uint8_t> file(size);
    if (!png_image_write_to_memory(&png, file.data(), &size, 0, pixels.data(), 0, nullptr)) {
        Fail("cannot make the mask");
    }
    file.resize(size);
    return file;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    MakeScratchDirectory("check");
    const std::vector<uint8_t> mask = MaskPng();
    WriteScratchFile("mask.png", mask.data(), mask.size());
    WriteScratchFile("damaged.png", mask.data(), mask.size() / 2);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::vector<uint8_t> menuPicture = [] {
        uint8_t palette[768];
        const std::vector<uint8_t> pixels = DrawDefaultMenu(palette);
        return EncodePcx(pixels.data(), palette);
    }();
    const bool layoutOnly = size > 0 && data[0] == 'L';
    const uint8_t* text = data + (layoutOnly ? 1 : 0);
    const uint8_t* end = data + size;
    const uint8_t* zero = layoutOnly ? end : static_cast<const uint8_t*>(memchr(text, 0, size));
    Layout layout;
    std::vector<uint8_t> picture = layoutOnly ? menuPicture : std::vector<uint8_t>(text, end);
    if (zero != nullptr) {
        const size_t textSize = static_cast<size_t>(zero - text);
        if (memchr(text, '/', textSize) != nullptr) {
            return -1; // only the scratch directory's files: not /dev/stdin and the like
        }
        const std::string path = WriteScratchFile("layout.txt", text, textSize);
        if (!layoutOnly) {
            picture.assign(zero + 1, end);
        }
        std::string error;
        if (!ReadLayoutFile(path, layout, error)) {
            // path:LINE: message
            const size_t colon = error.find(':', path.size() + 1);
            if (error.compare(0, path.size() + 1, path + ":") != 0 || colon == std::string::npos ||
                colon == path.size() + 1 || atoi(error.c_str() + path.size() + 1) < 1 ||
                colon + 2 >= error.size()) {
                Fail("a layout refusal that does not name the file and line: " + error);
            }
            return 0;
        }
    }
    const CheckResult result = CheckMenuPicture(picture, layout);
    for (const Finding& f : result.findings) {
        if (f.kind.empty() || f.text.empty()) {
            Fail("a finding without a kind or a text");
        }
    }
    if (result.decoded && (result.pixels.size() != static_cast<size_t>(MenuPixelCount) ||
                           result.palette.size() != 768)) {
        Fail("a decoded picture without its pixels or palette");
    }
    const std::string report = FormatCheckReport("screen_1.zv0", result);
    const char* const verdict = result.Count(Severity::Error) > 0 ? "\nFAILED:" : "\nOK:";
    if (report.find(verdict) == std::string::npos) {
        Fail("a report whose verdict does not follow its errors:\n" + report);
    }
    return 0;
}
