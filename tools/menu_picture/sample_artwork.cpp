/*
 * Draws a fixed 320x200 scene pixel by pixel from functions of the coordinates alone: a hashed
 * random value, multi-octave value noise built on it, a dusk landscape of sky, sun and two hill
 * ranges, then four tinted panels and film grain on top. The panel and marker rectangles used for
 * drawing are the same ones SampleLayoutText writes, so the artwork and its layout agree. Nothing
 * reads a clock or shared random state, so every call yields the same bytes.
 */
#include "tools/menu_picture/sample_artwork.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace {

const int Width = MenuPictureWidth;
const int Height = MenuPictureHeight;

// Unsigned multiplication wraps, so any int position and seed give a hash.
uint32_t Hash(int x, int y, uint32_t seed) {
    uint32_t h = static_cast<uint32_t>(x) * 374761393u + static_cast<uint32_t>(y) * 668265263u +
                 seed * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    return h ^ (h >> 16);
}

double Random(int x, int y, uint32_t seed) {
    // Keeps the low 16 bits and scales them to 0 to 1 inclusive.
    return (Hash(x, y, seed) & 0xFFFF) / 65535.0;
}

// Smooth value noise with a few octaves, 0 to 1.
double Noise(double x, double y, uint32_t seed) {
    double sum = 0;
    double weight = 0.5;
    double total = 0;
    // Each octave halves the weight and doubles the frequency; dividing by the total weight,
    // 0.96875 for five octaves, keeps the result within 0 to 1.
    for (int octave = 0; octave < 5; ++octave) {
        const int ix = static_cast<int>(std::floor(x));
        const int iy = static_cast<int>(std::floor(y));
        double fx = x - ix;
        double fy = y - iy;
        // Smoothstep easing of the fraction, so neighbouring lattice values blend without corners
        // at grid points.
        fx = fx * fx * (3 - 2 * fx);
        fy = fy * fy * (3 - 2 * fy);
        // Each octave gets its own seed, so octaves do not repeat the same lattice values.
        const uint32_t s = seed + static_cast<uint32_t>(octave) * 101u;
        const double top = Random(ix, iy, s) * (1 - fx) + Random(ix + 1, iy, s) * fx;
        const double bottom = Random(ix, iy + 1, s) * (1 - fx) + Random(ix + 1, iy + 1, s) * fx;
        sum += weight * (top * (1 - fy) + bottom * fy);
        total += weight;
        weight *= 0.5;
        x *= 2;
        y *= 2;
    }
    return sum / total;
}

struct Colour {
    double r, g, b;
};

Colour Mix(const Colour& a, const Colour& b, double t) {
    // t is clamped, so callers may pass factors outside 0 to 1, as several below do to let an
    // effect fade in or out.
    t = std::max(0.0, std::min(1.0, t));
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

Colour Landscape(int x, int y) {
    const double v = static_cast<double>(y) / Height;
    // v / 0.62 reaches 1 at y = 124; below that row the sky stays at the orange end.
    Colour sky = Mix({40, 30, 90}, {250, 140, 70}, std::pow(v / 0.62, 1.6));
    const double cloud = Noise(x / 48.0, y / 16.0, 7);
    // Clouds show only where the noise exceeds 0.55, and thin towards the bottom through 1 - v.
    sky = Mix(sky, {255, 200, 190}, (cloud - 0.55) * 1.8 * (1 - v));
    // The sun low over the hills, with its glow.
    const double dx = x - 230.0, dy = y - 118.0;
    const double d = std::sqrt(dx * dx + dy * dy);
    // Glow strength 40 / (d + 20) - 0.2 is 1.8 at the sun's centre and falls to zero at d = 180.
    sky = Mix(sky, {255, 230, 150}, 40.0 / (d + 20) - 0.2);
    // Within radius 14 a solid disc is painted over the glow.
    if (d < 14) {
        sky = {255, 245, 200};
    }
    Colour c = sky;
    // Two ranges of hills, the nearer one darker.
    const double far = 118 + 30 * Noise(x / 70.0, 0.5, 11) - 12;
    if (y > far) {
        c = Mix({120, 70, 110}, {70, 40, 80}, (y - far) / 60.0);
        c = Mix(c, sky, 0.25);
    }
    // The near ridge lies between y = 130 and 165 and is applied after the far one, so it covers
    // it.
    const double near = 145 + 35 * Noise(x / 50.0, 3.5, 23) - 15;
    if (y > near) {
        const double shade = Noise(x / 12.0, y / 12.0, 31);
        // Darkens with depth below the ridge, with textured noise shifting the shade by up to 0.3
        // either way.
        c = Mix({45, 60, 50}, {15, 20, 30}, (y - near) / 50.0 + (shade - 0.5) * 0.6);
    }
    return c;
}

// One tint per item; item j uses Tints[j - 1].
const Colour Tints[MenuItemCount] = {
    {90, 170, 255}, {110, 230, 130}, {255, 190, 80}, {230, 110, 220}};

} // namespace

