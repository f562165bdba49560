// menu-disk: a start menu ready to copy out, from one short text file.
//   menu-disk --example > menu.txt
//   menu-disk menu.txt OUTDIR [--image DISK.IMG] [--force]

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tools/menu_disk/disk.h"
#include "tools/menu_disk/menu_file.h"
#include "tools/menu_disk/picture.h"

namespace {

// Printed to stdout for --help and to stderr after every usage error.
const char Usage[] =
    "usage:\n"
    "  menu-disk --example > menu.txt\n"
    "      prints a commented menu file to start from\n"
    "  menu-disk menu.txt OUTDIR [--image DISK.IMG] [--force]\n"
    "      writes the menu's DOS files into OUTDIR (made when missing; other files in it\n"
    "      stay as they are) and, with --image, a 1.44 MB floppy image holding the same\n"
    "      files; --force replaces files of the disk's names that menu-disk did not write\n"
    "      or that were changed since, and an existing image\n";

// Exit code 2 marks a bad command line; Failure below uses 1 for a menu file, picture or disk that
// could not be made.
int UsageError(const std::string& message) {
    std::fprintf(stderr, "menu-disk: %s\n%s", message.c_str(), Usage);
    return 2;
}

int Failure(const std::string& message) {
    std::fprintf(stderr, "menu-disk: %s\n", message.c_str());
    return 1;
}

} // namespace

int main(int argc, char** argv) {
    std::vector<std::string> positional;
    std::string image;
    bool force = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // --example counts only as the sole argument; beside others it falls to the "--" branch
        // below and is reported as an unknown option.
        if (arg == "--example" && argc == 2) {
            std::fputs(ExampleMenuFile, stdout);
            return 0;
        } else if (arg == "--help" || arg == "-h") {
            std::fputs(Usage, stdout);
            return 0;
        } else if (arg == "--force") {
            force = true;
        } else if (arg == "--image") {
            if (i + 1 >= argc) {
                return UsageError("--image needs a file name");
            }
            // The next argument is taken as the image's name even when it starts with "--".
            image = argv[++i];
        } else if (arg.rfind("--", 0) == 0) {
            return UsageError("unknown option " + arg);
        } else {
            positional.push_back(arg);
        }
    }
    // Three or more positional arguments are reported before too few, naming the third so the user
    // sees which one is extra.
    if (positional.size() > 2) {
        return UsageError("one output folder only, not also '" + positional[2] +
                          "' (a floppy image is named with --image)");
    }
    if (positional.size() != 2) {
        return UsageError("give a menu file and an output folder");
    }
    const std::string& path = positional[0];
    std::error_code ec;
    // The error_code form does not throw, so a missing path falls through to the ifstream check
    // and is reported as unreadable.
    if (std::filesystem::is_directory(path, ec)) {
        return Failure(path + ": is a folder; give the menu file in it");
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return Failure(path + ": cannot be read");
    }
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The menu file's folder, so a relative background is found beside the menu file:
    // "cfg/menu.txt" gives "cfg", and "menu.txt" gives "".
    const size_t slash = path.rfind('/');
    const std::string baseDir = slash == std::string::npos ? "" : path.substr(0, slash);

    MenuFile menu;
    MenuFileError parseError;
    if (!ParseMenuFile(text, baseDir, menu, parseError)) {
        return Failure(path + ":" + std::to_string(parseError.line) + ": " + parseError.message);
    }
    DiskPicture picture;
    std::string error;
    // A picture error is reported at the line of the background key, the input it came from.
    if (!MakeDiskPicture(menu, nullptr, picture, error)) {
        return Failure(path + ":" + std::to_string(menu.backgroundLine) + ": " + error);
    }
    std::vector<DiskFile> files;
    if (!DiskFiles(menu, picture.file, BuiltDosPrograms(), files, error)) {
        // Item 4's lines do not fit the order runner: the item's line says which.
        return Failure(path + ":" + std::to_string(menu.items[MenuItemCount - 1].line) + ": " +
                       error);
    }
    if (!WriteDisk(files, positional[1], image, force, error)) {
        return Failure(error);
    }
    // For example "OUT: 7 files, floppy image DISK.IMG"; without --image both extra strings are
    // empty.
    std::printf("%s: %zu files%s%s\n", positional[1].c_str(), files.size(),
                image.empty() ? "" : ", floppy image ", image.c_str());
    return 0;
}
