// A photo-like 320x200 artwork for trying out and measuring menu-picture: a dusk landscape
// with soft gradients and grain, and four tinted glass panels as the menu's items.
#pragma once

#include <string>

#include "tools/default_picture.h"
#include "tools/menu_picture/image.h"

// The panel of item 1 to 4 in the sample artwork, and the marker lamp on its left.
PixelRect SamplePanel(int item);
PixelRect SampleMarker(int item);

// Always draws the same picture.
RgbImage DrawSampleArtwork();

// The sample's layout in the form of a layout file: its panels and markers.
std::string SampleLayoutText();
