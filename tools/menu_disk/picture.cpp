/*
 * Makes the menu disk's PCX picture from a menu file. DesignOf turns the file's title, labels,
 * colours and hint into a design, and DrawMenu draws it as palette indices. MakeDiskPicture
 * records each item's panel and marker pixels in the layout. It then either encodes the drawn
 * picture as it is, or lays it over a background that CoverMenuScreen has scaled to 320x200 and
 * lets MakeMenuPicture quantise the result. Compose decides how each pixel is treated from the
 * colour-index range it falls in. Every result goes through CheckMenuPicture before it is
 * accepted.
 */
#include "tools/menu_disk/picture.h"

#include <algorithm>
#include <cmath>

#include "tools/font.h"
#include "tools/menu_picture/check.h"
#include "tools/menu_picture/make.h"
#include "tools/pcx.h"

namespace {

const int Width = MenuPictureWidth;
const int Height = MenuPictureHeight;

// Colours of the default picture that the background replaces or shades (see
// default_picture.cpp): its own background and stars, the title bar, the title's shadow, the
// line above the hint and the panels' shadows.
bool IsThemeBackground(int c) {
    return c < 32 || (c >= 160 && c < 203) || c == 204;
}
const int TitleShadowColour = 203;
bool IsTitleLetter(int c) {
    return c >= 208 && c < 224;
}
bool IsHintText(int c) {
    return c == 224 || c == 225;
}
bool IsRule(int c) {
    return c >= 232 && c < 240;
}
bool IsPanelShadow(int c) {
    return c >= 240;
}
// Within an item's band: the panel body, dark to light.
bool IsPanelBody(int c) {
    // The bands of 32 colours from 32 to 159 each hold one panel; offsets 2 to 25 within a band
    // are its body. For example, 70 is offset 6 and counts as body, while 64 is offset 0 and does
    // not.
    const int offset = c % 32;
    return c >= 32 && c < 160 && offset >= 2 && offset < 26;
}

// Rounds to the nearest value. For example, a=200, b=0 at 70 percent gives (200*30+50)/100 = 60.
uint8_t Blend(int a, int b, int percentOfB) {
    return static_cast<uint8_t>((a * (100 - percentOfB) + b * percentOfB + 50) / 100);
}

// Looks at the 3x3 block around x, y, including the pixel itself; neighbours outside the screen
// are skipped.
bool NextTo(const std::vector<uint8_t>& pixels, int x, int y, bool (*test)(int)) {
    for (int dy = -1; dy <= 1; ++dy) {
        for (int dx = -1; dx <= 1; ++dx) {
            const int nx = x + dx, ny = y + dy;
            if (nx >= 0 && nx < Width && ny >= 0 && ny < Height && test(pixels[ny * Width + nx])) {
                return true;
            }
        }
    }
    return false;
}

// The default picture's pixels laid over the background: panels as tinted glass with their
// edges, sockets and labels solid, the panels' shadows and the title's shadow darkening the
// background, the title and the hint with a dark outline.
RgbImage Compose(const std::vector<uint8_t>& pixels, const uint8_t* palette,
                 const RgbImage& background) {
    RgbImage out = background;
    for (int y = 0; y < Height; ++y) {
        for (int x = 0; x < Width; ++x) {
            const int c = pixels[y * Width + x];
            uint8_t* rgb = out.rgb.data() + 3 * (y * Width + x);
            const uint8_t* theme = palette + 3 * c;
            for (int k = 0; k < 3; ++k) {
                const int b = rgb[k];
                // Background pixels keep the background's colour, except those touching a title
                // letter or hint text, which are darkened by 70 percent to draw the outline.
                if (IsThemeBackground(c)) {
                    const bool outline =
                        NextTo(pixels, x, y, IsTitleLetter) || NextTo(pixels, x, y, IsHintText);
                    rgb[k] = outline ? Blend(b, 0, 70) : rgb[k];
                } else if (c == TitleShadowColour) {
                    rgb[k] = Blend(b, 0, 70);
                } else if (IsPanelShadow(c)) {
                    rgb[k] = Blend(b, 0, 55);
                } else if (IsRule(c)) {
                    // Rules are mixed half and half with the background, and panel bodies are 70
                    // percent theme colour, the tinted glass. Every other index, such as edges,
                    // sockets and labels, is drawn in its solid theme colour.
                    rgb[k] = Blend(b, theme[k], 50);
                } else if (IsPanelBody(c)) {
                    rgb[k] = Blend(b, theme[k], 70);
                } else {
                    rgb[k] = theme[k];
                }
            }
        }
    }
    return out;
}

bool IsKeyName(const std::string& word) {
    static const char* const keys[] = {"ARROWS", "ARROW", "1-4", "ENTER", "RETURN",
                                       "ESC",    "SPACE", "UP",  "DOWN",  "F1"};
    // The match is exact and case-sensitive, so "Esc" or "ESC," is left uncoloured.
    return std::find(std::begin(keys), std::end(keys), word) != std::end(keys);
}

} // namespace

