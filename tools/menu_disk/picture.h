// The menu picture of a menu file: the default theme with the file's texts and colours, or
// the same panels and texts over the file's background picture.
#pragma once

#include <stdint.h>

#include <string>
#include <vector>

#include "tools/menu_disk/menu_file.h"
#include "tools/menu_picture/image.h"
#include "tools/menu_picture/layout.h"

// The design the menu file asks for; in the hint, the key names (ARROWS, ENTER, ESC, ...)
// are marked to be drawn in the key colour.
MenuDesign DesignOf(const MenuFile& menu);

// Scales a picture of any size to cover 320x200 and crops what overhangs, keeping the middle.
RgbImage CoverMenuScreen(const RgbImage& picture);

struct DiskPicture {
    std::vector<uint8_t> file; // the PCX file screen_1.zv0
    Layout layout;             // the item panels and markers
    RgbImage artwork;          // with a background: what was quantised
};

// Draws the menu file's picture and checks it the way menu-picture check does. Returns false
// with a message when the background cannot be read or the picture fails the check.
bool MakeDiskPicture(const MenuFile& menu, DiskPicture& picture, std::string& error);
