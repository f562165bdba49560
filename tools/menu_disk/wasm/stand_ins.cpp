// TEMPORARY stand-ins for the page's build (see stand_ins.h): picture.cpp compiled here with
// the three functions it will have, so that they can use its drawing. The focus is not there
// yet: the crop keeps the middle. The page's build compiles this file instead of picture.cpp.
#include "tools/menu_disk/picture.cpp"

#include "tools/menu_disk/wasm/stand_ins.h"

RgbImage RgbOverBlack(int width, int height, const uint8_t* rgba) {
    RgbImage image{width, height, std::vector<uint8_t>(static_cast<size_t>(width) * height * 3)};
    for (size_t i = 0; i < image.rgb.size() / 3; ++i) {
        const unsigned alpha = rgba[4 * i + 3];
        for (size_t c = 0; c < 3; ++c) {
            image.rgb[3 * i + c] = static_cast<uint8_t>((rgba[4 * i + c] * alpha + 127) / 255);
        }
    }
    return image;
}

RgbImage CoverMenuScreen(const RgbImage& picture, int, int) {
    return CoverMenuScreen(picture);
}

bool MakeDiskPicture(const MenuFile& menu, const RgbImage* background, DiskPicture& picture,
                     std::string& error) {
    if (background == nullptr) {
        return MakeDiskPicture(menu, picture, error);
    }
    uint8_t palette[768];
    const std::vector<uint8_t> pixels = DrawMenu(DesignOf(menu), palette);
    picture.layout = Layout();
    for (int item = 1; item <= MenuItemCount; ++item) {
        picture.layout.items[item - 1].Add(ItemPanel(item));
        std::vector<uint8_t> marker(MenuPixelCount, 0);
        for (int i = 0; i < MenuPixelCount; ++i) {
            marker[i] = pixels[i] == ItemMarkerColour(item);
        }
        picture.layout.markers[item - 1].Add(marker);
    }
    if (background->width == 0 || background->height == 0) {
        error = "the background picture is empty";
        return false;
    }
    picture.artwork = Compose(pixels, palette, CoverMenuScreen(*background));
    MenuPicture made;
    if (!MakeMenuPicture(picture.artwork, picture.layout, MakeOptions(), made, error)) {
        return false;
    }
    picture.file = EncodePcx(made.pixels.data(), made.palette);
    const CheckResult check = CheckMenuPicture(picture.file, picture.layout);
    if (check.Count(Severity::Error) > 0) {
        error = "the picture made does not pass the check:\n" +
                FormatCheckReport("screen_1.zv0", check);
        return false;
    }
    return true;
}
