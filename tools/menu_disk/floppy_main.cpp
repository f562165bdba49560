// floppy-image: a 1.44 MB floppy image holding the given files, made by FloppyImage as
// menu-disk --image makes it; each file goes into the root folder under its own name in
// upper case. The image file must not exist yet.
//   floppy-image DISK.IMG FILE...

#include <stdio.h>
#include <unistd.h>

#include <cctype>
#include <cstring>
#include <fstream>
#include <iterator>

#include "tools/menu_disk/floppy.h"
#include "tools/temporary_file.h"

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: floppy-image DISK.IMG FILE...\n");
        return 2;
    }
    const std::string out = argv[1];
    std::vector<DiskFile> files;
    for (int i = 2; i < argc; ++i) {
        const std::string path = argv[i];
        std::ifstream in(path, std::ios::binary);
        if (!in) {
            std::fprintf(stderr, "floppy-image: %s: cannot be read\n", path.c_str());
            return 1;
        }
        DiskFile file;
        file.name = path.substr(path.rfind('/') + 1);
        for (char& c : file.name) {
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        }
        file.bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        files.push_back(file);
    }
    std::vector<uint8_t> image;
    std::string error;
    if (!FloppyImage(files, image, error)) {
        std::fprintf(stderr, "floppy-image: %s\n", error.c_str());
        return 1;
    }
    // Written beside the image and linked into place, which fails when the image exists.
    std::string temporary = out + ".XXXXXX";
    const int fd = CreateTemporaryFile(temporary);
    if (fd < 0) {
        std::fprintf(stderr, "floppy-image: cannot write beside %s\n", out.c_str());
        return 1;
    }
    const bool written =
        write(fd, image.data(), image.size()) == static_cast<ssize_t>(image.size());
    const bool closed = close(fd) == 0;
    const bool placed = written && closed && link(temporary.c_str(), out.c_str()) == 0;
    const int placeError = errno;
    unlink(temporary.c_str());
    if (!placed) {
        std::fprintf(stderr, "floppy-image: cannot write %s: %s\n", out.c_str(),
                     std::strerror(placeError));
        return 1;
    }
    return 0;
}
