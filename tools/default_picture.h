// The default menu picture (screen_1.zv0): a 320x200 menu with four item panels.
//
// Item j (1 to 4) is drawn only in colours 32j to 32j+31, so the menu can dim and pulse an
// item through the colour table alone. Colour 32j+1 is the item's marker: black in the
// picture, made white by the menu while the item is selected. Everything outside the panels
// uses colours 0 to 31 and 160 to 255.
#pragma once

#include <stdint.h>

#include <vector>

const int MenuPictureWidth = 320;
const int MenuPictureHeight = 200;
const int MenuItemCount = 4;

// A rectangle of whole pixels: x from left to left + width - 1, y from top to top + height - 1.
struct PixelRect {
    int left;
    int top;
    int width;
    int height;

    bool Contains(int x, int y) const {
        return x >= left && x < left + width && y >= top && y < top + height;
    }
};

// The panel of item 1 to 4: every pixel inside it is in the item's colour band.
PixelRect ItemPanel(int item);

inline int ItemFirstColour(int item) {
    return 32 * item;
}
inline int ItemMarkerColour(int item) {
    return 32 * item + 1;
}

// Draws the menu: returns its 320 * 200 colour indices and fills palette with its 256
// colours (red, green, blue; 0 to 255 each). Always draws the same picture.
std::vector<uint8_t> DrawDefaultMenu(uint8_t palette[768]);
