// TEMPORARY, for the page's build only, until the menu files' background focus and the
// background readers reach this branch: the declarations below are picture.h's to come, word
// for word. Once picture.h has them: delete this file and stand_ins.cpp, compile
// ${ROOT}/tools/menu_disk/picture.cpp instead in CMakeLists.txt, drop the include of this file
// from editor_api.cpp and take the focus there from menu.backgroundFocusX/Y. Should the PNG and
// JPEG readers come with other code in one source file, no_picture_files.cpp must stand in for
// them (ReadBackground) or the page's build must leave that file out.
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
