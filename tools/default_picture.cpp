/*
 * Draws the menu picture into a 320x200 canvas of 8-bit colour indices and fills the caller's
 * 768-byte palette as it goes. DrawMenu zeroes the palette, then paints layers in order: the
 * background with its glow, the stars, the title bar, every item's band colours and shadow, the
 * panels, and the hint. Each layer sets the palette entries it paints with. Later layers overwrite
 * earlier pixels through Canvas::Put, which drops anything off the canvas. Ordered dithering over
 * a 4x4 tile spreads fractional levels across neighbouring palette entries.
 */
#include "tools/default_picture.h"

#include <algorithm>
#include <string>

#include "tools/font.h"

// ---- Colour layout --------------------------------------------------------------------------
//
//   1 -  31  background: dark blue at the top to purple at the bottom, lighter in the middle
//  32 - 159  the four item bands, 32 colours each (see the band layout below)
// 160 - 175  stars, dim to bright
// 176 - 199  title bar, top to bottom
// 200 - 204  title bar edges and the title's shadow
// 208 - 223  title letters, top to bottom
// 224 - 225  hint text and its key names
// 232 - 239  the line above the hint, bright in the middle
// 240 - 255  shadows the panels cast on the background

namespace {

const int Width = MenuPictureWidth;
const int Height = MenuPictureHeight;

const int BackgroundFirst = 1;
const int BackgroundLevels = 31;
const int StarFirst = 160;
const int StarLevels = 16;
const int TitleBarFirst = 176;
const int TitleBarLevels = 24;
const int TitleBarTopEdge = 200;
const int TitleBarGlow = 201;
const int TitleBarBottomEdge = 202;
const int TitleShadow = 203;
const int TitleBarGlowDim = 204;
const int TitleLetterFirst = 208;
const int TitleLetterLevels = 16;
const int HintText = 224;
const int HintKey = 225;
const int RuleFirst = 232;
const int RuleLevels = 8;
const int ShadowFirst = 240;
const int ShadowLevels = 16;

// Within an item's band, relative to 32j.
const int BandBlack = 0; // lamp socket and text shadow
// Offset 1 is the same index ItemMarkerColour gives, so the arrow can be lit by changing that one
// palette entry.
const int BandMarker = 1;
const int BandBodyFirst = 2; // panel body, dark to light
// The body takes offsets 2 to 25. Offsets 27 and 29 are never set and stay black from DrawMenu's
// zero fill.
const int BandBodyLevels = 24;
const int BandEdgeDark = 26;
const int BandEdgeLight = 28;
const int BandTextLow = 30;
const int BandTextHigh = 31;

// ---- Geometry -------------------------------------------------------------------------------

const int TitleBarHeight = 30;
const int PanelLeft = 44;
const int PanelWidth = 232;
const int PanelTop = 37;
const int PanelHeight = 30;
// The step of 36 leaves a 6-pixel gap between panels of height 30. Item 4 runs from y 145 to 174,
// and its shadow ends at 177, above RuleY.
const int PanelStep = 36;
const int ShadowOffset = 3;
// In a panel 30 high the socket starts (30 - 19) / 2 = 5 pixels below the panel's top.
const int MarkerSocketSize = 19;
const int RuleY = 182;
const int HintY = 187;

// ---- Canvas ---------------------------------------------------------------------------------

struct Canvas {
    // Row-major, index y * Width + x.
    std::vector<uint8_t> pixels = std::vector<uint8_t>(Width * Height, 0);
    // Points at the caller's 768 bytes, three per colour. It must be set before SetColour is
    // called.
    uint8_t* palette;

    // The clipping lets halos, shadows and diamonds near the edges be drawn without their own
    // bounds checks.
    void Put(int x, int y, int colour) {
        if (x >= 0 && x < Width && y >= 0 && y < Height) {
            pixels[y * Width + x] = static_cast<uint8_t>(colour);
        }
    }
    // Unlike Put, it does no bounds check, so x and y must lie on the canvas.
    int At(int x, int y) const { return pixels[y * Width + x]; }
    void Fill(const PixelRect& r, int colour) {
        for (int y = r.top; y < r.top + r.height; ++y) {
            for (int x = r.left; x < r.left + r.width; ++x) {
                Put(x, y, colour);
            }
        }
    }
    void SetColour(int index, int r, int g, int b) {
        palette[3 * index] = static_cast<uint8_t>(std::clamp(r, 0, 255));
        palette[3 * index + 1] = static_cast<uint8_t>(std::clamp(g, 0, 255));
        palette[3 * index + 2] = static_cast<uint8_t>(std::clamp(b, 0, 255));
    }

