// menu-picture: made pictures load into the menu exactly as written, check finds what would go
// wrong with a picture, and the previews show what the menu shows.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "display/palette.h"
#include "display/picture.h"
#include "fixtures.h"
#include "tools/default_picture.h"
#include "tools/menu_picture/check.h"
#include "tools/menu_picture/layout.h"
#include "tools/menu_picture/make.h"
#include "tools/menu_picture/preview.h"
#include "tools/menu_picture/sample_artwork.h"
#include "tools/pcx.h"

namespace {

// Builds the reference layout: item n's area is SamplePanel(n) and its marker is SampleMarker(n),
// stored at index n - 1 because items are numbered from 1.
Layout SampleLayout() {
    Layout layout;
    for (int item = 1; item <= MenuItemCount; ++item) {
        layout.items[item - 1].Add(SamplePanel(item));
        layout.markers[item - 1].Add(SampleMarker(item));
    }
    return layout;
}

// Draws the default menu, which also fills the 768-byte palette, and encodes both as a PCX file;
// the check, damage and preview tests start from this file.
Bytes DefaultPictureFile() {
    uint8_t palette[768];
    const Bytes pixels = DrawDefaultMenu(palette);
    return EncodePcx(pixels.data(), palette);
}

// Loads a picture file with the menu's own loader on the simulated PC; returns the 64,000
// pixels it decodes (empty when the load stops the program) and the colours it takes.
Bytes LoadWithMenu(const Bytes& file, Palette* colours = nullptr) {
    // The file is always written as screen_1.zv0, the name LoadPicture is given below, and the
    // simulated PC's directory is pointed at it.
    ScratchDir dir;
    WriteFile(dir / "screen_1.zv0", file);
    sim::Config config;
    config.directory = dir.path();
    // Stays false when the simulated program stops inside LoadPicture, because the lambda never
    // reaches the assignment after it; that case returns an empty result.
    bool loaded = false;
    sim::Call(config, [&] {
        // Sends the decoder's output to the display window, so the 64,000 bytes read back from
        // 0xA0000 below are exactly what the loader wrote.
        pictureTarget = displayWindow;
        LoadPicture("screen_1.zv0");
        loaded = true;
    });
    if (!loaded) {
        return {};
    }
    if (colours != nullptr) {
        *colours = picturePalette;
    }
    // 64,000 is 320 x 200 at one byte per pixel.
    return Bytes(sim::memory + 0xA0000, sim::memory + 0xA0000 + 64000);
}

// Colours 32 to 159 fall into four bands of 32, one per item, and everything else is band 0, the
// background: 40 gives 1, 100 gives 3, 7 and 200 give 0.
int BandOf(int colour) {
    return colour >= 32 && colour < 160 ? colour / 32 : 0;
}

// ---- make -----------------------------------------------------------------------------------

class MakeRoundTrip : public testing::TestWithParam<bool> {};

// The test parameter switches dithering on or off, so the round trip runs once each way.
TEST_P(MakeRoundTrip, PassesCheckAndLoadsAsWritten) {
    MakeOptions options;
    options.dither = GetParam();
    const Layout layout = SampleLayout();
    MenuPicture picture;
    std::string error;
    ASSERT_TRUE(MakeMenuPicture(DrawSampleArtwork(), layout, options, picture, error)) << error;

    // Every pixel is in the colours its area allows.
    for (int i = 0; i < MenuPixelCount; ++i) {
        // Pixel index to coordinates on the 320-pixel-wide menu.
        const int x = i % 320, y = i / 320;
        int item = 0;
        bool marker = false;
        // Finds the item whose sample panel holds the pixel, and whether it is also on that item's
        // marker; 0 means background.
        for (int j = 1; j <= MenuItemCount; ++j) {
            if (SamplePanel(j).Contains(x, y)) {
                item = j;
                marker = SampleMarker(j).Contains(x, y);
            }
        }
        const int colour = picture.pixels[i];
        // Background pixels must stay out of all four bands, and item pixels must stay inside
        // their own item's band.
        ASSERT_EQ(BandOf(colour), item) << "pixel " << x << "," << y << " colour " << colour;
        if (item != 0) {
            // Inside an item the marker colour must appear on exactly the marker pixels: never
            // elsewhere in the panel, and on every marker pixel.
            ASSERT_EQ(colour == ItemMarkerColour(item), marker)
                << "pixel " << x << "," << y << " colour " << colour;
        }
    }
    // Colour 0 must come out black; the check warns with colour0 when it is not.
    EXPECT_EQ(Bytes(picture.palette, picture.palette + 3), Bytes(3, 0));

    const Bytes file = EncodePcx(picture.pixels.data(), picture.palette);
    // Checks the picture twice: against the layout it was made from, and with an empty Layout so
    // the check derives the areas itself. Neither may report anything.
    for (const Layout& given : {layout, Layout()}) {
        const CheckResult check = CheckMenuPicture(file, given);
        EXPECT_EQ(check.Count(Severity::Error), 0) << FormatCheckReport("made", check);
        EXPECT_EQ(check.Count(Severity::Warning), 0) << FormatCheckReport("made", check);
    }

    Palette colours;
    // The loader must decode the file back to the made pixels byte for byte.
    EXPECT_EQ(LoadWithMenu(file, &colours), picture.pixels);
    for (int i = 0; i < 768; ++i) {
        // The loader keeps 6-bit colour values, so each palette byte arrives shifted right by 2:
        // 255 becomes 63, and 130 becomes 32.
        ASSERT_EQ(colours.bytes[i], picture.palette[i] >> 2) << "palette byte " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(WithAndWithoutDithering, MakeRoundTrip, testing::Bool());

// Renders the made picture the way the menu shows it and compares the full screen with the
// artwork.
TEST(Make, KeepsThePictureCloseToTheArtwork) {
    ScratchDir dir;
    const RgbImage artwork = DrawSampleArtwork();
    const Layout layout = SampleLayout();
    MenuPicture picture;
    std::string error;
    ASSERT_TRUE(MakeMenuPicture(artwork, layout, MakeOptions(), picture, error)) << error;
    WriteFile(dir / "menu.zv0", EncodePcx(picture.pixels.data(), picture.palette));
    MenuScreens screens;
    ASSERT_TRUE(RenderMenuScreens(dir / "menu.zv0", 1, screens, error)) << error;

    // Marks every pixel that lies in any item's marker area. Those pixels are forced to the marker
    // colour, so they are left out of the comparison.
    std::vector<uint8_t> markers(MenuPixelCount, 0);
    for (int i = 0; i < MenuPixelCount; ++i) {
        for (const Area& area : layout.markers) {
            markers[i] = markers[i] || area.Has(i);
        }
    }
    // Measured at about 3.7 on average: a mix-up of colours or areas is far above these.
    const ColourError colourError = CompareImages(artwork, screens.full, &markers);
    EXPECT_LT(colourError.mean, 6.0);
    EXPECT_LT(colourError.max, 40.0);
}

TEST(Make, KeptQuantisationsGiveTheSameBytes) {
    // A menu edited as in the page: each picture made after the one before, so that areas
    // whose colours did not change take their kept quantisations, must be what it is with
    // none kept. Each step paints a square (a letter typed) into one area.
    const RgbImage sample = DrawSampleArtwork();
    // Takes the artwork by value and paints a 6x6 square of one grey level at x, y, leaving the
    // caller's image untouched.
    const auto painted = [](RgbImage art, int x, int y, uint8_t level) {
        for (int dy = 0; dy < 6; ++dy) {
            for (int dx = 0; dx < 6; ++dx) {
                std::memset(&art.rgb[3 * ((y + dy) * MenuPictureWidth + x + dx)], level, 3);
            }
        }
        return art;
    };
    // The centre of an item's sample panel, so the painted square lands inside that item's area.
    const auto inPanel = [](int item) {
        const PixelRect panel = SamplePanel(item);
        return std::pair<int, int>{panel.left + panel.width / 2, panel.top + panel.height / 2};
    };
    const auto [x1, y1] = inPanel(1);
    const auto [x3, y3] = inPanel(3);
    // Each image builds on the one before it: first item 1 changes, then item 3 as well, then a
    // square at 4,4.
    const RgbImage item1 = painted(sample, x1, y1, 250);
    const RgbImage item3 = painted(item1, x3, y3, 20);
    const RgbImage outside = painted(item3, 4, 4, 240);
    struct Step {
        const RgbImage* artwork;
        bool dither;
    };
    // The last step goes back to the untouched sample with dithering on.
    const Step steps[] = {
        {&sample, false}, {&item1, false}, {&item3, false}, {&outside, false}, {&sample, true}};
    const Layout layout = SampleLayout();
    std::string error;
    // Reference results: each step is made after ForgetQuantisations, so nothing is reused from an
    // earlier step.
    std::vector<MenuPicture> alone(std::size(steps));
    for (size_t n = 0; n < std::size(steps); ++n) {
        ForgetQuantisations();
        MakeOptions options;
        options.dither = steps[n].dither;
        ASSERT_TRUE(MakeMenuPicture(*steps[n].artwork, layout, options, alone[n], error)) << error;
    }
    // Cleared once only, so each step below may reuse quantisations kept from the steps before it;
    // pixels and all 768 palette bytes must still equal the reference.
    ForgetQuantisations();
    for (size_t n = 0; n < std::size(steps); ++n) {
        SCOPED_TRACE(n);
        MakeOptions options;
        options.dither = steps[n].dither;
        MenuPicture picture;
        ASSERT_TRUE(MakeMenuPicture(*steps[n].artwork, layout, options, picture, error)) << error;
        EXPECT_EQ(picture.pixels, alone[n].pixels);
        EXPECT_EQ(Bytes(picture.palette, picture.palette + 768),
                  Bytes(alone[n].palette, alone[n].palette + 768));
    }
}

TEST(Make, TakesItemAreasFromMaskImages) {
    ScratchDir dir;
    // A 320x200 black mask with a white disc of radius 30 around 160,100, since 30 squared is 900.
    // The white pixels become item 4's area.
    RgbImage mask{320, 200, std::vector<uint8_t>(320 * 200 * 3, 0)};
    const auto inCircle = [](int x, int y) {
        return (x - 160) * (x - 160) + (y - 100) * (y - 100) < 900;
    };
    for (int i = 0; i < MenuPixelCount; ++i) {
        if (inCircle(i % 320, i / 320)) {
            std::memset(&mask.rgb[3 * i], 255, 3);
        }
    }
    std::string error;
    ASSERT_TRUE(WritePng(dir / "circle.png", mask, error)) << error;
    // Items 1 to 3 are 40x40 squares in three corners, clear of the disc; item 4 is taken from the
    // mask image.
    WriteFile(dir / "menu.layout", std::string("item1 0,0,40,40\nitem2 280,0,40,40\n"
                                               "item3 0,160,40,40\nitem4-mask circle.png\n"));
    Layout layout;
    ASSERT_TRUE(ReadLayoutFile(dir / "menu.layout", layout, error)) << error;

    MenuPicture picture;
    ASSERT_TRUE(MakeMenuPicture(DrawSampleArtwork(), layout, MakeOptions(), picture, error))
        << error;
    // Every disc pixel must be in item 4's band, and no pixel outside the disc may use it.
    for (int i = 0; i < MenuPixelCount; ++i) {
        const int x = i % 320, y = i / 320;
        if (inCircle(x, y)) {
            ASSERT_EQ(BandOf(picture.pixels[i]), 4) << x << "," << y;
        } else if (BandOf(picture.pixels[i]) == 4) {
            FAIL() << "item 4's colour at " << x << "," << y;
        }
    }
}

// Each case's layout entries are all accepted on their own; only MakeMenuPicture must refuse the
// whole, with an error naming the problem.
TEST(Make, RefusesLayoutsTheMenuCannotShow) {
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, std::string>> entries;
        int width;
        const char* message;
    };
    const std::vector<Case> cases = {
        {"an item without an area",
         {{"item1", "0,0,10,10"}, {"item2", "20,0,10,10"}, {"item3", "40,0,10,10"}},
         320,
         "item 4 has no area"},
        {"overlapping items",
         {{"item1", "0,0,10,10"},
          {"item2", "5,5,10,10"},
          {"item3", "40,0,10,10"},
          {"item4", "60,0,10,10"}},
         320,
         "items 1 and 2 overlap at 5,5"},
        {"a marker on another item",
         {{"item1", "0,0,10,10"},
          {"item2", "20,0,10,10"},
          {"item3", "40,0,10,10"},
          {"item4", "60,0,10,10"},
          {"marker1", "22,2,4,4"}},
         320,
         "marker of item 1 lies on item 2"},
        {"artwork of the wrong size",
         {{"item1", "0,0,10,10"},
          {"item2", "20,0,10,10"},
          {"item3", "40,0,10,10"},
          {"item4", "60,0,10,10"}},
         640,
         "the menu needs 320x200"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Layout layout;
        std::string error;
        for (const auto& entry : c.entries) {
            ASSERT_TRUE(AddLayoutEntry(entry.first, entry.second, "", layout, error)) << error;
        }
        // Flat grey artwork; only the last case makes it 640 pixels wide instead of 320.
        RgbImage artwork{c.width, 200, std::vector<uint8_t>(c.width * 200 * 3, 128)};
        MenuPicture picture;
        EXPECT_FALSE(MakeMenuPicture(artwork, layout, MakeOptions(), picture, error));
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
    }
}

// Entries refused: too few or too many numbers, a trailing comma, a negative number, a zero width,
// 300 + 21 = 321 past the 320-pixel width, 190 + 11 = 201 past the 200 rows, item 5 beyond the
// four items, unknown names, a mask file that cannot be read, and non-numbers.
TEST(Layout, RejectsMalformedEntries) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"item1", "1,2,3"},       {"item1", "1,2,3,4,5"},   {"item1", "1,2,3,"},
        {"item1", "-1,2,3,4"},    {"item1", "0,0,0,10"},    {"item1", "300,0,21,10"},
        {"item1", "0,190,10,11"}, {"item5", "0,0,10,10"},   {"item", "0,0,10,10"},
        {"markerx", "0,0,10,10"}, {"colour1", "0,0,10,10"}, {"item1-mask", "/nonexistent.png"},
        {"item1", "a,b,c,d"},
    };
    for (const auto& c : cases) {
        Layout layout;
        std::string error;
        EXPECT_FALSE(AddLayoutEntry(c.first, c.second, "", layout, error))
            << c.first << " " << c.second;
        // A refusal must always come with a message.
        EXPECT_FALSE(error.empty());
    }
}

