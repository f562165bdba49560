/*
 * Copies a picture file into a fresh scratch directory, runs the menu's own loader and palette
 * routines against it on the simulated PC, and captures the screen as RGB after each palette
 * upload of interest. RenderMenuScreens fills a MenuScreens with the loaded picture, every item's
 * bright and dim frames and the fade's steps, and removes the scratch copy afterwards.
 * WritePreview then writes those screens as PNG files, plus two half-size sheets built by
 * ContactSheet.
 */
#include "tools/menu_picture/preview.h"

#include <stdlib.h>
#include <unistd.h>

#include <fstream>
#include <iterator>

#include "display/palette.h"
#include "display/picture.h"
#include "machine/host/sim.h"
#include "menu/menu.h"

namespace {

// Reads the simulated screen's current RGB contents at the menu picture's size.
RgbImage Screen() {
    RgbImage image;
    image.width = MenuPictureWidth;
    image.height = MenuPictureHeight;
    image.rgb = sim::ScreenRgb();
    return image;
}

// Reads the whole source into memory before writing; false when either file cannot be opened or a
// read or write fails.
bool CopyFile(const std::string& from, const std::string& to) {
    std::ifstream in(from, std::ios::binary);
    std::ofstream out(to, std::ios::binary);
    if (!in || !out) {
        return false;
    }
    const std::vector<char> bytes((std::istreambuf_iterator<char>(in)),
                                  std::istreambuf_iterator<char>());
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.close();
    return !in.bad() && static_cast<bool>(out);
}

} // namespace

bool RenderMenuScreens(const std::string& file, int fadeItem, MenuScreens& screens,
                       std::string& error) {
    char pattern[] = "/tmp/menu-picture-XXXXXX";
    if (mkdtemp(pattern) == nullptr) {
        error = "cannot make a scratch directory";
        return false;
    }
    const std::string directory = pattern;
    // The picture is copied under the fixed name that LoadPicture is given below, so any input
    // file name works.
    const std::string copy = directory + "/screen_1.zv0";
    if (!CopyFile(file, copy)) {
        error = file + ": cannot be read";
        rmdir(directory.c_str());
        return false;
    }

    sim::Config config;
    config.directory = directory;
    bool fading = false;
    std::vector<RgbImage>& fade = screens.fade;
    fade.clear();
    // Screens are recorded on upload only while fading is set, so the uploads during loading and
    // for the item frames add nothing to fade.
    config.onUpload = [&](uint32_t) {
        if (fading) {
            fade.push_back(Screen());
        }
    };
    // Set only after LoadPicture returns, so it stays false when the load ends the call.
    bool loaded = false;
    // Only the menu's own routines run in here: a failed load ends the call at once.
    const sim::Result result = sim::Call(config, [&] {
        SetVideoMode(0x13);
        pictureTarget = displayWindow;
        LoadPicture("screen_1.zv0");
        loaded = true;
        UploadPalette();
        screens.full = Screen();
        // Each item is selected in turn, and the screen is taken after UploadPalette, since a
        // composed frame's colours reach the screen through the palette.
        for (int item = 1; item <= MenuItemCount; ++item) {
            selection = static_cast<int16_t>(item);
            ComposeFrame(BrightFrame);
            UploadPalette();
            screens.bright[item - 1] = Screen();
            ComposeFrame(DimFrame);
            UploadPalette();
            screens.dim[item - 1] = Screen();
        }
        // Each upload during FadeOutThroughWhite adds one step to fade, starting from fadeItem's
        // bright frame.
        selection = static_cast<int16_t>(fadeItem);
        ComposeFrame(BrightFrame);
        fading = true;
        FadeOutThroughWhite();
        fading = false;
    });
    // The scratch copy and directory are removed whether or not the load succeeded.
    unlink(copy.c_str());
    rmdir(directory.c_str());
    if (!loaded) {
        error = file + ": the menu cannot load this picture: it stops with run-time error " +
                std::to_string(result.exitCode);
        return false;
    }
    return true;
}

RgbImage ContactSheet(const std::vector<RgbImage>& pictures, int columns) {
    const int gap = 4;
    const int cellWidth = MenuPictureWidth / 2;
    const int cellHeight = MenuPictureHeight / 2;
    const int count = static_cast<int>(pictures.size());
    // Rounds up: 17 fade steps at 6 columns give 3 rows.
    const int rows = (count + columns - 1) / columns;
    RgbImage sheet;
    sheet.width = gap + columns * (cellWidth + gap);
    sheet.height = gap + rows * (cellHeight + gap);
    // 48 in every channel is the dark grey ground left in the gaps and empty cells.
    sheet.rgb.assign(static_cast<size_t>(sheet.width) * sheet.height * 3, 48);
    for (int n = 0; n < count; ++n) {
        const int left = gap + (n % columns) * (cellWidth + gap);
        const int top = gap + (n / columns) * (cellHeight + gap);
        for (int y = 0; y < cellHeight; ++y) {
            for (int x = 0; x < cellWidth; ++x) {
                uint8_t* out =
                    sheet.rgb.data() + 3 * (static_cast<size_t>(top + y) * sheet.width + left + x);
                for (int c = 0; c < 3; ++c) {
                    int sum = 0;
                    // Each sheet pixel averages a 2x2 block of the source, rounded to nearest: a
                    // sum of 5 gives (5 + 2) / 4 = 1.
                    for (int dy = 0; dy < 2; ++dy) {
                        for (int dx = 0; dx < 2; ++dx) {
                            sum += pictures[n].At(2 * x + dx, 2 * y + dy)[c];
                        }
                    }
                    out[c] = static_cast<uint8_t>((sum + 2) / 4);
                }
            }
        }
    }
    return sheet;
}

// Stops at the first PNG that fails, leaving its message in error; bright and dim alternate in
// items, so the two-column sheet shows one item per row.
bool WritePreview(const MenuScreens& screens, const std::string& directory, std::string& error) {
    std::vector<RgbImage> items;
    for (int item = 1; item <= MenuItemCount; ++item) {
        const std::string stem = directory + "/item" + std::to_string(item);
        if (!WritePng(stem + "-bright.png", screens.bright[item - 1], error) ||
            !WritePng(stem + "-dim.png", screens.dim[item - 1], error)) {
            return false;
        }
        items.push_back(screens.bright[item - 1]);
        items.push_back(screens.dim[item - 1]);
    }
    return WritePng(directory + "/items.png", ContactSheet(items, 2), error) &&
           WritePng(directory + "/fade.png", ContactSheet(screens.fade, 6), error);
}
