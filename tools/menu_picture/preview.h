// What the menu shows for a picture, rendered by the menu's own loader and palette code on the
// simulated PC.
#pragma once

#include <string>
#include <vector>

#include "tools/default_picture.h"
#include "tools/menu_picture/image.h"

// The selection loop's frames shown in the previews: once the fade-in is over, the selected
// item is at full brightness on frame 32 and at its dimmest (3/4) on frame 40.
const int BrightFrame = 32;
const int DimFrame = 40;

struct MenuScreens {
    RgbImage full; // the picture in its own colours, as loaded
    RgbImage bright[MenuItemCount];
    RgbImage dim[MenuItemCount];
    std::vector<RgbImage> fade; // the 17 steps of the closing fade through white
};

// Loads the picture file on a fresh simulated PC and records its screens; the fade starts
// from fadeItem's bright frame. Returns false with a message when the menu could not load it
// (it would stop with a run-time error).
bool RenderMenuScreens(const std::string& file, int fadeItem, MenuScreens& screens,
                       std::string& error);

// Lays pictures out in a grid at half size, in reading order, on a dark grey ground.
RgbImage ContactSheet(const std::vector<RgbImage>& pictures, int columns);

// Writes item<N>-bright.png, item<N>-dim.png, fade.png (the fade's steps as one sheet) and
// items.png (every item bright and dim, as one sheet) into directory.
bool WritePreview(const MenuScreens& screens, const std::string& directory, std::string& error);
