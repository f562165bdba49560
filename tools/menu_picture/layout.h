// Where the menu's four items (and their markers) lie in a 320x200 picture: each as the union
// of rectangles and mask images, given on the command line or in a layout file.
#pragma once

#include <stdint.h>

#include <string>
#include <vector>

#include "tools/default_picture.h"

const int MenuPixelCount = MenuPictureWidth * MenuPictureHeight;

// A set of pixels of the picture; empty until something is added.
struct Area {
    std::vector<uint8_t> pixels; // MenuPixelCount flags once anything is added

    bool Empty() const;
    bool Has(int x, int y) const { return !pixels.empty() && pixels[y * MenuPictureWidth + x]; }
    bool Has(int index) const { return !pixels.empty() && pixels[index]; }
    void Add(const PixelRect& rect);
    void Add(const std::vector<uint8_t>& mask);
};

struct Layout {
    Area items[MenuItemCount];   // item 1 at index 0
    Area markers[MenuItemCount]; // likewise; an empty area: the item has no marker

    bool HasItems() const;
};

// Parses "X,Y,W,H" (decimal, W and H at least 1, the rectangle inside the picture).
bool ParseRect(const std::string& text, PixelRect& rect, std::string& error);

// Reads a mask image: a 320x200 PNG whose light, opaque pixels (red + green + blue of 384 or
// more, laid over black) belong to the area.
bool ReadMask(const std::string& path, std::vector<uint8_t>& mask, std::string& error);

// Takes one layout entry: key is "itemN", "itemN-mask", "markerN" or "markerN-mask" (N from 1
// to 4), value a rectangle or a mask file's path; a relative path is taken from baseDir
// (empty: the current directory). Returns false with a message for anything else.
bool AddLayoutEntry(const std::string& key, const std::string& value, const std::string& baseDir,
                    Layout& layout, std::string& error);

// Reads a layout file: one entry per line as "KEY VALUE" with the keys above, blank lines and
// lines starting with '#' ignored. Mask paths are taken from the file's own directory.
bool ReadLayoutFile(const std::string& path, Layout& layout, std::string& error);

// The layout of the default menu picture: its four item panels.
Layout DefaultMenuLayout();
