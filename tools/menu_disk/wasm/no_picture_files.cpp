// The page's build has no PNG or JPEG library: the browser decodes the background and hands
// its pixels over, so nothing in the page reads or writes picture files.
#include "tools/menu_disk/picture.h"
#include "tools/menu_picture/image.h"

bool ReadPng(const std::string& path, RgbImage&, std::string& error, ShrinkRule) {
    error = path + ": the page reads no picture files; choose the background in the page";
    return false;
}

bool ReadBackground(const std::string& path, RgbImage& image, std::string& error) {
    return ReadPng(path, image, error);
}

bool WritePng(const std::string& path, const RgbImage&, std::string& error) {
    error = path + ": the page writes no picture files";
    return false;
}
