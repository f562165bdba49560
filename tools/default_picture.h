// The default menu picture (screen_1.zv0): a 320x200 menu with four item panels.
//
// Item j (1 to 4) is drawn only in colours 32j to 32j+31, so the menu can dim and pulse an
// item through the colour table alone. Colour 32j+1 is the item's marker: black in the
// picture, made white by the menu while the item is selected. Everything outside the panels
// uses colours 0 to 31 and 160 to 255.
#pragma once

#include <stdint.h>

#include <string>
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

// A colour as red, green, blue, 0 to 255 each.
struct MenuColour {
    int r, g, b;
};

// What the menu picture says and the colours of its panels. Texts are in code page 437 and
// drawn with the font of tools/font.h; in the hint, FontColourSwitch marks key names.
struct MenuDesign {
    std::string title;
    std::string labels[MenuItemCount];
    MenuColour colours[MenuItemCount];
    std::string hint;
};

// The default picture's texts and panel colours.
MenuDesign DefaultMenuDesign();
MenuColour DefaultItemColour(int item);

// Room for the texts, in pixels. Labels are drawn at LabelScale, LabelIndent pixels into
// their panel; the title at 3 times the font's size, or twice when it has descenders or is
// too wide for that; the hint at the font's size.
const int LabelScale = 2;
const int LabelIndent = 38;
const int LabelRoom = 188;
const int TitleRoom = 272;
const int HintRoom = MenuPictureWidth - 16;

// The scale the title is drawn at: 3, 2, or 0 when it is too wide even at 2.
int TitleScale(const std::string& title);

// Draws the menu: returns its 320 * 200 colour indices and fills palette with its 256
// colours (red, green, blue; 0 to 255 each). Texts must fit their room.
std::vector<uint8_t> DrawMenu(const MenuDesign& design, uint8_t palette[768]);

// The default menu picture. Always draws the same picture.
std::vector<uint8_t> DrawDefaultMenu(uint8_t palette[768]);
