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

// Reads a background picture file, PNG or JPEG (told apart by their contents), as 8-bit RGB;
// transparent pixels laid over black. Big pictures may be decoded at a reduced size.
bool ReadBackground(const std::string& path, RgbImage& image, std::string& error);
// Straight RGBA (as a browser's decoder gives it) to RGB, laid over black exactly as
// ReadBackground does for a PNG with alpha, so both give the same bytes.
RgbImage RgbOverBlack(int width, int height, const uint8_t* rgba);
// The whole factor ReadBackground shrinks a picture of this size by: as much as leaves at
// least four pixels per pixel of the 320x200 screen it is scaled to cover, each way, so that
// the scaler, which takes whole pixels, misplaces an edge by a quarter of a screen pixel at
// most.
int BackgroundShrink(int width, int height);

// Scales to cover 320x200 and crops the overhang at the focus (percent, see MenuFile).
RgbImage CoverMenuScreen(const RgbImage& picture, int focusX, int focusY);

struct DiskPicture {
    std::vector<uint8_t> file; // the PCX file screen_1.zv0
    Layout layout;             // the item panels and markers
    RgbImage artwork;          // with a background: what was quantised
};

// Draws the menu file's picture over `background` (nullptr: the default theme, or when
// menu.background is set and background is nullptr, MakeDiskPicture reads it with
// ReadBackground) and checks it the way menu-picture check does. Returns false with a message
// when the background cannot be read or the picture fails the check.
bool MakeDiskPicture(const MenuFile& menu, const RgbImage* background, DiskPicture& picture,
                     std::string& error);
