// TEMPORARY, for the page's build only, until the menu files' background focus and the
// background readers reach this branch: the declarations below are picture.h's to come, word
// for word. Remove this file and stand_ins.cpp once picture.h has them.
#pragma once

#include "tools/menu_disk/picture.h"

// Straight RGBA (as a browser's decoder gives it) to RGB, laid over black exactly as
// ReadBackground does for a PNG with alpha, so both give the same bytes.
RgbImage RgbOverBlack(int width, int height, const uint8_t* rgba);
// Scales to cover 320x200 and crops the overhang at the focus (percent, see MenuFile).
RgbImage CoverMenuScreen(const RgbImage& picture, int focusX, int focusY);
// Draws the menu file's picture over `background` (nullptr: the default theme, or when
// menu.background is set and background is nullptr, MakeDiskPicture reads it with
// ReadBackground) and checks it the way menu-picture check does.
bool MakeDiskPicture(const MenuFile& menu, const RgbImage* background, DiskPicture& picture,
                     std::string& error);