    // colourOfRow gives the colour of glyph row 0 to GlyphRows * scale - 1.
    template <typename RowColour>
    void Text(int left, int top, const std::string& text, int scale, RowColour colourOfRow) {
        DrawText(left, top, text, scale,
                 [&](int x, int y, int row, bool second) { Put(x, y, colourOfRow(row, second)); });
    }
};

struct Rgb {
    int r, g, b;
};

// a + (b - a) * num / den for each component.
Rgb Mix(Rgb a, Rgb b, int num, int den) {
    // Integer division truncates. Mix({4,6,30}, {30,18,78}, 7, 15) gives {16, 11, 52}.
    return {a.r + (b.r - a.r) * num / den, a.g + (b.g - a.g) * num / den,
            a.b + (b.b - a.b) * num / den};
}

// Scale({70,150,255}, 10, 100) gives {7, 15, 25}.
Rgb Scale(Rgb c, int num, int den) {
    return {c.r * num / den, c.g * num / den, c.b * num / den};
}

// Ordered dithering: thresholds 0 to 15 over a 4x4 tile.
const int Bayer[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};

// Picks one of levels colours from first for a value in 16ths of a level.
int Dither(int first, int levels, int sixteenths, int x, int y) {
    // Example: 40 sixteenths is 2.5 levels. Where the threshold is 0 the level is 40 / 16 = 2;
    // where it is 8 or more it is 3, on half the tile. The clamp keeps results within the range.
    const int level = (sixteenths + Bayer[y & 3][x & 3]) / 16;
    return first + std::clamp(level, 0, levels - 1);
}

// ---- Background -----------------------------------------------------------------------------

const Rgb BackgroundTop = {4, 6, 30};
const Rgb BackgroundMiddle = {30, 18, 78};
const Rgb BackgroundBottom = {70, 22, 92};

// half is 15: levels 0 to 15 go from top to middle, 16 to 30 from middle to bottom, and level 30
// is exactly BackgroundBottom.
Rgb BackgroundLevel(int level) { // 0 to BackgroundLevels - 1
    const int half = (BackgroundLevels - 1) / 2;
    return level <= half ? Mix(BackgroundTop, BackgroundMiddle, level, half)
                         : Mix(BackgroundMiddle, BackgroundBottom, level - half, half);
}

// Darker towards the top, with a soft glow behind the panels.
int BackgroundColour(int x, int y) {
    // This gives 0 sixteenths at y 0 and 368 (23 levels) at y 199. Scaling dy by 8/5 squashes the
    // glow circle into an ellipse about 109 pixels tall. At its centre (160, 110) the glow adds
    // the full 112.
    int value = y * 23 * 16 / (Height - 1);
    const int dx = x - Width / 2;
    const int dy = (y - 110) * 8 / 5;
    const int distance2 = dx * dx + dy * dy;
    const int radius2 = 175 * 175;
    if (distance2 < radius2) {
        value += 7 * 16 * (radius2 - distance2) / radius2;
    }
    return Dither(BackgroundFirst, BackgroundLevels, value, x, y);
}

// Maps background colours 1 to 31 onto 240 to 255: colour 1 gives 240, colour 31 gives 240 + 30 *
// 16 / 31 = 255.
int ShadowOf(int backgroundColour) {
    return ShadowFirst + (backgroundColour - BackgroundFirst) * ShadowLevels / BackgroundLevels;
}

void DrawBackground(Canvas& c) {
    for (int level = 0; level < BackgroundLevels; ++level) {
        const Rgb rgb = BackgroundLevel(level);
        c.SetColour(BackgroundFirst + level, rgb.r, rgb.g, rgb.b);
    }
    for (int level = 0; level < ShadowLevels; ++level) {
        // Shadow level k darkens background level k * 31 / 16 to two fifths, roughly matching what
        // ShadowOf maps onto it. Level 15, for example, uses background level 29.
        const Rgb rgb = Scale(BackgroundLevel(level * BackgroundLevels / ShadowLevels), 2, 5);
        c.SetColour(ShadowFirst + level, rgb.r, rgb.g, rgb.b);
    }
    for (int y = 0; y < Height; ++y) {
        for (int x = 0; x < Width; ++x) {
            c.Put(x, y, BackgroundColour(x, y));
        }
    }
}

// A fixed sequence, so the stars are the same on every run.
struct StarSequence {
    uint32_t state = 0x2F6B1D37u;
    int Next(int range) {
        // The arithmetic is modulo 2^32 through unsigned wraparound.
        state = state * 1664525u + 1013904223u;
        // The low 8 bits are dropped because the low bits of a power-of-two linear congruential
        // generator repeat with short periods.
        return static_cast<int>((state >> 8) % static_cast<uint32_t>(range));
    }
};

void DrawStars(Canvas& c) {
    for (int level = 0; level < StarLevels; ++level) {
        // v runs from 80 to 255. Red and green at 7/8 give the stars a blue tint.
        const int v = 80 + level * 175 / (StarLevels - 1);
        c.SetColour(StarFirst + level, v * 7 / 8, v * 7 / 8, v);
    }
    StarSequence random;
    const int top = TitleBarHeight + 1;
    // Stars fall on y 31 to 178, between the title bar and the rule. Later layers paint over those
    // under the panels and shadows.
    const int bottom = RuleY - 3;
    for (int i = 0; i < 220; ++i) {
        const int x = random.Next(Width);
        const int y = top + random.Next(bottom - top);
        // Mostly faint stars, a few bright ones with a small cross of light.
        const int a = random.Next(StarLevels);
        const int b = random.Next(StarLevels);
        // The minimum of two uniform draws favours low levels. Both must be 12 or more for a halo,
        // a chance of (4/16)^2 = 1/16, about 14 of 220 stars.
        const int level = std::min(a, b);
        c.Put(x, y, StarFirst + level);
        if (level >= 12) {
            const int halo = StarFirst + level / 3;
            c.Put(x - 1, y, halo);
            c.Put(x + 1, y, halo);
            c.Put(x, y - 1, halo);
            c.Put(x, y + 1, halo);
        }
    }
}

// ---- Title bar ------------------------------------------------------------------------------

void DrawDiamond(Canvas& c, int cx, int cy, int radius, int textTop, int textHeight) {
    // The first pass lays the shadow one pixel right and down. The second pass draws over it with
    // the title letters' gradient, by row, so the diamond matches the text beside it.
    for (int dy = -radius; dy <= radius; ++dy) {
        const int span = radius - std::abs(dy);
        for (int dx = -span; dx <= span; ++dx) {
            c.Put(cx + dx + 1, cy + dy + 1, TitleShadow);
        }
    }
    for (int dy = -radius; dy <= radius; ++dy) {
        const int span = radius - std::abs(dy);
        const int row = std::clamp((cy + dy - textTop) * TitleLetterLevels / textHeight, 0,
                                   TitleLetterLevels - 1);
        for (int dx = -span; dx <= span; ++dx) {
            c.Put(cx + dx, cy + dy, TitleLetterFirst + row);
        }
    }
}

void DrawTitleBar(Canvas& c, const std::string& title) {
    const Rgb top = {64, 74, 150};
    const Rgb bottom = {14, 16, 48};
    for (int level = 0; level < TitleBarLevels; ++level) {
        const Rgb rgb = Mix(top, bottom, level, TitleBarLevels - 1);
        c.SetColour(TitleBarFirst + level, rgb.r, rgb.g, rgb.b);
    }
    c.SetColour(TitleBarTopEdge, 130, 140, 210);
    c.SetColour(TitleBarGlow, 120, 210, 255);
    c.SetColour(TitleBarGlowDim, 40, 90, 170);
    c.SetColour(TitleBarBottomEdge, 4, 4, 16);
    c.SetColour(TitleShadow, 6, 6, 22);
    const Rgb letterTop = {255, 246, 190};
    const Rgb letterBottom = {236, 128, 24};
    for (int level = 0; level < TitleLetterLevels; ++level) {
        const Rgb rgb = Mix(letterTop, letterBottom, level, TitleLetterLevels - 1);
        c.SetColour(TitleLetterFirst + level, rgb.r, rgb.g, rgb.b);
    }

    const int bodyRows = TitleBarHeight - 4;
    for (int x = 0; x < Width; ++x) {
        c.Put(x, 0, TitleBarTopEdge);
        for (int y = 1; y <= bodyRows; ++y) {
            // Rows 1 to 26 take levels (y - 1) * 24 / 26, 0 to 23. Row 0 is the top edge, rows 27
            // and 28 the glow, and row 29 the bottom edge.
            c.Put(x, y, TitleBarFirst + (y - 1) * TitleBarLevels / bodyRows);
        }
        // The glow line under the bar fades out towards both ends.
        const int fromCentre = std::abs(2 * x - (Width - 1));
        const int barBottom = TitleBarFirst + TitleBarLevels - 1;
        c.Put(x, bodyRows + 1,
              fromCentre < Width * 5 / 8   ? TitleBarGlow
              : fromCentre < Width * 7 / 8 ? TitleBarGlowDim
                                           : barBottom);
        c.Put(x, bodyRows + 2, fromCentre < Width * 7 / 8 ? TitleBarGlowDim : barBottom);
        c.Put(x, bodyRows + 3, TitleBarBottomEdge);
    }

    const int scale = TitleScale(title);
    const int width = TextWidth(title, scale);
    const int left = (Width - width) / 2;
    const int textHeight = GlyphHeight * scale;
    // A scale-3 title (21 rows of cap height) starts at y 4. Otherwise the text is centred in the
    // body rows: at scale 2 that is (26 - 14) / 2 = 6.
    const int textTop = scale == 3 ? 4 : (bodyRows - textHeight) / 2;
    // The shadow is drawn first, 2 pixels right and down, so the letters cover it.
    c.Text(left + 2, textTop + 2, title, scale, [](int, bool) { return TitleShadow; });
    c.Text(left, textTop, title, scale, [&](int row, bool) {
        return TitleLetterFirst +
               std::min(row * TitleLetterLevels / textHeight, TitleLetterLevels - 1);
    });
    // Both diamonds are centred on the cap height. With radius 5 each leaves a 10-pixel gap to the
    // text: the left one ends at left - 11, and the right one starts at left + width + 10.
    DrawDiamond(c, left - 16, textTop + textHeight / 2, 5, textTop, textHeight);
    DrawDiamond(c, left + width + 15, textTop + textHeight / 2, 5, textTop, textHeight);
}

// ---- Item panels ----------------------------------------------------------------------------

void SetBandColours(Canvas& c, int item, const MenuColour& colour) {
    const int first = ItemFirstColour(item);
    const Rgb hue = {colour.r, colour.g, colour.b};
    const Rgb white = {255, 255, 255};
    const auto set = [&](int offset, Rgb rgb) { c.SetColour(first + offset, rgb.r, rgb.g, rgb.b); };
    set(BandBlack, {0, 0, 0});
    set(BandMarker, {0, 0, 0});
    // For azure {70,150,255} the body runs from {7,15,25} up to {43,93,158}.
    const Rgb bodyDark = Scale(hue, 10, 100);
    const Rgb bodyLight = Scale(hue, 62, 100);
    for (int level = 0; level < BandBodyLevels; ++level) {
        set(BandBodyFirst + level, Mix(bodyDark, bodyLight, level, BandBodyLevels - 1));
    }
    set(BandEdgeDark, Scale(hue, 12, 100));
    set(BandEdgeLight, Mix(Scale(hue, 80, 100), white, 35, 100));
    set(BandTextLow, Mix(hue, white, 55, 100));
    set(BandTextHigh, Mix(hue, white, 85, 100));
}

// Only the 3-pixel strips right of and below the panel show, since pixels inside the panel are
// skipped. Their colour is recomputed from the background rather than read from the canvas, so
// stars there are covered and the shadow follows the gradient and glow.
void DrawPanelShadow(Canvas& c, const PixelRect& panel) {
    const PixelRect shadow = {panel.left + ShadowOffset, panel.top + ShadowOffset, panel.width,
                              panel.height};
    for (int y = shadow.top; y < shadow.top + shadow.height; ++y) {
        for (int x = shadow.left; x < shadow.left + shadow.width; ++x) {
            if (!panel.Contains(x, y)) {
                c.Put(x, y, ShadowOf(BackgroundColour(x, y)));
            }
        }
    }
}

// The lamp socket at the left of a panel: black, with the item's marker arrow in it that only
// lights up while the item is selected.
void DrawMarker(Canvas& c, int first, int left, int top) {
    // The top and left edges are dark and the bottom and right light, the reverse of the panel's
    // edges, so the socket looks sunken.
    for (int i = 0; i < MarkerSocketSize; ++i) {
        c.Put(left + i, top, first + BandEdgeDark);
        c.Put(left, top + i, first + BandEdgeDark);
        c.Put(left + i, top + MarkerSocketSize - 1, first + BandEdgeLight);
        c.Put(left + MarkerSocketSize - 1, top + i, first + BandEdgeLight);
    }
    c.Fill({left + 1, top + 1, MarkerSocketSize - 2, MarkerSocketSize - 2}, first + BandBlack);
    const int arrowLeft = left + 1 + 6; // a pixel right of centre looks centred
    const int middle = top + MarkerSocketSize / 2;
    // Row k is 7 - |k| pixels wide: a right-pointing triangle 13 rows tall and 7 wide, centred on
    // the socket's middle row, top + 9.
    for (int k = -6; k <= 6; ++k) {
        for (int dx = 0; dx < 7 - std::abs(k); ++dx) {
            c.Put(arrowLeft + dx, middle + k, first + BandMarker);
        }
    }
}

void DrawPanel(Canvas& c, int item, const std::string& label) {
    const PixelRect panel = ItemPanel(item);
    const int first = ItemFirstColour(item);
    const int right = panel.left + panel.width - 1;
    const int bottom = panel.top + panel.height - 1;
    const int innerWidth = panel.width - 2;
    const int innerHeight = panel.height - 2;

    // The body: light at the top left, darker towards the bottom right.
    for (int ry = 0; ry < innerHeight; ++ry) {
        for (int rx = 0; rx < innerWidth; ++rx) {
            // t weights height 70 and width 30, from 100 at the top left to 0 at the bottom right.
            // At t 100 this gives 23 * 16 = 368 sixteenths, the lightest level. Both inner sizes
            // must exceed 1.
            const int t = (innerHeight - 1 - ry) * 70 / (innerHeight - 1) +
                          (innerWidth - 1 - rx) * 30 / (innerWidth - 1);
            const int x = panel.left + 1 + rx;
            const int y = panel.top + 1 + ry;
            c.Put(x, y,
                  Dither(first + BandBodyFirst, BandBodyLevels, t * (BandBodyLevels - 1) * 16 / 100,
                         x, y));
        }
    }
    for (int x = panel.left; x <= right; ++x) {
        c.Put(x, panel.top, first + BandEdgeLight);
        c.Put(x, bottom, first + BandEdgeDark);
    }
    // This runs after the top and bottom loop, so at the corners the left and right edge colours
    // win.
    for (int y = panel.top; y <= bottom; ++y) {
        c.Put(panel.left, y, first + BandEdgeLight);
        c.Put(right, y, first + BandEdgeDark);
    }

    DrawMarker(c, first, panel.left + 8, panel.top + (panel.height - MarkerSocketSize) / 2);

    const int textLeft = panel.left + LabelIndent;
    // Label rows 0 to 13 at scale 2 sit (30 - 14) / 2 = 8 pixels below the panel top. The indent
    // of 38 clears the socket, which ends 26 pixels in.
    const int textTop = panel.top + (panel.height - LabelScale * GlyphHeight) / 2;
    c.Text(textLeft + 1, textTop + 1, label, LabelScale,
           [&](int, bool) { return first + BandBlack; });
    c.Text(textLeft, textTop, label, LabelScale,
           [&](int row, bool) { return first + (row < GlyphHeight ? BandTextHigh : BandTextLow); });
}

// ---- Hint -----------------------------------------------------------------------------------

void DrawHint(Canvas& c, const std::string& hint) {
    const Rgb ruleBright = {170, 150, 240};
    // The faint end uses background level 25, so the rule fades into the background near its ends.
    const Rgb ruleFaint = BackgroundLevel(BackgroundLevels - 6);
    for (int level = 0; level < RuleLevels; ++level) {
        const Rgb rgb = Mix(ruleBright, ruleFaint, level, RuleLevels - 1);
        c.SetColour(RuleFirst + level, rgb.r, rgb.g, rgb.b);
    }
    c.SetColour(HintText, 160, 160, 210);
    c.SetColour(HintKey, 255, 222, 120);

    for (int x = 8; x < Width - 8; ++x) {
        const int fromCentre = std::abs(2 * x - (Width - 1)) / 2;
        c.Put(x, RuleY,
              Dither(RuleFirst, RuleLevels, fromCentre * RuleLevels * 16 / (Width / 2), x, RuleY));
    }

    const int left = (Width - TextWidth(hint, 1)) / 2;
    c.Text(left, HintY, hint, 1, [](int, bool key) { return key ? HintKey : HintText; });
}

} // namespace

