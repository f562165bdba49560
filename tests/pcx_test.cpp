/*
 * Tests the PCX encoder and decoder against exact bytes and a hand-written file, then checks the
 * built-in menu picture. EncodePcx output is checked field by field in the header, run by run in
 * the picture data, and at its marker-and-palette tail. DecodePcx must accept runs that cross line
 * ends but reject malformed or truncated input. The DefaultPicture fixture draws, encodes and
 * decodes the menu, so its tests look at what a loaded file would show, while the centring test
 * draws altered menus straight from DrawMenu.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "tools/default_picture.h"
#include "tools/pcx.h"

namespace {

// A colour table in which every byte differs from its neighbours.
std::vector<uint8_t> PatternedPalette() {
    std::vector<uint8_t> palette(PcxPaletteBytes);
    for (int i = 0; i < PcxPaletteBytes; ++i) {
        // Multiplying by 7 and adding 3 makes neighbouring bytes differ, so a shifted or reordered
        // copy of the palette fails the comparison; the values wrap modulo 256.
        palette[i] = static_cast<uint8_t>(i * 7 + 3);
    }
    return palette;
}

// The picture data is whatever lies between the fixed header and the trailing marker byte plus
// palette.
std::vector<uint8_t> PictureData(const std::vector<uint8_t>& file) {
    return std::vector<uint8_t>(file.begin() + PcxFileHeaderBytes,
                                file.end() - 1 - PcxPaletteBytes);
}

// ---- Encoder --------------------------------------------------------------------------------

TEST(PcxEncoder, WritesTheHeader) {
    struct Case {
        int width;
        int height;
        int bytesPerLine;
    };
    // The 5x3 case has an odd width, so each line is padded to an even 6 bytes per line.
    for (const Case& c : {Case{320, 200, 320}, Case{5, 3, 6}}) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        const std::vector<uint8_t> pixels(c.width * c.height, 0);
        const std::vector<uint8_t> file =
            EncodePcx(pixels.data(), PatternedPalette().data(), c.width, c.height);
        ASSERT_GE(file.size(), 128u);

        std::vector<uint8_t> expected(128, 0);
        expected[0] = 0x0A;
        expected[1] = 5;
        expected[2] = 1;
        expected[3] = 8;
        // Width and height are stored as their largest coordinates, little-endian: a width of 320
        // is stored as 319, the bytes 3Fh and 01h.
        expected[8] = static_cast<uint8_t>(c.width - 1);
        expected[9] = static_cast<uint8_t>((c.width - 1) >> 8);
        expected[10] = static_cast<uint8_t>(c.height - 1);
        expected[11] = static_cast<uint8_t>((c.height - 1) >> 8);
        // The two resolution fields hold 320 and 200 whatever the picture's size, and every byte
        // not set here must stay zero.
        expected[12] = 320 & 0xFF;
        expected[13] = 320 >> 8;
        expected[14] = 200;
        expected[65] = 1;
        expected[66] = static_cast<uint8_t>(c.bytesPerLine);
        expected[67] = static_cast<uint8_t>(c.bytesPerLine >> 8);
        expected[68] = 1;
        EXPECT_EQ(std::vector<uint8_t>(file.begin(), file.begin() + 128), expected);
    }
}

TEST(PcxEncoder, CodesRunsWithinScanLines) {
    struct Case {
        const char* name;
        int width;
        int height;
        std::vector<uint8_t> pixels;
        std::vector<uint8_t> data;
    };
    // A run is C0h plus a count of 1 to 63, followed by the value. Runs never cross a line end,
    // single values below C0h stand alone, and 130 equal bytes become runs of 63, 63 and 4.
    const std::vector<Case> cases = {
        {"a run is split at the end of each line",
         4,
         2,
         std::vector<uint8_t>(8, 7),
         {0xC4, 7, 0xC4, 7}},
        {"a run over 63 is split into 63s and the rest",
         130,
         1,
         std::vector<uint8_t>(130, 9),
         {0xFF, 9, 0xFF, 9, 0xC4, 9}},
        {"one byte left after a full run is written plainly",
         64,
         1,
         std::vector<uint8_t>(64, 5),
         {0xFF, 5, 5}},
        {"one byte from C0h left after a full run gets a count",
         64,
         1,
         std::vector<uint8_t>(64, 0xD0),
         {0xFF, 0xD0, 0xC1, 0xD0}},
        {"single bytes from C0h get a count of one",
         6,
         1,
         {0xC0, 0x3F, 0xFF, 0xBF, 0xBF, 0xC5},
         {0xC1, 0xC0, 0x3F, 0xC1, 0xFF, 0xC2, 0xBF, 0xC1, 0xC5}},
        {"odd lines are padded with a zero",
         3,
         2,
         {1, 1, 2, 3, 4, 4},
         {0xC2, 1, 2, 0, 3, 0xC2, 4, 0}},
        {"padding joins a run of zeros", 3, 1, {8, 0, 0}, {8, 0xC3, 0}},
    };
    const std::vector<uint8_t> palette = PatternedPalette();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<uint8_t> file =
            EncodePcx(c.pixels.data(), palette.data(), c.width, c.height);
        // The file holds the header, the picture data, one marker byte and the 768-byte palette,
        // and nothing else.
        ASSERT_EQ(file.size(), 128 + c.data.size() + 1 + 768);
        EXPECT_EQ(PictureData(file), c.data);
        // The byte just before the palette is the marker 0Ch.
        EXPECT_EQ(file[file.size() - 769], 0x0C);
        EXPECT_EQ(std::vector<uint8_t>(file.end() - 768, file.end()), palette);
    }
}

// ---- Decoder --------------------------------------------------------------------------------

// A 2x2 picture file with the given picture data, written by hand.
std::vector<uint8_t> HandMadeFile(const std::vector<uint8_t>& data) {
    // Only the fields DecodePcx is expected to check are set; a 2x2 picture with 2 bytes per line
    // needs no padding.
    std::vector<uint8_t> file(128, 0);
    file[0] = 0x0A;
    file[1] = 5;
    file[2] = 1;
    file[3] = 8;
    file[8] = 1;  // x max
    file[10] = 1; // y max
    file[65] = 1;
    file[66] = 2; // bytes per line
    file.insert(file.end(), data.begin(), data.end());
    file.push_back(0x0C);
    const std::vector<uint8_t> palette = PatternedPalette();
    file.insert(file.end(), palette.begin(), palette.end());
    return file;
}

// C3h 5 is a run of three that crosses from the first line into the second, which EncodePcx never
// writes but the decoder still accepts.
TEST(PcxDecoder, ReadsRunsAcrossLineEndsFromOtherWriters) {
    PcxImage image;
    ASSERT_TRUE(DecodePcx(HandMadeFile({0xC3, 5, 6}), image));
    EXPECT_EQ(image.width, 2);
    EXPECT_EQ(image.height, 2);
    EXPECT_EQ(image.pixels, (std::vector<uint8_t>{5, 5, 5, 6}));
    EXPECT_EQ(std::vector<uint8_t>(image.palette, image.palette + 768), PatternedPalette());
}

// The first three cases break the picture data itself: too many pixels, too few, or a count byte
// at the very end.
TEST(PcxDecoder, RejectsBrokenFiles) {
    struct Case {
        const char* name;
        std::vector<uint8_t> file;
    };
    std::vector<Case> cases = {
        {"run past the last pixel", HandMadeFile({0xC5, 5})},
        {"too few pixels", HandMadeFile({0xC3, 5})},
        {"run count without its value", HandMadeFile({1, 2, 3, 0xC1})},
        {"no palette marker", HandMadeFile({0xC4, 5})},
        {"not a PCX file", HandMadeFile({0xC4, 5})},
        {"4 bits per pixel", HandMadeFile({0xC4, 5})},
        {"more than one plane", HandMadeFile({0xC4, 5})},
    };
    // The picture data is two bytes, so offset 128 + 2 is the palette marker; the last four cases
    // each spoil one byte of an otherwise valid file.
    cases[3].file[128 + 2] = 0x0B;
    cases[4].file[0] = 0x0B;
    cases[5].file[3] = 4;
    cases[6].file[65] = 3;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PcxImage image;
        EXPECT_FALSE(DecodePcx(c.file, image));
    }
}

TEST(PcxDecoder, RejectsTruncatedFiles) {
    uint8_t palette[768];
    const std::vector<uint8_t> pixels = DrawDefaultMenu(palette);
    const std::vector<uint8_t> file = EncodePcx(pixels.data(), palette);
    // The cuts are: empty, one byte short of the header, header plus marker and palette with no
    // picture data, half the file, picture data without its marker, marker without its palette,
    // and a palette one byte short.
    for (const std::size_t length :
         {std::size_t{0}, std::size_t{127}, std::size_t{128 + 769}, file.size() / 2,
          file.size() - 769, file.size() - 768, file.size() - 1}) {
        SCOPED_TRACE(length);
        PcxImage image;
        EXPECT_FALSE(DecodePcx(std::vector<uint8_t>(file.begin(), file.begin() + length), image));
    }
}

// ---- The default menu picture ---------------------------------------------------------------

class DefaultPicture : public ::testing::Test {
  protected:
    // An ASSERT failing here stops the test before its body runs, so each body can rely on decoded
    // holding the picture.
    void SetUp() override {
        pixels = DrawDefaultMenu(palette);
        file = EncodePcx(pixels.data(), palette);
        ASSERT_TRUE(DecodePcx(file, decoded));
    }

    uint8_t palette[768];
    std::vector<uint8_t> pixels;
    std::vector<uint8_t> file;
    PcxImage decoded;
};

TEST_F(DefaultPicture, SurvivesTheRoundTripUnchanged) {
    EXPECT_EQ(decoded.width, 320);
    EXPECT_EQ(decoded.height, 200);
    EXPECT_EQ(decoded.pixels, pixels);
    EXPECT_EQ(0, std::memcmp(decoded.palette, palette, 768));

    // Drawing again must give the same pixels and palette, so the picture depends on nothing that
    // changes between calls.
    uint8_t again[768];
    EXPECT_EQ(DrawDefaultMenu(again), pixels);
    EXPECT_EQ(0, std::memcmp(again, palette, 768));
}

// Checked on the decoded file, which is what the menu shows.
TEST_F(DefaultPicture, DrawsEachItemOnlyInItsOwnColourBand) {
    // Item j's panel may only use colours 32j to 32j+31, and no colour from 32 to 159 may appear
    // outside all panels.
    int outsideBadPixels = 0;
    int insideBadPixels[MenuItemCount + 1] = {};
    int markerPixels[MenuItemCount + 1] = {};
    for (int y = 0; y < 200; ++y) {
        for (int x = 0; x < 320; ++x) {
            const int colour = decoded.pixels[y * 320 + x];
            int item = 0;
            // Each pixel is matched against every panel, which also catches two panels that share
            // a pixel.
            for (int j = 1; j <= MenuItemCount; ++j) {
                if (ItemPanel(j).Contains(x, y)) {
                    EXPECT_EQ(item, 0) << "panels overlap at " << x << "," << y;
                    item = j;
                }
            }
            if (item == 0) {
                outsideBadPixels += colour >= 32 && colour < 160;
            } else {
                // Integer division maps colours 64 to 95 to 2, so in item 2's panel any colour
                // outside that range counts as bad.
                insideBadPixels[item] += colour / 32 != item;
                markerPixels[item] += colour == ItemMarkerColour(item);
            }
        }
    }
    EXPECT_EQ(outsideBadPixels, 0);
    for (int item = 1; item <= MenuItemCount; ++item) {
        SCOPED_TRACE(item);
        const PixelRect panel = ItemPanel(item);
        EXPECT_GE(panel.left, 0);
        EXPECT_GE(panel.top, 0);
        EXPECT_LE(panel.left + panel.width, 320);
        EXPECT_LE(panel.top + panel.height, 200);
        EXPECT_EQ(insideBadPixels[item], 0);
        // The marker colour must be drawn at least once in its panel, and its palette entry must
        // be all zero.
        EXPECT_GT(markerPixels[item], 0);
        const uint8_t* marker = decoded.palette + 3 * ItemMarkerColour(item);
        EXPECT_EQ(marker[0] | marker[1] | marker[2], 0) << "marker colour must be black";
    }
}

TEST(DefaultPictureTexts, TitleAndHintAreCentred) {
    // The ink of the title's letters and of the hint, left and right of it the same width of
    // screen, or the right one pixel wider for an odd width. The diamonds beside the title,
    // in its colours, are 11 pixels wide.
    const struct {
        const char* title;
        const char* hint;
    } cases[] = {
        {"START MENU", "ARROWS OR 1-4 TO CHOOSE   ENTER TO START   ESC TO QUIT"},
        {"GAMES", "ESC TO QUIT"},
        {"SIXTEEN LETTERS HERE", "PRESS ENTER"}, // the title at twice the font's size
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        MenuDesign design = DefaultMenuDesign();
        design.title = c.title;
        design.hint = c.hint;
        uint8_t palette[768];
        const std::vector<uint8_t> pixels = DrawMenu(design, palette);
        // Returns, in ascending order, each x whose column holds at least one pixel with a colour
        // in the inclusive range from first to last.
        const auto columns = [&](int first, int last) {
            std::vector<int> xs;
            for (int x = 0; x < 320; ++x) {
                for (int y = 0; y < 200; ++y) {
                    const int colour = pixels[static_cast<size_t>(y * 320 + x)];
                    if (colour >= first && colour <= last) {
                        xs.push_back(x);
                        break;
                    }
                }
            }
            return xs;
        };
        // The title uses colours 208 to 223, and the hint uses 224 and 225.
        std::vector<int> title = columns(208, 223);
        // The two diamonds take 11 columns each, 22 in all, so at least one more column is needed
        // for the letters.
        ASSERT_GT(title.size(), 22u);
        const int diamondLeft = title.front(), diamondRight = title.back();
        // Dropping every column within 10 of the outermost ones removes each diamond's 11 columns
        // and leaves only the letters.
        title.erase(
            std::remove_if(title.begin(), title.end(),
                           [&](int x) { return x <= diamondLeft + 10 || x >= diamondRight - 10; }),
            title.end());
        const std::vector<int> hint = columns(224, 225);
        for (const auto& text : {title, hint}) {
            ASSERT_FALSE(text.empty());
            // The left margin is the first inked column, and the right margin counts back from
            // column 319, so text ending at 309 leaves 10.
            const int left = text.front(), right = 319 - text.back();
            EXPECT_TRUE(right == left || right == left + 1) << left << " and " << right;
        }
    }
}

} // namespace