PixelRect SamplePanel(int item) {
    // Panels are 240x32 at x 40, stacked every 40 rows from y 28: item 4 spans rows 148 to 179, so
    // panels never overlap.
    return {40, 28 + (item - 1) * 40, 240, 32};
}

PixelRect SampleMarker(int item) {
    const PixelRect panel = SamplePanel(item);
    // A 16x16 square inset 8 pixels from the panel's top-left corner, so it lies fully inside its
    // panel.
    return {panel.left + 8, panel.top + 8, 16, 16};
}

RgbImage DrawSampleArtwork() {
    RgbImage image;
    image.width = Width;
    image.height = Height;
    image.rgb.resize(static_cast<size_t>(Width) * Height * 3);
    for (int y = 0; y < Height; ++y) {
        for (int x = 0; x < Width; ++x) {
            Colour c = Landscape(x, y);
            // Panels do not overlap, so at most one of them changes any given pixel.
            for (int item = 1; item <= MenuItemCount; ++item) {
                const PixelRect panel = SamplePanel(item);
                if (!panel.Contains(x, y)) {
                    continue;
                }
                // Tinted glass: the landscape shows through, lighter towards the top, with a
                // bright rim and a row of soft bars standing for the item's label.
                const double v = static_cast<double>(y - panel.top) / panel.height;
                const double u = static_cast<double>(x - panel.left) / panel.width;
                // Tint strength falls from 0.8 at the panel's top towards 0.55 at its bottom.
                c = Mix(c, Tints[item - 1], 0.55 + 0.25 * (1 - v));
                c = Mix(c, {255, 255, 255}, 0.25 * (1 - v) * (1 - v) - 0.1 * u);
                const bool rim = x == panel.left || y == panel.top ||
                                 x == panel.left + panel.width - 1 ||
                                 y == panel.top + panel.height - 1;
                if (rim) {
                    c = Mix(c, {255, 255, 255}, 0.6);
                }
                // Label bars start 36 pixels in and 11 down, 10 rows tall and 40 + 25 * item wide;
                // every third 4-pixel column is skipped, giving 8-pixel bars with 4-pixel gaps.
                const int lx = x - panel.left - 36;
                const int ly = y - panel.top - 11;
                if (lx >= 0 && lx < 40 + 25 * item && ly >= 0 && ly < 10 && (lx / 4) % 3 != 2) {
                    c = Mix(c, {250, 250, 245}, 0.85 - 0.05 * ly);
                }
            }
            // Film grain.
            const double grain = (Random(x, y, 99) - 0.5) * 12;
            uint8_t* out = image.rgb.data() + 3 * (static_cast<size_t>(y) * Width + x);
            const double parts[3] = {c.r, c.g, c.b};
            for (int i = 0; i < 3; ++i) {
                out[i] = static_cast<uint8_t>(
                    std::lround(std::max(0.0, std::min(255.0, parts[i] + grain))));
            }
        }
    }
    return image;
}

std::string SampleLayoutText() {
    std::string text = "# The panels and marker lamps of the sample artwork.\n";
    for (int item = 1; item <= MenuItemCount; ++item) {
        // Each item writes its panel line before its marker line, for example "item1 40,28,240,32"
        // then "marker1 48,36,16,16".
        for (const bool marker : {false, true}) {
            const PixelRect r = marker ? SampleMarker(item) : SamplePanel(item);
            text += (marker ? "marker" : "item") + std::to_string(item) + " " +
                    std::to_string(r.left) + "," + std::to_string(r.top) + "," +
                    std::to_string(r.width) + "," + std::to_string(r.height) + "\n";
        }
    }
    return text;
}