MenuColour DefaultItemColour(int item) {
    const MenuColour hues[MenuItemCount] = {
        {70, 150, 255}, // 1: azure
        {60, 215, 120}, // 2: green
        {255, 165, 50}, // 3: amber
        {235, 90, 200}, // 4: rose
    };
    // item must be 1 to 4.
    return hues[item - 1];
}

MenuDesign DefaultMenuDesign() {
    MenuDesign design;
    design.title = "START MENU";
    const char* const labels[MenuItemCount] = {"1  PROGRAM ONE", "2  PROGRAM TWO",
                                               "3  PROGRAM THREE", "4  ORDER"};
    for (int item = 1; item <= MenuItemCount; ++item) {
        design.labels[item - 1] = labels[item - 1];
        design.colours[item - 1] = DefaultItemColour(item);
    }
    // Each key name is wrapped in a pair of switch bytes, so DrawHint draws it in HintKey and the
    // rest in HintText.
    const std::string s(1, FontColourSwitch);
    design.hint = s + "ARROWS" + s + " OR " + s + "1-4" + s + " TO CHOOSE  " + s + "ENTER" + s +
                  " TO START  " + s + "ESC" + s + " TO QUIT";
    return design;
}

int TitleScale(const std::string& title) {
    // A scale-3 title starts at y 4. Its 27 rows with descenders would reach y 30, past the bar's
    // last row, 29.
    if (TextWidth(title, 3) <= TitleRoom && !HasDescender(title)) {
        return 3;
    }
    return TextWidth(title, 2) <= TitleRoom ? 2 : 0;
}

PixelRect ItemPanel(int item) {
    // Item 1's panel starts at y 37 and item 4's at y 145.
    return {PanelLeft, PanelTop + (item - 1) * PanelStep, PanelWidth, PanelHeight};
}

std::vector<uint8_t> DrawMenu(const MenuDesign& design, uint8_t palette[768]) {
    // Entries no layer sets (0, 205 to 207, 226 to 231 and band offsets 27 and 29) stay black.
    std::fill(palette, palette + 768, 0);
    Canvas c;
    c.palette = palette;
    DrawBackground(c);
    DrawStars(c);
    DrawTitleBar(c, design.title);
    // Every shadow is drawn before any panel, so no shadow can cover a panel.
    for (int item = 1; item <= MenuItemCount; ++item) {
        SetBandColours(c, item, design.colours[item - 1]);
        DrawPanelShadow(c, ItemPanel(item));
    }
    for (int item = 1; item <= MenuItemCount; ++item) {
        DrawPanel(c, item, design.labels[item - 1]);
    }
    DrawHint(c, design.hint);
    return c.pixels;
}

std::vector<uint8_t> DrawDefaultMenu(uint8_t palette[768]) {
    return DrawMenu(DefaultMenuDesign(), palette);
}