MenuDesign DesignOf(const MenuFile& menu) {
    MenuDesign design;
    design.title = menu.title;
    for (int item = 0; item < MenuItemCount; ++item) {
        design.labels[item] = menu.items[item].label;
        design.colours[item] = menu.items[item].colour;
    }
    // Key names in the key colour.
    size_t at = 0;
    // The hint is split at single spaces, and empty words are kept so that runs of spaces survive.
    // For example, "A  B" gives "A", "" and "B", which are joined back as "A  B". With "ESC TO
    // QUIT", only ESC is wrapped in colour switches.
    while (at < menu.hint.size()) {
        const size_t end = std::min(menu.hint.find(' ', at), menu.hint.size());
        const std::string word = menu.hint.substr(at, end - at);
        design.hint += IsKeyName(word) ? FontColourSwitch + word + FontColourSwitch : word;
        if (end < menu.hint.size()) {
            design.hint += ' ';
        }
        at = end + 1;
    }
    return design;
}

int BackgroundShrink(int width, int height) {
    // For example, 4000x3000 gives min(4000/1280, 3000/800) = min(3, 3) = 3. A 640x400 picture
    // gives 0, which is raised to 1, meaning no shrinking.
    return std::max(1, std::min(width / (4 * MenuPictureWidth), height / (4 * MenuPictureHeight)));
}

RgbImage RgbOverBlack(int width, int height, const uint8_t* rgba) {
    RgbShrinker shrinker(width, height, BackgroundShrink(width, height));
    for (int y = 0; y < height; ++y) {
        shrinker.AddRgba(y, 0, 1, rgba + 4 * static_cast<size_t>(width) * y, width);
    }
    return shrinker.Take();
}

