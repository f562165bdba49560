/*
 * Builds the item and marker areas of a 320x200 menu picture from rectangles, mask PNGs and layout
 * files; each area is a per-pixel flag vector that additions are ORed into. ReadLayoutFile splits
 * each line into a key and a value and passes them to AddLayoutEntry. AddLayoutEntry picks the
 * area by key, then parses a rectangle with ParseRect or reads a mask with ReadMask. Errors come
 * back as text, and ReadLayoutFile puts the file's line number in front.
 */
#include "tools/menu_picture/layout.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "tools/menu_picture/image.h"

// True both for an area never added to and for one whose added masks held no light pixel.
bool Area::Empty() const {
    return std::find(pixels.begin(), pixels.end(), 1) == pixels.end();
}

void Area::Add(const PixelRect& rect) {
    // The first addition sizes the flags and later ones keep what is already set. The rectangle
    // must lie inside the picture, as ParseRect makes sure.
    pixels.resize(MenuPixelCount, 0);
    for (int y = rect.top; y < rect.top + rect.height; ++y) {
        for (int x = rect.left; x < rect.left + rect.width; ++x) {
            pixels[y * MenuPictureWidth + x] = 1;
        }
    }
}

void Area::Add(const std::vector<uint8_t>& mask) {
    // mask must hold MenuPixelCount flags, as ReadMask gives them.
    pixels.resize(MenuPixelCount, 0);
    for (int i = 0; i < MenuPixelCount; ++i) {
        if (mask[i]) {
            pixels[i] = 1;
        }
    }
}

// An item counts once anything has been added to it, even a mask with no light pixel; this differs
// from Area::Empty.
bool Layout::HasItems() const {
    for (const Area& area : items) {
        if (!area.pixels.empty()) {
            return true;
        }
    }
    return false;
}

static bool ParseNumber(const std::string& text, int& value) {
    // At most six digits keeps atoi within int and keeps the sums in ParseRect from overflowing;
    // signs and spaces are refused.
    if (text.empty() || text.size() > 6 ||
        text.find_first_not_of("0123456789") != std::string::npos) {
        return false;
    }
    value = std::atoi(text.c_str());
    return true;
}

bool ParseRect(const std::string& text, PixelRect& rect, std::string& error) {
    int values[4];
    std::stringstream in(text);
    std::string part;
    int n = 0;
    // getline gives no empty part after a final comma, so "1,2,3,4," yields four numbers and the
    // text.back() test refuses it. A fifth part sets n to -1, and back() is read only when n is 4.
    while (std::getline(in, part, ',')) {
        if (n == 4 || !ParseNumber(part, values[n])) {
            n = -1;
            break;
        }
        ++n;
    }
    if (n != 4 || text.back() == ',') {
        error = "'" + text + "' is not a rectangle X,Y,W,H";
        return false;
    }
    rect = {values[0], values[1], values[2], values[3]};
    // 300,0,21,10 ends at column 321 and is refused; 300,0,20,10 fits.
    if (rect.width < 1 || rect.height < 1 || rect.left + rect.width > MenuPictureWidth ||
        rect.top + rect.height > MenuPictureHeight) {
        error = "rectangle " + text + " does not lie inside the 320x200 picture";
        return false;
    }
    return true;
}

bool ReadMask(const std::string& path, std::vector<uint8_t>& mask, std::string& error) {
    RgbImage image;
    if (!ReadPng(path, image, error)) {
        return false;
    }
    if (image.width != MenuPictureWidth || image.height != MenuPictureHeight) {
        error = path + ": the mask is " + std::to_string(image.width) + "x" +
                std::to_string(image.height) + ", not 320x200";
        return false;
    }
    mask.assign(MenuPixelCount, 0);
    for (int i = 0; i < MenuPixelCount; ++i) {
        const uint8_t* p = image.rgb.data() + 3 * i;
        // (128,128,128) sums to 384 and belongs to the area; (127,128,128) sums to 383 and does
        // not.
        mask[i] = p[0] + p[1] + p[2] >= 384 ? 1 : 0;
    }
    return true;
}

bool AddLayoutEntry(const std::string& key, const std::string& value, const std::string& baseDir,
                    Layout& layout, std::string& error) {
    std::string name = key;
    bool isMask = false;
    const std::string maskSuffix = "-mask";
    // The key must be longer than the suffix, so "-mask" alone is not stripped and is refused
    // further on.
    if (name.size() > maskSuffix.size() &&
        name.compare(name.size() - maskSuffix.size(), maskSuffix.size(), maskSuffix) == 0) {
        isMask = true;
        name.resize(name.size() - maskSuffix.size());
    }
    Area* areas = nullptr;
    std::string number;
    if (name.rfind("item", 0) == 0) {
        areas = layout.items;
        number = name.substr(4);
    } else if (name.rfind("marker", 0) == 0) {
        areas = layout.markers;
        number = name.substr(6);
    }
    // The number must be exactly one digit from 1 to 4, so "item12" and "item0" are refused.
    if (areas == nullptr || number.size() != 1 || number[0] < '1' || number[0] > '4') {
        error = "unknown layout entry '" + key + "' (use item1..item4, marker1..marker4, " +
                "optionally with -mask)";
        return false;
    }
    Area& area = areas[number[0] - '1'];
    if (isMask) {
        const std::string path =
            baseDir.empty() || (!value.empty() && value[0] == '/') ? value : baseDir + "/" + value;
        std::vector<uint8_t> mask;
        if (!ReadMask(path, mask, error)) {
            return false;
        }
        area.Add(mask);
    } else {
        PixelRect rect;
        if (!ParseRect(value, rect, error)) {
            error = key + ": " + error;
            return false;
        }
        area.Add(rect);
    }
    return true;
}

bool ReadLayoutFile(const std::string& path, Layout& layout, std::string& error) {
    std::ifstream in(path);
    if (!in) {
        error = path + ": cannot be read";
        return false;
    }
    const size_t slash = path.rfind('/');
    // A path with no slash gives an empty baseDir, so its masks are taken from the current
    // directory.
    const std::string baseDir = slash == std::string::npos ? "" : path.substr(0, slash);
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        // The counter runs before lines are skipped, so messages give the file's own line number,
        // blank and comment lines included.
        ++number;
        std::stringstream words(line);
        std::string key;
        std::string value;
        std::string extra;
        if (!(words >> key) || key[0] == '#') {
            continue;
        }
        // A value containing spaces reads as an extra word and is refused.
        if (!(words >> value) || (words >> extra)) {
            error = path + ":" + std::to_string(number) + ": expected 'KEY VALUE'";
            return false;
        }
        if (!AddLayoutEntry(key, value, baseDir, layout, error)) {
            error = path + ":" + std::to_string(number) + ": " + error;
            return false;
        }
    }
    return true;
}

Layout DefaultMenuLayout() {
    Layout layout;
    for (int item = 1; item <= MenuItemCount; ++item) {
        // Only the items are set; every marker stays empty.
        layout.items[item - 1].Add(ItemPanel(item));
    }
    return layout;
}
