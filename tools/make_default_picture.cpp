// make-default-picture OUT.zv0 [OUT.layout]: draws the default menu picture and writes it as a
// PCX file, and optionally the layout of its item panels for menu-picture.

#include <cstdio>
#include <string>

#include "tools/default_picture.h"
#include "tools/pcx.h"

// The file is opened in binary mode, and both the byte count and fclose are checked, since
// buffered data can fail at close. On failure the partial file is removed, so no truncated output
// is left behind.
static bool WriteAll(const char* path, const void* data, std::size_t size) {
    std::FILE* out = std::fopen(path, "wb");
    if (out == nullptr) {
        std::perror(path);
        return false;
    }
    const bool written = std::fwrite(data, 1, size, out) == size;
    if (std::fclose(out) != 0 || !written) {
        std::fprintf(stderr, "%s: could not be written\n", path);
        std::remove(path);
        return false;
    }
    return true;
}

// Exits with 2 on wrong arguments, 1 when a file cannot be written, and 0 otherwise.
int main(int argc, char** argv) {
    if (argc != 2 && argc != 3) {
        std::fprintf(stderr, "usage: make-default-picture OUT.zv0 [OUT.layout]\n");
        return 2;
    }
    uint8_t palette[768];
    const std::vector<uint8_t> pixels = DrawDefaultMenu(palette);
    const std::vector<uint8_t> file =
        EncodePcx(pixels.data(), palette, MenuPictureWidth, MenuPictureHeight);
    if (!WriteAll(argv[1], file.data(), file.size())) {
        return 1;
    }
    if (argc == 3) {
        std::string layout = "# The item panels of the default menu picture.\n";
        for (int item = 1; item <= MenuItemCount; ++item) {
            const PixelRect panel = ItemPanel(item);
            // Each line reads like "item1 44,37,232,30": left, top, width, height.
            layout += "item" + std::to_string(item) + " " + std::to_string(panel.left) + "," +
                      std::to_string(panel.top) + "," + std::to_string(panel.width) + "," +
                      std::to_string(panel.height) + "\n";
        }
        if (!WriteAll(argv[2], layout.data(), layout.size())) {
            return 1;
        }
    }
    return 0;
}