RgbImage CoverMenuScreen(const RgbImage& picture, int focusX, int focusY) {
    RgbImage out{Width, Height, std::vector<uint8_t>(static_cast<size_t>(Width) * Height * 3)};
    // The larger of the two ratios, so that both directions are covered. For example, for 640x480
    // the ratios are 0.5 and 0.417, so the scale is 0.5 and the shown area is 640x400. That leaves
    // 80 rows of overhang, and a focusY of 50 cuts 40 of them from the top.
    const double scale = std::max(static_cast<double>(Width) / picture.width,
                                  static_cast<double>(Height) / picture.height);
    // The source area shown: of what overhangs, focusX percent is cut on the left, focusY
    // percent on top.
    const double left = (picture.width - Width / scale) * std::clamp(focusX, 0, 100) / 100;
    const double top = (picture.height - Height / scale) * std::clamp(focusY, 0, 100) / 100;
    const auto clampX = [&](int x) { return std::clamp(x, 0, picture.width - 1); };
    const auto clampY = [&](int y) { return std::clamp(y, 0, picture.height - 1); };
    for (int y = 0; y < Height; ++y) {
        for (int x = 0; x < Width; ++x) {
            double sum[3] = {0, 0, 0};
            double weight = 0;
            // At a scale of 0.5, each screen pixel averages a 2x2 block of source pixels. Because
            // x1 and y1 are at least one past x0 and y0, the weight is never zero.
            if (scale < 1) {
                // Shrinking: the mean of the source pixels whose centres lie in the footprint.
                const int x0 = static_cast<int>(std::floor(left + x / scale));
                const int x1 =
                    std::max(x0 + 1, static_cast<int>(std::floor(left + (x + 1) / scale)));
                const int y0 = static_cast<int>(std::floor(top + y / scale));
                const int y1 =
                    std::max(y0 + 1, static_cast<int>(std::floor(top + (y + 1) / scale)));
                for (int sy = y0; sy < y1; ++sy) {
                    for (int sx = x0; sx < x1; ++sx) {
                        const uint8_t* p = picture.At(clampX(sx), clampY(sy));
                        for (int k = 0; k < 3; ++k) {
                            sum[k] += p[k];
                        }
                        weight += 1;
                    }
                }
            } else {
                // Growing: bilinear between the four nearest source pixels.
                const double sx = left + (x + 0.5) / scale - 0.5;
                const double sy = top + (y + 0.5) / scale - 0.5;
                const int ix = static_cast<int>(std::floor(sx));
                const int iy = static_cast<int>(std::floor(sy));
                const double fx = sx - ix, fy = sy - iy;
                for (int dy = 0; dy <= 1; ++dy) {
                    for (int dx = 0; dx <= 1; ++dx) {
                        const double w = (dx ? fx : 1 - fx) * (dy ? fy : 1 - fy);
                        const uint8_t* p = picture.At(clampX(ix + dx), clampY(iy + dy));
                        for (int k = 0; k < 3; ++k) {
                            sum[k] += w * p[k];
                        }
                        weight += w;
                    }
                }
            }
            uint8_t* o = out.rgb.data() + 3 * (y * Width + x);
            for (int k = 0; k < 3; ++k) {
                o[k] = static_cast<uint8_t>(std::lround(std::clamp(sum[k] / weight, 0.0, 255.0)));
            }
        }
    }
    return out;
}

bool MakeDiskPicture(const MenuFile& menu, const RgbImage* background, DiskPicture& picture,
                     std::string& error) {
    uint8_t palette[768];
    const std::vector<uint8_t> pixels = DrawMenu(DesignOf(menu), palette);
    // The layout is reset so that panels and markers from an earlier call are not added to again.
    picture.layout = Layout();
    for (int item = 1; item <= MenuItemCount; ++item) {
        picture.layout.items[item - 1].Add(ItemPanel(item));
        // A mask per item, set to 1 exactly where the drawn picture has that item's marker colour.
        std::vector<uint8_t> marker(MenuPixelCount, 0);
        for (int i = 0; i < MenuPixelCount; ++i) {
            marker[i] = pixels[i] == ItemMarkerColour(item);
        }
        picture.layout.markers[item - 1].Add(marker);
    }
    RgbImage read;
    // The menu's background file is read only when the caller passed no background. Reading it
    // also fills in error on failure.
    if (background == nullptr && !menu.background.empty()) {
        if (!ReadBackground(menu.background, read, error)) {
            return false;
        }
        background = &read;
    }
    if (background == nullptr) {
        picture.file = EncodePcx(pixels.data(), palette);
    } else {
        // A picture whose size does not match its byte count is refused here, before Compose and
        // CoverMenuScreen index into it.
        if (background->width <= 0 || background->height <= 0 ||
            background->rgb.size() != static_cast<size_t>(background->width) *
                                          static_cast<size_t>(background->height) * 3) {
            error = (menu.background.empty() ? "the background" : menu.background) +
                    ": the picture is empty";
            return false;
        }
        picture.artwork =
            Compose(pixels, palette,
                    CoverMenuScreen(*background, menu.backgroundFocusX, menu.backgroundFocusY));
        MenuPicture made;
        // The composed RGB artwork is quantised into the palette picture that is then encoded as
        // the PCX file.
        if (!MakeMenuPicture(picture.artwork, picture.layout, MakeOptions(), made, error)) {
            return false;
        }
        picture.file = EncodePcx(made.pixels.data(), made.palette);
    }
    // Both paths are checked on the final file. Only results of Error severity make the call fail;
    // other findings still let it succeed.
    const CheckResult check = CheckMenuPicture(picture.file, picture.layout);
    if (check.Count(Severity::Error) > 0) {
        error = "the picture made does not pass the check:\n" +
                FormatCheckReport("screen_1.zv0", check);
        return false;
    }
    return true;
}
