// Turns artwork into a menu picture: item j's pixels into its own colours 32j and 32j+2 to
// 32j+31, its marker into colour 32j+1 (black in the picture), everything else into colours 0
// (black), 1 to 31 and 160 to 255.
#pragma once

#include <stdint.h>

#include <string>
#include <vector>

#include "tools/menu_picture/image.h"
#include "tools/menu_picture/layout.h"

struct MakeOptions {
    bool dither = false;
};

struct MenuPicture {
    std::vector<uint8_t> pixels; // 320 * 200 colour indices
    uint8_t palette[768] = {};   // 256 colours as red, green, blue, 0 to 255 each
};

// The colours an area may use, in the order the quantiser's palette entries are given them.
// Area 0 is everything outside the items (its first colour, 0, is black); area j is item j.
std::vector<int> AreaColours(int area);

// Quantises artwork (320x200) into a menu picture with the given layout; every item needs an
// area, and items and markers may not overlap one another. Returns false with a message.
bool MakeMenuPicture(const RgbImage& artwork, const Layout& layout, const MakeOptions& options,
                     MenuPicture& picture, std::string& error);

// MakeMenuPicture keeps its last few quantisations, to make a picture again faster where only
// some areas' colours changed (the same bytes either way); this forgets them.
void ForgetQuantisations();