// ---- check ----------------------------------------------------------------------------------

using Mutation = std::function<void(Bytes& file)>;

// Rewrites the pixels of the default picture and encodes it again.
Mutation RedrawPixels(const std::function<void(Bytes& pixels, uint8_t* palette)>& change) {
    // Ignores the file it is given and replaces it with the default picture redrawn by change and
    // encoded again.
    return [change](Bytes& file) {
        uint8_t palette[768];
        Bytes pixels = DrawDefaultMenu(palette);
        change(pixels, palette);
        file = EncodePcx(pixels.data(), palette);
    };
}

// Fills r row by row in a 320-pixel-wide buffer.
void FillRect(Bytes& pixels, const PixelRect& r, uint8_t colour) {
    for (int y = r.top; y < r.top + r.height; ++y) {
        for (int x = r.left; x < r.left + r.width; ++x) {
            pixels[y * 320 + x] = colour;
        }
    }
}

TEST(Check, TellsWhatWouldGoWrong) {
    struct Case {
        const char* name;
        Mutation mutate;
        // Selects which layout the check receives below: DefaultMenuLayout, or an empty Layout.
        bool withPanels; // the default panels as given areas, otherwise derived ones
        std::vector<std::string> errors;
        std::vector<std::string> warnings;
    };
    const Bytes good = DefaultPictureFile();
    // The palette is the file's last 768 bytes; the byte just before it is the 0Ch marker, which
    // one case overwrites.
    const size_t paletteAt = good.size() - 768;
    const std::vector<Case> cases = {
        {"the default picture", [](Bytes&) {}, true, {}, {}},
        {"the default picture, areas derived", [](Bytes&) {}, false, {}, {}},
        {"shorter than the header", [](Bytes& f) { f.resize(100); }, true, {"short-file"}, {}},
        {"header and a few bytes", [](Bytes& f) { f.resize(500); }, true, {"short-file"}, {}},
        {"cut off in the pixel data", [](Bytes& f) { f.resize(20000); }, true, {"short-data"}, {}},
        {"cut off inside the palette",
         [](Bytes& f) { f.resize(f.size() - 100); },
         true,
         {"data-into-palette"},
         {}},
        {"a 640x480 picture",
         [](Bytes& f) {
             // A whole 640x480 picture in colour 200, which falls in no item's band.
             const Bytes pixels(640 * 480, 200);
             f = EncodePcx(pixels.data(), TestPalette().data(), 640, 480);
         },
         false,
         {"header-size", "header-line", "not-drawn"},
         {"gap", "colour0"}},
        {"a 321-pixel-wide picture",
         [](Bytes& f) {
             const Bytes pixels(321 * 200, 200);
             f = EncodePcx(pixels.data(), TestPalette().data(), 321, 200);
         },
         false,
         {"header-size", "header-line", "not-drawn"},
         {}},
        {"uncoded data by the header", [](Bytes& f) { f[2] = 0; }, true, {"header-encoding"}, {}},
        {"16 colours by the header", [](Bytes& f) { f[3] = 4; }, true, {"header-depth"}, {}},
        {"item 3's colours inside item 2's panel",
         RedrawPixels([](Bytes& p, uint8_t*) {
             // Colour 100 is in item 3's band. With the panels given this is wrong-colour; with
             // derived areas the same pixels become stray.
             FillRect(p, {200, 80, 6, 4}, 100);
         }),
         true,
         {"wrong-colour"},
         {}},
        {"item 3's colours inside item 2's panel, areas derived",
         RedrawPixels([](Bytes& p, uint8_t*) {
             FillRect(p, {200, 80, 6, 4}, 100);
         }),
         false,
         {"stray"},
         {}},
        {"background colours inside item 1's panel",
         RedrawPixels([](Bytes& p, uint8_t*) {
             // Colour 7 lies in no band, which leaves a hole in item 1's panel.
             FillRect(p, {100, 40, 3, 3}, 7);
         }),
         true,
         {"wrong-colour"},
         {}},
        {"item 1's colour on the background",
         RedrawPixels([](Bytes& p, uint8_t*) { p[190 * 320 + 10] = 40; }),
         true,
         {"outside-area"},
         {}},
        {"item 1's colour on the background, areas derived",
         RedrawPixels([](Bytes& p, uint8_t*) { p[190 * 320 + 10] = 40; }),
         false,
         {"stray"},
         {}},
        {"item 4 not drawn",
         RedrawPixels([](Bytes& p, uint8_t*) { FillRect(p, ItemPanel(4), 200); }),
         false,
         {"not-drawn"},
         {}},
        {"item 4 not drawn, panels given",
         RedrawPixels([](Bytes& p, uint8_t*) { FillRect(p, ItemPanel(4), 200); }),
         true,
         {"not-drawn", "wrong-colour"},
         {}},
        {"colour 0 not black",
         [paletteAt](Bytes& f) { f[paletteAt + 2] = 90; },
         true,
         {},
         {"colour0"}},
        {"item 2 without a marker",
         RedrawPixels([](Bytes& p, uint8_t*) {
             // Every pixel of colour 65 becomes 66, and both lie in item 2's band, 64 to 95. Only
             // the expected no-marker warning may appear, no error.
             for (uint8_t& c : p) {
                 c = c == 65 ? 66 : c;
             }
         }),
         true,
         {},
         {"no-marker"}},
        {"item 3's marker colour not black",
         [paletteAt](Bytes& f) { f[paletteAt + 3 * 97] = 200; },
         true,
         {},
         {"marker-colour"}},
        {"a last run past pixel 64,000",
         [](Bytes& f) {
             uint8_t palette[768];
             Bytes pixels = DrawDefaultMenu(palette);
             // Keeps 63,990 pixels, so the run added below starts 10 pixels before the end.
             pixels.resize(63990);
             Bytes data = EncodePixels(pixels);
             // 0xFF is a run header with count 63 (0xC0 | 0x3F) for colour 5. It ends at pixel
             // 63,990 + 63 = 64,053, which is 53 past the end.
             data.push_back(0xFF);
             data.push_back(5);
             // Keeps the 128-byte header, then appends the new data, the 0x0C marker and the
             // palette.
             f.resize(128);
             f.insert(f.end(), data.begin(), data.end());
             f.push_back(0x0C);
             f.insert(f.end(), palette, palette + 768);
         },
         true,
         {},
         {"overshoot"}},
        {"spare bytes before the palette",
         [paletteAt](Bytes& f) { f.insert(f.begin() + static_cast<long>(paletteAt) - 1, 5, 0); },
         true,
         {},
         {"gap"}},
        {"no 0Ch before the palette",
         [paletteAt](Bytes& f) { f[paletteAt - 1] = 0; },
         true,
         {},
         {"palette-marker"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes file = good;
        c.mutate(file);
        const CheckResult result =
            CheckMenuPicture(file, c.withPanels ? DefaultMenuLayout() : Layout());
        const std::string report = FormatCheckReport(c.name, result);
        std::set<std::string> errors;
        std::set<std::string> warnings;
        for (const Finding& f : result.findings) {
            if (f.severity == Severity::Error) {
                errors.insert(f.kind);
            } else if (f.severity == Severity::Warning) {
                warnings.insert(f.kind);
            }
        }
        // The error kinds must match the case exactly.
        EXPECT_EQ(errors, std::set<std::string>(c.errors.begin(), c.errors.end())) << report;
        // Damage that is an error may bring warnings along; otherwise they are exact.
        for (const std::string& warning : c.warnings) {
            EXPECT_EQ(warnings.count(warning), 1u) << warning << "\n" << report;
        }
        // Only a case with no expected errors has its warnings compared exactly.
        if (c.errors.empty()) {
            EXPECT_EQ(warnings, std::set<std::string>(c.warnings.begin(), c.warnings.end()))
                << report;
        }
        // The report's headline must agree with the errors: OK when there are none, FAILED
        // otherwise.
        EXPECT_NE(report.find(errors.empty() ? "\nOK:" : "\nFAILED:"), std::string::npos) << report;
    }
}

TEST(Check, DecodesLikeTheMenusLoader) {
    uint8_t palette[768];
    const Bytes pixels = DrawDefaultMenu(palette);
    const Bytes colours(palette, palette + 768);
    // 63,990 pixels, then a run of 63 in colour 7, so the last run passes pixel 64,000 by 53.
    Bytes overshooting = EncodePixels(Bytes(pixels.begin(), pixels.begin() + 63990));
    overshooting.insert(overshooting.end(), {0xFF, 7});
    Bytes emptyRuns = EncodePixels(pixels);
    // 0xC0 is a run header with count 0. The two inserted pairs (0xC0 0x55 and 0xC0 0xC0) are
    // zero-length runs placed at byte 1000 of the encoded data.
    emptyRuns.insert(emptyRuns.begin() + 1000, {0xC0, 0x55, 0xC0, 0xC0});
    // EncodePixels lets runs cross line ends.
    const std::vector<std::pair<const char*, Bytes>> cases = {
        {"runs across line ends", PcxFile(EncodePixels(pixels), colours)},
        {"a last run past pixel 64,000", PcxFile(overshooting, colours)},
        {"runs of length 0", PcxFile(emptyRuns, colours)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.first);
        const CheckResult result = CheckMenuPicture(c.second, Layout());
        // The check must decode each of these files and produce exactly the pixels the menu's
        // loader leaves in the display window.
        ASSERT_TRUE(result.decoded) << FormatCheckReport(c.first, result);
        EXPECT_EQ(result.pixels, LoadWithMenu(c.second));
    }
}

TEST(Check, TellsOfDamagedFilesWhatTheMenuWouldDo) {
    // Files cut short, files with 20 bytes changed and garbage: wherever the menu's loader
    // stops the program, the check reports an error; wherever it decodes the file, the check
    // gives the pixels the loader leaves in the display window, or an error.
    const Bytes good = DefaultPictureFile();
    uint32_t seed = 12345;
    const auto next = [&seed]() {
        // A linear congruential generator with a fixed seed, so every run damages the files the
        // same way. Shifting right by 8 drops the low bits, which repeat after short periods.
        seed = seed * 1103515245u + 12345u;
        return seed >> 8;
    };
    // Cuts the good file to 0, 397, 794 bytes and so on, always short of its full size; every cut
    // must be an error.
    for (size_t size = 0; size < good.size(); size += 397) {
        const CheckResult result =
            CheckMenuPicture(Bytes(good.begin(), good.begin() + static_cast<long>(size)), Layout());
        EXPECT_GT(result.Count(Severity::Error), 0) << size << " bytes";
    }
    int stopped = 0, decoded = 0;
    for (int round = 0; round < 100; ++round) {
        SCOPED_TRACE(round);
        Bytes file = good;
        for (int n = 0; n < 20; ++n) {
            // Overwrites 20 randomly chosen bytes with random values; the same position may be hit
            // twice.
            file[next() % file.size()] = static_cast<uint8_t>(next());
        }
        // Up to 11,999 bytes. About one byte in three is a run header, 0xC0 | 0..63; the rest are
        // random.
        Bytes garbage(next() % 12000);
        for (uint8_t& b : garbage) {
            b = static_cast<uint8_t>(next() % 3 ? next() : 0xC0 | next() % 64);
        }
        for (const Bytes* f : {&file, &garbage}) {
            const CheckResult result =
                CheckMenuPicture(*f, round % 2 ? DefaultMenuLayout() : Layout());
            const Bytes loaded = LoadWithMenu(*f);
            // An empty result means the loader stopped the program, so the check must report at
            // least one error.
            if (loaded.empty()) {
                ++stopped;
                EXPECT_GT(result.Count(Severity::Error), 0) << FormatCheckReport("file", result);
            } else {
                ++decoded;
                // A header the menu does not read, the check refuses without decoding.
                EXPECT_TRUE(result.decoded ? result.pixels == loaded
                                           : result.Count(Severity::Error) > 0)
                    << FormatCheckReport("file", result);
            }
        }
    }
    // Both ways were taken many times.
    EXPECT_GT(stopped, 20);
    EXPECT_GT(decoded, 20);
}

// ---- preview --------------------------------------------------------------------------------

TEST(Preview, ShowsWhatTheMenuShows) {
    ScratchDir dir;
    WriteFile(dir / "screen_1.zv0", DefaultPictureFile());
    MenuScreens screens;
    std::string error;
    ASSERT_TRUE(RenderMenuScreens(dir / "screen_1.zv0", 2, screens, error)) << error;

    // The whole program: upload 1 is the black palette before the picture is loaded, so
    // frame f of the selection loop is upload f + 2. Down after frame 48 selects item 2;
    // Enter after frame 96, a bright frame, starts the closing fade.
    std::map<uint32_t, RgbImage> shown;
    sim::Config config;
    config.directory = dir.path();
    // The program needs the argument tamrok to go past its usage message.
    config.arguments = {"tamrok"};
    // Each key is stamped with the upload after which it is read, so frame 48 is upload 50 and
    // frame 96 is upload 98.
    config.keys = Keys("50:down,98:enter");
    // Captures the screen as RGB at every palette upload, keyed by upload number.
    config.onUpload = [&shown](uint32_t upload) {
        shown[upload] = RgbImage{320, 200, sim::ScreenRgb()};
    };
    const sim::Result result = sim::Run(config);
    ASSERT_EQ(result.exitCode, 0);

    const auto sameAs = [&shown](uint32_t upload, const RgbImage& preview) {
        // Checks count first, so a missing upload compares false instead of adding an empty entry
        // to the map.
        return shown.count(upload) && shown[upload].rgb == preview.rgb;
    };
    EXPECT_TRUE(sameAs(34, screens.bright[0])) << "item 1 bright, frame 32";
    EXPECT_TRUE(sameAs(42, screens.dim[0])) << "item 1 dim, frame 40";
    EXPECT_TRUE(sameAs(58, screens.dim[1])) << "item 2 dim, frame 56";
    EXPECT_TRUE(sameAs(66, screens.bright[1])) << "item 2 bright, frame 64";
    EXPECT_FALSE(sameAs(66, screens.dim[1])) << "bright and dim frames differ";
    // The 17 fade steps follow the Enter read after upload 98, as uploads 99 to 115.
    ASSERT_EQ(screens.fade.size(), 17u);
    for (uint32_t step = 0; step < 17; ++step) {
        EXPECT_TRUE(sameAs(99 + step, screens.fade[step])) << "fade step " << step;
    }
}

TEST(Preview, ReportsPicturesTheMenuCannotLoad) {
    ScratchDir dir;
    // 60 bytes of zeros, shorter than the 128-byte header.
    WriteFile(dir / "short.zv0", Bytes(60, 0));
    MenuScreens screens;
    std::string error;
    EXPECT_FALSE(RenderMenuScreens(dir / "short.zv0", 1, screens, error));
    EXPECT_NE(error.find("run-time error 100"), std::string::npos) << error;
    // A file that does not exist must also be refused.
    EXPECT_FALSE(RenderMenuScreens(dir / "missing.zv0", 1, screens, error));
}

} // namespace
