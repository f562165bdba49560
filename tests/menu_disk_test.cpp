// menu-disk: the menu file's errors, the picture's labels and background, the disk's files
// and how they are written.
#include "tests/fixtures.h"

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>

#include "tools/font.h"
#include "tools/menu_disk/disk.h"
#include "tools/menu_disk/menu_file.h"
#include "tools/menu_disk/picture.h"
#include "tools/menu_picture/check.h"
#include "tools/menu_picture/preview.h"
#include "tools/pcx.h"

namespace {

const std::string Items = "[1]\nlabel = One\nrun = one\n"
                          "[2]\nlabel = Two\nrun = two\n"
                          "[3]\nlabel = Three\nrun = three\n"
                          "[4]\nlabel = Four\n";

// Puts the three channels into a vector so that EXPECT_EQ can compare a whole colour and print all
// three values when they differ.
std::vector<int> Rgb(const MenuColour& colour) {
    return {colour.r, colour.g, colour.b};
}

TEST(MenuFile, ReadsTheExampleAndAFullFile) {
    MenuFile menu;
    MenuFileError error;
    ASSERT_TRUE(ParseMenuFile(ExampleMenuFile, "", menu, error))
        << error.line << ": " << error.message;
    EXPECT_TRUE(menu.items[2].toPrompt);
    EXPECT_TRUE(menu.items[3].run.empty());

    // Mixes CRLF and LF line ends. It places comment lines after blanks, after a tab and after
    // ';'. It writes one key as "Label", uses both spellings of the colour key, a named colour, a
    // hex colour with mixed case, and two run lines in one item. It starts with a byte order mark.
    const std::string text = "\xEF\xBB\xBFtitle = Caf\xC3\xA9 \xC3\x9C"
                             "ber\r\n"
                             "  # a comment\r\n"
                             "\t# a comment after a tab\r\n"
                             "; a comment too\r\n"
                             "background = pics/sky.png\r\n"
                             "background-focus = 30%, 100%\r\n"
                             "[1]\r\nlabel = Space Flight\r\ndir = D:\\GAMES\\FLIGHT\r\n"
                             "run = flight.exe /fast\r\ncolour = 100, 20,255\r\n"
                             "[2]\nLabel = Word#1\nrun = echo Press #1 then # to go\n"
                             "run = echo 100%% done %1 %PATH%\ncolor = TEAL\nafter = prompt\n"
                             "[3]\nlabel = C\nrun = nc\ncolour = #Ff8800\n"
                             "[4]\nlabel = D\nrun = echo 100% done\n";
    // The second argument is the folder the menu file is in. Here the relative "pics/sky.png"
    // becomes "/home/me/pics/sky.png".
    ASSERT_TRUE(ParseMenuFile(text, "/home/me", menu, error))
        << error.line << ": " << error.message;
    // The title's UTF-8 comes back as the single-byte codes in the expected string, and the byte
    // order mark is gone.
    EXPECT_EQ(menu.title, "Caf\x82 \x9A"
                          "ber");
    EXPECT_EQ(menu.background, "/home/me/pics/sky.png");
    EXPECT_EQ(menu.backgroundLine, 5);
    // "30%, 100%" shows that a blank after the comma is allowed.
    EXPECT_EQ(menu.backgroundFocusX, 30);
    EXPECT_EQ(menu.backgroundFocusY, 100);
    EXPECT_EQ(menu.items[0].dir, "D:\\GAMES\\FLIGHT");
    EXPECT_EQ(menu.items[0].run, std::vector<std::string>{"flight.exe /fast"});
    EXPECT_EQ(Rgb(menu.items[0].colour), (std::vector<int>{100, 20, 255}));
    EXPECT_EQ(menu.items[1].label, "Word#1"); // a value keeps every character
    // Lines of items 1 to 3 are kept exactly as written: '#' does not start a comment here, and
    // "%%" and "%1" stay as they are.
    EXPECT_EQ(menu.items[1].run, (std::vector<std::string>{"echo Press #1 then # to go",
                                                           "echo 100%% done %1 %PATH%"}));
    EXPECT_EQ(Rgb(menu.items[1].colour), (std::vector<int>{30, 190, 170}));
    // The hex digits are read without regard to case: ff gives 255, 88 gives 136 and 00 gives 0.
    EXPECT_EQ(Rgb(menu.items[2].colour), (std::vector<int>{255, 136, 0}));
    EXPECT_TRUE(menu.items[1].toPrompt);
    EXPECT_FALSE(menu.items[0].toPrompt);
    EXPECT_TRUE(menu.items[1].dir.empty());
    // Item 4's lines go to the command interpreter, not into a batch file: '%' stays.
    EXPECT_EQ(menu.items[3].run, std::vector<std::string>{"echo 100% done"});
}

// Each name sets one axis to 0 or 100 and the other to 50. Names are matched without regard to
// case ("Bottom"). The percentage form needs no blank after the comma.
TEST(MenuFile, BackgroundFocusNames) {
    const struct {
        const char* value;
        int x, y;
    } cases[] = {{"top", 50, 0},     {"Bottom", 50, 100}, {"left", 0, 50},
                 {"right", 100, 50}, {"centre", 50, 50},  {"0%,100%", 0, 100}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        MenuFile menu;
        MenuFileError error;
        ASSERT_TRUE(ParseMenuFile(std::string("background-focus = ") + c.value + "\n" + Items, "",
                                  menu, error))
            << error.message;
        EXPECT_EQ(menu.backgroundFocusX, c.x);
        EXPECT_EQ(menu.backgroundFocusY, c.y);
    }
}

TEST(MenuFile, RefusesBadInputNamingTheLine) {
    const std::string long122(122, 'x');
    const struct {
        const char* name;
        std::string text;
        int line;
        const char* message;
    } cases[] = {
        {"unknown key", "[1]\nlable = x\n" + Items, 2, "unknown key 'lable' in item [1]"},
        {"unknown key before the items", "titel = x\n" + Items, 1, "unknown key 'titel'"},
        {"unknown section", Items + "[5]\n", 12, "unknown section [5]"},
        {"section that is not a number", "[games]\n", 1, "unknown section [games]"},
        {"missing item, named on the last line",
         "[1]\nlabel = a\nrun = a\n[2]\nlabel = b\nrun = b\n[4]\nlabel = d\n", 8,
         "item [3] is missing"},
        {"empty file", "", 1, "item [1] is missing"},
        {"item without run lines",
         "[1]\nlabel = a\nrun = a\n[2]\nlabel = b\n[3]\nlabel = c\n"
         "run = c\n[4]\nlabel = d\n",
         4, "item [2] has no run lines"},
        {"item without a label",
         "[1]\nrun = a\n[2]\nlabel = b\nrun = b\n[3]\nlabel = c\n"
         "run = c\n[4]\nlabel = d\n",
         1, "item [1] has no label"},
        {"item given twice", Items + "[2]\n", 12, "item 2 is given twice (first on line 4)"},
        {"key given twice", "title = a\ntitle = b\n" + Items, 2, "title is given twice"},
        {"colour and color in one item", "[1]\ncolour = red\ncolor = blue\n", 3,
         "color is given twice (first on line 2)"},
        {"a character the font cannot draw", "[1]\nlabel = 5 \xE2\x82\xAC\n", 2,
         "the font cannot draw U+20AC"},
        {"text that is not UTF-8", "title = caf\xE9\n", 1, "byte 0xE9 (not UTF-8)"},
        {"UTF-16 with a byte order mark", std::string("\xFF\xFEt\0i\0", 6), 1, "save it as UTF-8"},
        {"UTF-16 without one", "# menu\n" + std::string("t\0i\0t\0", 6), 2, "save it as UTF-8"},
        {"label too long", "[1]\nlabel = ABCDEFGHIJKLMNOP\n", 2, "a panel holds 188"},
        {"title too long", "title = " + std::string(40, 'M') + "\n", 1, "title bar holds 272"},
        {"a comment after a value is part of it", "title = MENU   # " + std::string(20, 'M'), 1,
         "title bar holds 272"},
        {"hint too long", "hint = " + std::string(60, 'M') + "\n", 1, "the screen holds 304"},
        {"program line too long", "[1]\nrun = " + long122 + "x\n", 2,
         "run line is 123 bytes; DOS takes 122 here (a command line of 127 bytes, with 'call '"},
        {"DOS command too long", "[1]\nrun = echo " + long122 + "x\n", 2,
         "run line is 128 bytes; DOS takes 127 here (a command line of 127 bytes)"},
        {"conditional program too long", "[1]\nrun = if exist a " + long122 + "\n", 2,
         "run line is 133 bytes; DOS takes 122 here"},
        {"item 4 line too long", "[4]\nrun = " + long122 + "x\n", 2,
         "run line is 123 bytes; DOS takes 122 here (a command tail of 126 bytes"},
        {"a lone percent sign", "[2]\nrun = echo 100% done\n", 2,
         "DOS drops the % at byte 9 of this line from a batch file: write %% for a percent sign"},
        {"a percent sign at the end", "[1]\nrun = echo 100%\n", 2, "% at byte 9"},
        {"an unclosed variable", "[1]\nrun = echo %PATH\n", 2, "% at byte 6"},
        {"after in item 4", "[4]\nafter = prompt\n", 2, "item 4 always comes back"},
        {"after with another word", "[1]\nafter = later\n", 2, "after is 'menu' or 'prompt'"},
        {"bad colour", "[1]\ncolour = 1,2\n", 2, "neither R,G,B"},
        {"colour out of range", "[1]\ncolour = 1,2,256\n", 2, "neither R,G,B"},
        {"colour with four digits", "[1]\ncolour = 1,2,0255\n", 2, "neither R,G,B"},
        {"short #RRGGBB", "[1]\ncolour = #ff880\n", 2, "#RRGGBB"},
        {"#RRGGBB not hex", "[1]\ncolour = #ff88zz\n", 2, "#RRGGBB"},
        {"background-focus word", "background-focus = middle\n", 1, "not 'middle'"},
        {"background-focus over 100", "background-focus = 50%,101%\n", 1, "0 to 100 each"},
        {"background-focus without %", "background-focus = 50,50\n", 1, "X%,Y%"},
        {"dir with a blank", "[1]\ndir = C:\\MY GAMES\n", 2, "a DOS folder name has no ' '"},
        {"dir not in ASCII", "[1]\ndir = C:\\SP\xC3\x8BLE\n", 2, "in ASCII"},
        {"dir with a bad drive", "[1]\ndir = 1:\\GAMES\n", 2, "'1:' is not a drive"},
        {"dir too long", "[1]\ndir = C:\\" + std::string(66, 'A') + "\n", 2, "DOS takes 67"},
        {"dir twice", "[1]\ndir = A\ndir = B\n", 3, "dir is given twice"},
        {"line without a key", "[1]\nlabel\n", 2, "expected KEY = VALUE"},
        {"key without a value", "[1]\nlabel =\n", 2, "label has no value"},
        {"control character",
         "[1]\nlabel = a\x1b"
         "b\n",
         2, "control character (byte 27)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MenuFile menu;
        MenuFileError error;
        const bool parsed = ParseMenuFile(c.text, "", menu, error);
        // An ASSERT ends the whole test at the first text that parses, so later cases are not run
        // after such a failure.
        ASSERT_FALSE(parsed);
        EXPECT_EQ(error.line, c.line) << error.message;
        EXPECT_NE(error.message.find(c.message), std::string::npos) << error.message;
    }
}

// Each case sits exactly at its limit and must be accepted. "echo " plus 122 is 127 bytes. A bare
// program of 122 bytes reaches 127 once "call " is added. "if exist a " (11 bytes) plus 111 x's is
// 122 bytes. "C:\" plus 64 letters is a 67-byte folder.
TEST(MenuFile, TakesLinesThatExactlyFillTheirRoom) {
    const std::string x122(122, 'x');
    const struct {
        const char* name;
        std::string item; // the item's lines, in place of item 1 or 4
        bool fourth;
    } cases[] = {
        {"a DOS command of 127 bytes", "run = echo " + x122, false},
        {"a program of 122 bytes, 127 with CALL", "run = " + x122, false},
        {"a program after IF, 127 bytes with CALL", "run = if exist a " + x122.substr(11), false},
        {"item 4's line of 122 bytes", "run = " + x122, true},
        {"a folder of 67 bytes", "dir = C:\\" + std::string(64, 'A') + "\nrun = a", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Item 4's lines go after Items, which ends inside item 4. Any other case replaces item
        // 1's run line and keeps Items from "[2]" on.
        const std::string text =
            c.fourth ? Items + c.item + "\n"
                     : "[1]\nlabel = One\n" + c.item + "\n" + Items.substr(Items.find("[2]"));
        MenuFile menu;
        MenuFileError error;
        EXPECT_TRUE(ParseMenuFile(text, "", menu, error)) << error.line << ": " << error.message;
    }
}

TEST(MenuFile, StartsProgramsWithCallAndLeavesDosCommandsAlone) {
    // Built-in commands, drive changes, labels, a lone '@' and an IF with no command after its
    // condition must come back unchanged.
    for (const char* line :
         {"cd \\games", "CD\\games", "d:", "echo.", "set X=1", "pause", "@echo off", ":again",
          "if exist wp.bat echo yes", "if exist wp.bat", "@", "if not errorlevel 1 goto end"}) {
        EXPECT_EQ(BatchLine(line), line);
    }
    const struct {
        const char* run;
        const char* written;
    } calls[] = {
        {"wp", "call wp"},
        {"flight.exe /fast", "call flight.exe /fast"},
        {"c:\\nc\\nc", "call c:\\nc\\nc"},
        {"@wp", "@call wp"},
        {"@ wp", "@ call wp"},
        {"if exist wp.bat wp", "if exist wp.bat call wp"},
        {"IF NOT EXIST x.txt setup", "IF NOT EXIST x.txt call setup"},
        {"if errorlevel 2 wp", "if errorlevel 2 call wp"},
        {"if not errorlevel 2 wp /x", "if not errorlevel 2 call wp /x"},
        {"if %1==x wp", "if %1==x call wp"},
        {"if \"%1\"==\"\" wp", "if \"%1\"==\"\" call wp"},
        {"if %1 == x wp", "if %1 == x call wp"},
        {"if %1== x wp", "if %1== x call wp"},
        {"if %1 ==x wp", "if %1 ==x call wp"},
        {"@if exist a if not %1==b\twp", "@if exist a if not %1==b\tcall wp"},
    };
    for (const auto& c : calls) {
        EXPECT_EQ(BatchLine(c.run), c.written);
    }
}

// ---- picture --------------------------------------------------------------------------------

MenuFile ParsedMenu(const std::string& text) {
    MenuFile menu;
    MenuFileError error;
    // EXPECT rather than ASSERT, because a helper that returns a value cannot use ASSERT. A failed
    // parse is recorded and the menu is returned as it stands.
    EXPECT_TRUE(ParseMenuFile(text, "", menu, error)) << error.line << ": " << error.message;
    return menu;
}

// A dusk sky over hills with a sun, of any size.
RgbImage SunsetPicture(int width, int height) {
    // Three bytes per pixel, row by row, with no padding between rows.
    RgbImage image{width, height, std::vector<uint8_t>(static_cast<size_t>(width) * height * 3)};
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // u and v run from 0 to just under 1 across and down, so the scene is the same at any
            // size.
            const double u = static_cast<double>(x) / width, v = static_cast<double>(y) / height;
            const double hill = 0.72 + 0.08 * std::sin(u * 9) + 0.04 * std::sin(u * 23 + 1);
            // The vertical distance is scaled by height/width, so the sun stays a round disc
            // whatever the aspect ratio.
            const double sun = std::hypot(u - 0.7, (v - 0.55) * height / width);
            double r = 40 + 200 * v, g = 30 + 90 * v, b = 110 - 60 * v;
            if (sun < 0.07) {
                r = 255, g = 220, b = 120;
            }
            // The hills are tested after the sun, so they cover the part of the disc below the
            // hill line.
            if (v > hill) {
                r = 30 + 20 * (1 - v), g = 40 + 60 * (1 - v), b = 30;
            }
            uint8_t* p = image.rgb.data() + 3 * (static_cast<size_t>(y) * width + x);
            p[0] = static_cast<uint8_t>(r), p[1] = static_cast<uint8_t>(g),
            p[2] = static_cast<uint8_t>(b);
        }
    }
    return image;
}

// The parameter picks the picture behind the panels: false uses the default, true uses a 500x400
// sunset PNG given as background.
class LabelsInPanels : public testing::TestWithParam<bool> {};

TEST_P(LabelsInPanels, AreDrawnInTheirBandsAndPassTheCheck) {
    ScratchDir dir;
    std::string text = "title = Games & Tools\n[1]\nlabel = Space Flight\nrun = a\n"
                       "[2]\nlabel = Word Processor\ncolour = red\nrun = b\n"
                       "[3]\nlabel = Gr\xC3\xBC\xC3\x9F Gott\nrun = c\n"
                       "[4]\nlabel = MMMMMMM MMMMMMMM\n"; // 186 pixels: at the limit
    if (GetParam()) {
        std::string error;
        ASSERT_TRUE(WritePng(dir / "sky.png", SunsetPicture(500, 400), error)) << error;
        text = "background = " + (dir / "sky.png") + "\n" + text;
    }
    const MenuFile menu = ParsedMenu(text);
    DiskPicture picture;
    std::string error;
    ASSERT_TRUE(MakeDiskPicture(menu, nullptr, picture, error)) << error;
    // The picture must pass the check with the layout made for it and with a default-constructed
    // Layout.
    for (const Layout& layout : {picture.layout, Layout()}) {
        const CheckResult check = CheckMenuPicture(picture.file, layout);
        EXPECT_EQ(check.Count(Severity::Error), 0) << FormatCheckReport("made", check);
    }
    PcxImage decoded;
    ASSERT_TRUE(DecodePcx(picture.file, decoded));
    // A weighted sum of the palette entry's red, green and blue channels (0.3, 0.59, 0.11) gives
    // its brightness.
    const auto luma = [&](int colour) {
        const uint8_t* c = decoded.palette + 3 * colour;
        return 0.3 * c[0] + 0.59 * c[1] + 0.11 * c[2];
    };
    for (int item = 1; item <= MenuItemCount; ++item) {
        SCOPED_TRACE(item);
        const PixelRect panel = ItemPanel(item);
        // The label's glyph pixels, where the default picture puts them: inside the panel, in
        // the item's band and clearly lighter than the panel around them.
        int glyphPixels = 0;
        double glyphLuma = 0;
        // DrawText is used only to list the glyph pixels at the default label position: the
        // panel's left plus LabelIndent, centred vertically in the panel. The callback reads the
        // decoded picture and never draws. An ASSERT inside the lambda leaves only the lambda, so
        // the failure is recorded and the remaining glyphs are still visited.
        DrawText(panel.left + LabelIndent,
                 panel.top + (panel.height - LabelScale * GlyphHeight) / 2,
                 menu.items[item - 1].label, LabelScale, [&](int x, int y, int, bool) {
                     ASSERT_TRUE(panel.Contains(x, y)) << x << "," << y;
                     // Rows are 320 pixels wide, and each pixel is an index into the palette.
                     const int colour = decoded.pixels[y * 320 + x];
                     // Item n's pixels must use palette entries 32n to 32n+31. For item 2 that is
                     // 64 to 95.
                     ASSERT_EQ(colour / 32, item) << x << "," << y;
                     glyphLuma += luma(colour);
                     ++glyphPixels;
                 });
        double bodyLuma = 0;
        int bodyPixels = 0;
        // The panel body is sampled on one row, 15 pixels below the panel's top, from 30 pixels in
        // up to 2 pixels before the label starts.
        for (int x = panel.left + 30; x < panel.left + LabelIndent - 2; ++x) {
            bodyLuma += luma(decoded.pixels[(panel.top + 15) * 320 + x]);
            ++bodyPixels;
        }
        ASSERT_GT(glyphPixels, 100);
        // The glyphs' mean brightness must exceed the body's by more than 60.
        EXPECT_GT(glyphLuma / glyphPixels, bodyLuma / bodyPixels + 60);
    }
}

// testing::Bool() runs the test once with false and once with true.
INSTANTIATE_TEST_SUITE_P(DefaultThemeAndBackground, LabelsInPanels, testing::Bool());

// A 1024x768 background goes all the way through the pipeline. It is made into the disk picture,
// written as the screen file and rendered as the menu shows it.
TEST(DiskPicture, BackgroundKeepsItsLook) {
    ScratchDir dir;
    std::string error;
    const RgbImage sky = SunsetPicture(1024, 768);
    ASSERT_TRUE(WritePng(dir / "sky.png", sky, error)) << error;
    const MenuFile menu = ParsedMenu("background = " + (dir / "sky.png") + "\n" + Items);
    DiskPicture picture;
    ASSERT_TRUE(MakeDiskPicture(menu, nullptr, picture, error)) << error;
    WriteFile(dir / "screen_1.zv0", picture.file);
    MenuScreens screens;
    ASSERT_TRUE(RenderMenuScreens(dir / "screen_1.zv0", 1, screens, error)) << error;

    // As the menu shows it against what was quantised, markers left out (they are black on
    // purpose); and outside the panels, title and hint, against the background scaled.
    std::vector<uint8_t> markers(MenuPixelCount, 0);
    std::vector<uint8_t> drawnOver(MenuPixelCount, 0);
    // The same centre focus (50, 50) used for the background-focus name "centre", so the
    // comparison uses the same crop.
    const RgbImage scaled = CoverMenuScreen(sky, 50, 50);
    for (int i = 0; i < MenuPixelCount; ++i) {
        for (int item = 0; item < MenuItemCount; ++item) {
            markers[i] = markers[i] || picture.layout.markers[item].Has(i);
            drawnOver[i] = drawnOver[i] || picture.layout.items[item].Has(i);
        }
        // Any pixel where the artwork differs from the scaled background is treated as drawn over,
        // so title, hint and anything else drawn are left out of the background comparison.
        drawnOver[i] =
            drawnOver[i] || std::memcmp(&scaled.rgb[3 * i], &picture.artwork.rgb[3 * i], 3) != 0;
    }
    const ColourError quantised = CompareImages(picture.artwork, screens.full, &markers);
    const ColourError background = CompareImages(scaled, screens.full, &drawnOver);
    std::printf("colour error as the menu shows it: %.2f mean, %.2f max against the artwork; "
                "%.2f mean, %.2f max against the background where nothing is drawn\n",
                quantised.mean, quantised.max, background.mean, background.max);
    // The picture must stay within a mean error of 6 and a maximum of 60 against the artwork.
    // Against the background only the mean is bounded.
    EXPECT_LT(quantised.mean, 6.0);
    EXPECT_LT(quantised.max, 60.0);
    EXPECT_LT(background.mean, 6.0);
}

TEST(DiskPicture, ScalesAndCropsTheBackgroundToTheScreen) {
    // 960x300, left two thirds red: scaled by 2/3 to 640x200, 160 pixels cropped each side.
    RgbImage wide{960, 300, std::vector<uint8_t>(960 * 300 * 3, 0)};
    for (int i = 0; i < 960 * 300; ++i) {
        // i % 960 is the column. Columns below 480 get red (channel 0), the rest get blue (channel
        // 2).
        wide.rgb[3 * i + (i % 960 < 480 ? 0 : 2)] = 255;
    }
    // The colour edge at column 480 lands at 320 after scaling and at 160 after the crop. Columns
    // 158 and 161 stay a pixel or two clear of any blending at the edge.
    const RgbImage out = CoverMenuScreen(wide, 50, 50);
    ASSERT_EQ(out.width, 320);
    ASSERT_EQ(out.height, 200);
    EXPECT_EQ(out.At(158, 100)[0], 255);
    EXPECT_EQ(out.At(161, 100)[2], 255);
    EXPECT_EQ(out.At(161, 100)[0], 0);
}

// The menu file only names the background, so parsing succeeds. The failure comes from
// MakeDiskPicture, and its message must name the path.
TEST(DiskPicture, ABackgroundThatCannotBeReadIsReported) {
    const MenuFile menu = ParsedMenu("background = /nonexistent/sky.png\n" + Items);
    DiskPicture picture;
    std::string error;
    EXPECT_FALSE(MakeDiskPicture(menu, nullptr, picture, error));
    EXPECT_NE(error.find("/nonexistent/sky.png"), std::string::npos) << error;
}

// ---- the disk -------------------------------------------------------------------------------

TEST(Disk, OrderRunnerHoldsItem4sFolderAndLines) {
    // The folder and lines are stored at the end of a copy of the program. The test checks that
    // the end matches and that the first 100 bytes are unchanged.
    const DosPrograms programs = BuiltDosPrograms();
    std::vector<uint8_t> program;
    std::string error;
    ASSERT_TRUE(
        OrderRunnerWithLines(programs.orderRunner, "D:\\G", {"cd \\x", "game"}, program, error))
        << error;
    // Each string is preceded by a length byte: 4 for "D:\G", 9 for " /C cd \x" and 8 for " /C
    // game". A zero byte ends the list. The literal is split after "\x04" so that the escape does
    // not swallow the hex letter 'D'. The zero is added with std::string(1, '\0') because a NUL
    // inside the literal would end it.
    const std::string expected = "\x04"
                                 "D:\\G\x09 /C cd \\x\x08 /C game" +
                                 std::string(1, '\0');
    const std::string stored(program.end() - static_cast<long>(expected.size()), program.end());
    EXPECT_EQ(stored, expected);
    EXPECT_EQ(
        std::vector<uint8_t>(program.begin(), program.begin() + 100),
        std::vector<uint8_t>(programs.orderRunner.begin(), programs.orderRunner.begin() + 100));

    // Lines that fill its room exactly fit; one byte more does not.
    EXPECT_FALSE(
        OrderRunnerWithLines(programs.orderRunner, "", {std::string(9000, 'x')}, program, error));
    const size_t at = error.find("the order runner holds ");
    ASSERT_NE(at, std::string::npos) << error;
    // 23 is the length of "the order runner holds ", so the parse starts at the number.
    const size_t room = std::stoul(error.substr(at + 23));
    std::vector<std::string> lines;
    size_t left = room - 2; // the folder's length byte and the end
    // Each line costs its text plus 5: a length byte and " /C ". Lines are cut so that none needs
    // more than 127. For example, with 250 left, takes of 100 and 75 leave a last line of 75,
    // which has 70 characters.
    while (left > 127) {    // a line takes its length byte, " /C " and at most 122 bytes
        const size_t take = left >= 200 ? 100 : left / 2;
        lines.push_back(std::string(take - 5, 'x'));
        left -= take;
    }
    lines.push_back(std::string(left - 5, 'x'));
    EXPECT_TRUE(OrderRunnerWithLines(programs.orderRunner, "", lines, program, error)) << error;
    // One character more than the room must be refused.
    lines.back() += "x";
    EXPECT_FALSE(OrderRunnerWithLines(programs.orderRunner, "", lines, program, error));
}

TEST(Disk, ItemBatchFilesCallProgramsAndFindTheWayBack) {
    const MenuFile menu = ParsedMenu("[1]\nlabel = A > B\nrun = cd \\games\nrun = game /x\n"
                                     "[2]\nlabel = b\nrun = b\ndir = D:\\GAMES\n[3]\nlabel = c\n"
                                     "run = d:\nafter = prompt\n[4]\nlabel = d\n");
    const DosPrograms programs = BuiltDosPrograms();
    std::vector<DiskFile> files;
    std::string error;
    // The picture bytes {1, 2, 3} stand for the screen file and are written into it unchanged.
    ASSERT_TRUE(DiskFiles(menu, {1, 2, 3}, programs, files, error)) << error;
    std::map<std::string, Bytes> byName;
    for (const DiskFile& file : files) {
        byName[file.name] = file.bytes;
    }
    const auto text = [&](const std::string& name) {
        return std::string(byName[name].begin(), byName[name].end());
    };
    // Ten files in all. Only some of them are checked by name below.
    EXPECT_EQ(byName.size(), 10u);
    EXPECT_EQ(byName["MENU.COM"], programs.menu);
    EXPECT_EQ(byName["SCREEN_1.ZV0"], (Bytes{1, 2, 3}));
    // Item 4 has no run lines here, so ORDER.EXE is the demo program unchanged.
    EXPECT_EQ(byName["ORDER.EXE"], programs.orderDemo); // item 4 without run lines
    EXPECT_EQ(byName["TAMROKH.COM"], programs.home);
    // BatchLine leaves "cd" alone and calls "game". Then the batch file returns to the drive and
    // folder held in ZVDRIVE and ZVHOME and chains to zvfile00, passing on %1 to %3.
    EXPECT_EQ(text("ZVFILE01.BAT"),
              "@echo off\r\nrem Item 1\r\ncd \\games\r\ncall game /x\r\n"
              "rem Back to the menu's drive and folder, wherever the lines went.\r\n"
              "%ZVDRIVE%\r\ncd %ZVHOME%\r\nzvfile00 %1 %2 %3\r\n");
    // With a dir, TAMROKH gets the folder first. An errorlevel of 1 or more jumps past the run
    // line to the zvback label.
    EXPECT_NE(text("ZVFILE02.BAT")
                  .find("rem Item 2\r\nTAMROKH D:\\GAMES\r\nif errorlevel 1 goto "
                        "zvback\r\ncall b\r\n:zvback\r\nrem Back"),
              std::string::npos);
    // "after = prompt" keeps the drive change and the way back, but item 3 does not chain to
    // zvfile00. It ends with a message instead.
    EXPECT_NE(text("ZVFILE03.BAT").find("d:\r\nrem Back"), std::string::npos);
    EXPECT_NE(text("ZVFILE03.BAT").find("cd %ZVHOME%\r\necho Type TAMROK"), std::string::npos);
    EXPECT_EQ(text("ZVFILE03.BAT").find("zvfile00"), std::string::npos);
    // README lists each batch file with its item's label, with the '>' as written.
    EXPECT_NE(text("README.TXT").find("ZVFILE01.BAT   item 1: A > B"), std::string::npos);
}

// The names directly in dir, sorted, so the lists compare equal whatever order the file system
// gives.
std::vector<std::string> Listing(const std::string& dir) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

// Every file under dir with its bytes, folders as "NAME/".
std::map<std::string, std::string> Tree(const std::string& dir) {
    // Keys are paths relative to dir, so trees taken from two folders can be compared.
    std::map<std::string, std::string> tree;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dir)) {
        const std::string name = std::filesystem::relative(entry.path(), dir).string();
        tree[entry.is_directory() ? name + "/" : name] =
            entry.is_directory() ? "" : ReadText(entry.path().string());
    }
    return tree;
}

// A folder a user keeps the menu in: the menu file, a photo, programs, AUTOEXEC.BAT and the
// files the menu writes when it runs.
void UsersFolder(const std::string& dir) {
    // FLIGHT.EXE is nested two folders down, so that a subfolder of the user's is in the tree too.
    std::filesystem::create_directories(dir + "/GAMES/FLIGHT");
    WriteFile(dir + "/GAMES/FLIGHT/FLIGHT.EXE", "MZ flight");
    WriteFile(dir + "/AUTOEXEC.BAT", "@echo off\r\ncall tamrok\r\n");
    WriteFile(dir + "/menu.txt", "title = x\n");
    WriteFile(dir + "/photo.jpg", std::string("\xFF\xD8\xFF", 3));
    WriteFile(dir + "/ZVFILE05.BAT", "zvfile02 %1 %2 %3\r\n");
    WriteFile(dir + "/ZVHOME.BAT", "set ZVHOME=C:\\\r\n");
}

// The first write adds the three files and the MENUDISK.TXT record, which makes the four extra
// entries. Every file of the user's must keep its bytes.
TEST(Disk, RebuildsInPlaceKeepingEveryOtherFile) {
    ScratchDir dir;
    const std::string out = dir / "out";
    UsersFolder(out);
    const auto users = Tree(out);
    std::string error;
    ASSERT_TRUE(
        WriteDisk({{"A.TXT", {'a'}}, {"B.BAT", {'b'}}, {"C.BAT", {'c'}}}, out, "", false, error))
        << error;
    auto tree = Tree(out);
    EXPECT_EQ(tree["A.TXT"], "a");
    // In the record the name is followed by a blank.
    EXPECT_NE(tree["MENUDISK.TXT"].find("B.BAT "), std::string::npos);
    for (const auto& file : users) {
        EXPECT_EQ(tree[file.first], file.second) << file.first;
    }
    EXPECT_EQ(tree.size(), users.size() + 4);

    // Rebuilt without --force: its files updated, C.BAT (no longer on the disk, unchanged)
    // removed, the user's files as they were.
    ASSERT_TRUE(WriteDisk({{"A.TXT", {'A'}}, {"B.BAT", {'b'}}}, out + "/", "", false, error))
        << error;
    tree = Tree(out);
    EXPECT_EQ(tree["A.TXT"], "A");
    EXPECT_EQ(tree.count("C.BAT"), 0u);
    for (const auto& file : users) {
        EXPECT_EQ(tree[file.first], file.second) << file.first;
    }
    EXPECT_EQ(tree.size(), users.size() + 3);
}

TEST(Disk, RefusesFilesItDidNotWriteAndForceReplacesJustThose) {
    const struct {
        const char* name;
        // Each case edits a folder that has just been written with A.TXT, B.BAT and C.BAT.
        std::function<void(const std::string&)> change; // to a folder written with A, B, C
        const char* named;                              // in the refusal
    } cases[] = {
        {"a file changed since", [](const std::string& out) { WriteFile(out + "/B.BAT", "x"); },
         "did not write, or that changed since: B.BAT. Move it away"},
        {"a user's file of the name, no record",
         [](const std::string& out) {
             // Without a record, B.BAT and C.BAT cannot be told apart from the user's own files.
             // A.TXT is gone, so it is not named.
             std::filesystem::remove(out + "/MENUDISK.TXT");
             std::filesystem::remove(out + "/A.TXT");
         },
         "since: B.BAT, C.BAT. Move them away, or give --force to replace them"},
        {"a user's MENUDISK.TXT",
         [](const std::string& out) { WriteFile(out + "/MENUDISK.TXT", "my own notes\r\n"); },
         "since: A.TXT, B.BAT, C.BAT, MENUDISK.TXT"},
        {"a user's file in another case",
         [](const std::string& out) {
             // On a case-sensitive file system c.bat is a separate file. It is still refused under
             // the name C.BAT.
             std::filesystem::remove(out + "/C.BAT");
             WriteFile(out + "/c.bat", "mine");
         },
         "since: c.bat"},
    };
    const std::vector<DiskFile> files = {{"A.TXT", {'a'}}, {"B.BAT", {'b'}}, {"C.BAT", {'c'}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchDir dir;
        const std::string out = dir / "out";
        UsersFolder(out);
        // A second copy of the user's folder, never written to, holds the bytes the user's files
        // must keep after --force.
        UsersFolder(dir / "users");
        std::string error;
        ASSERT_TRUE(WriteDisk(files, out, "", false, error)) << error;
        c.change(out);
        const auto before = Tree(out);
        // Naming an image, the refused write must change nothing in the folder and create nothing
        // beside it: no d.img and no temporary files.
        EXPECT_FALSE(WriteDisk(files, out, dir / "d.img", false, error));
        EXPECT_NE(error.find(c.named), std::string::npos) << error;
        EXPECT_EQ(Tree(out), before);
        EXPECT_EQ(Listing(dir.path()), (std::vector<std::string>{"out", "users"}));

        // --force replaces only the disk's names. The user's other files must match the untouched
        // copy.
        ASSERT_TRUE(WriteDisk(files, out, "", true, error)) << error;
        auto tree = Tree(out);
        for (const DiskFile& file : files) {
            EXPECT_EQ(tree[file.name], std::string(file.bytes.begin(), file.bytes.end()));
        }
        for (const auto& file : Tree(dir / "users")) {
            EXPECT_EQ(tree[file.first], file.second) << file.first;
        }
        EXPECT_EQ(tree.count("c.bat"), 0u);
        // And a rebuild after it needs no --force.
        EXPECT_TRUE(WriteDisk(files, out, "", false, error)) << error;
    }
}

TEST(Disk, NeverRemovesWhatItCannotVouchFor) {
    ScratchDir dir;
    const std::string out = dir / "out";
    std::string error;
    // OLD.BAT is written, then edited. It is not in the next list, but its bytes no longer match
    // the record, so it must stay.
    ASSERT_TRUE(WriteDisk({{"A.TXT", {'a'}}, {"OLD.BAT", {'o'}}}, out, "", false, error));
    WriteFile(out + "/OLD.BAT", "edited"); // no longer on the disk, but changed: stays
    std::filesystem::create_directory(out + "/B.BAT");
    // A folder where a file goes is refused, even with --force.
    EXPECT_FALSE(WriteDisk({{"A.TXT", {'a'}}, {"B.BAT", {'b'}}}, out, "", true, error));
    EXPECT_NE(error.find("B.BAT is a folder"), std::string::npos) << error;
    std::filesystem::remove(out + "/B.BAT");
    ASSERT_TRUE(WriteDisk({{"A.TXT", {'a'}}, {"B.BAT", {'b'}}}, out, "", false, error)) << error;
    EXPECT_EQ(ReadText(out + "/OLD.BAT"), "edited");
    EXPECT_EQ(ReadText(out + "/MENUDISK.TXT").find("OLD.BAT"), std::string::npos);

    // A record that names files outside the folder, or a folder, with their checksums: they
    // are not the disk's names, and stay.
    ASSERT_TRUE(WriteDisk({{"A.TXT", {'v'}}}, out, "", false, error)) << error;
    // line is the record from A.TXT's entry to its end.
    const std::string record = ReadText(out + "/MENUDISK.TXT");
    const std::string line = record.substr(record.find("A.TXT"));
    WriteFile(dir / "A.TXT", "v");
    std::filesystem::create_directories(out + "/SUB");
    WriteFile(out + "/SUB/A.TXT", "v");
    // Forged entries carry A.TXT's checksum under other names: one path above the folder, a file
    // in a subfolder, the subfolder itself ("SUB" followed by the text after the 6 bytes of "A.TXT
    // "), and an absolute path.
    WriteFile(out + "/MENUDISK.TXT",
              record + "../" + line + "SUB/" + line + "SUB " + line.substr(6) + "/tmp/" + line);
    ASSERT_TRUE(WriteDisk({{"B.TXT", {'b'}}}, out, "", false, error)) << error;
    // The copies outside the folder and in SUB match their checksums but are not the disk's names,
    // so they stay. The folder's own A.TXT is unchanged and not in the new list, so it goes.
    EXPECT_EQ(ReadText(dir / "A.TXT"), "v");
    EXPECT_EQ(ReadText(out + "/SUB/A.TXT"), "v");
    EXPECT_FALSE(std::filesystem::exists(out + "/A.TXT")); // the disk's own, unchanged
}

TEST(Disk, WritesTheImageWholeOrNothing) {
    ScratchDir dir;
    const std::vector<DiskFile> files = {{"A.TXT", {'a'}}, {"B.BAT", {'b'}}};
    std::string error;
    ASSERT_TRUE(WriteDisk(files, dir / "out", dir / "disk.img", false, error)) << error;
    EXPECT_EQ(Listing(dir / "out"), (std::vector<std::string>{"A.TXT", "B.BAT", "MENUDISK.TXT"}));
    // 1474560 bytes is 80 tracks x 2 sides x 18 sectors x 512 bytes.
    EXPECT_EQ(std::filesystem::file_size(dir / "disk.img"), 1474560u);
    // Nothing else is left beside the image, not even temporary files.
    EXPECT_EQ(Listing(dir.path()), (std::vector<std::string>{"disk.img", "out"}));

    const auto before = Tree(dir.path());
    // An existing image is refused without --force, even though the folder "new" does not exist
    // yet.
    EXPECT_FALSE(WriteDisk(files, dir / "new", dir / "disk.img", false, error));
    EXPECT_NE(error.find("disk.img exists: give --force"), std::string::npos) << error;
    std::filesystem::create_directory(dir / "folder");
    EXPECT_FALSE(WriteDisk(files, dir / "new", dir / "folder", true, error));
    EXPECT_NE(error.find("folder is a folder"), std::string::npos) << error;
    std::filesystem::remove(dir / "folder");
    // An image that cannot be made leaves no folder behind.
    EXPECT_FALSE(WriteDisk(files, dir / "new", dir / "missing/disk.img", false, error));
    EXPECT_EQ(Tree(dir.path()), before);
    // With --force the image is replaced.
    ASSERT_TRUE(WriteDisk({{"C.TXT", {'c'}}}, dir / "out", dir / "disk.img", true, error));
    EXPECT_NE(before.at("disk.img"), ReadText(dir / "disk.img"));
    EXPECT_EQ(Listing(dir.path()), (std::vector<std::string>{"disk.img", "out"}));
}

TEST(Disk, AFailedWriteLeavesTheFolderAsItWas) {
    ScratchDir dir;
    const std::string out = dir / "out";
    UsersFolder(out);
    std::string error;
    ASSERT_TRUE(WriteDisk({{"A.TXT", {'a'}}, {"B.BAT", {'b'}}}, out, "", false, error));
    const auto before = Tree(out);
    // The file system takes no file over 4 KB, as a full disk would refuse the last file.
    struct rlimit old;
    getrlimit(RLIMIT_FSIZE, &old);
    struct rlimit small = old;
    small.rlim_cur = 4096;
    const auto oldHandler = signal(SIGXFSZ, SIG_IGN);
    setrlimit(RLIMIT_FSIZE, &small);
    // BIG.COM's 5000 bytes exceed the 4096 limit. A.TXT and B.BAT are new bytes, and they must not
    // appear either, so no file of the set is replaced unless all of them are written.
    const bool written = WriteDisk(
        {{"A.TXT", {'A'}}, {"B.BAT", {'B'}}, {"BIG.COM", Bytes(5000, 1)}}, out, "", false, error);
    setrlimit(RLIMIT_FSIZE, &old);
    signal(SIGXFSZ, oldHandler);
    EXPECT_FALSE(written);
    EXPECT_NE(error.find("cannot write " + out + "/BIG.COM"), std::string::npos) << error;
    EXPECT_NE(error.find("the folder is as it was"), std::string::npos) << error;
    EXPECT_EQ(Tree(out), before);
}

TEST(Disk, CommandRefusesMistakesAndWritesNothing) {
    ScratchDir dir;
    WriteFile(dir / "menu.txt", "title = x\n[1]\nlabel = a\nrun = a\n[2]\nlabel = b\n");
    WriteFile(dir / "good.txt", ExampleMenuFile);
    std::filesystem::create_directory(dir / "folder");
    const struct {
        std::string arguments;
        int exitCode;
        // Exit code 1 is used for a bad menu file or path, 2 for extra arguments.
        std::string message; // its first line
    } cases[] = {
        {"menu.txt out --image d.img", 1,
         "menu-disk: menu.txt:5: item [2] has no run lines: give at least one"},
        {"folder out", 1, "menu-disk: folder: is a folder; give the menu file in it"},
        {"good.txt out d.img", 2,
         "menu-disk: one output folder only, not also 'd.img' (a floppy image is named with "
         "--image)"},
        {"good.txt out --image folder --force", 1,
         "menu-disk: folder is a folder: --image takes the name of the image file to write"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments);
        // The program runs in the scratch folder, so relative names resolve there. stderr is
        // merged into the pipe so that its messages can be read.
        const std::string command =
            "cd '" + dir.path() + "' && '" MENU_DISK_PATH "' " + c.arguments + " 2>&1";
        FILE* pipe = popen(command.c_str(), "r");
        ASSERT_NE(pipe, nullptr);
        char buffer[1024] = {};
        // A single read of at most 1023 bytes is enough for the first line, which is all that is
        // compared.
        const size_t n = fread(buffer, 1, sizeof buffer - 1, pipe);
        const int status = pclose(pipe);
        EXPECT_EQ(WEXITSTATUS(status), c.exitCode);
        const std::string output(buffer, n);
        EXPECT_EQ(output.substr(0, output.find('\n')), c.message);
        // After each refusal the folder holds only what the test made: no out, no d.img.
        EXPECT_EQ(Listing(dir.path()),
                  (std::vector<std::string>{"folder", "good.txt", "menu.txt"}));
    }
}

TEST(Disk, StoppedBySigintOrSigtermItLeavesNoTemporaryFiles) {
    // Each signal gets its own scratch folder and child process.
    for (const int stop : {SIGINT, SIGTERM}) {
        SCOPED_TRACE(stop);
        ScratchDir dir;
        WriteFile(dir / "menu.txt", ExampleMenuFile);
        const pid_t pid = fork();
        if (pid == 0) {
            // Writing the folder's first temporary file, after the image's, it waits.
            setenv("LD_PRELOAD", STALL_FSYNC_PATH, 1);
            setenv("STALL_FSYNC_MARK", (dir / "started").c_str(), 1);
            execl(MENU_DISK_PATH, "menu-disk", (dir / "menu.txt").c_str(), (dir / "out").c_str(),
                  "--image", (dir / "d.img").c_str(), static_cast<char*>(nullptr));
            // Reached only if execl fails. _exit leaves the child without running the parent's
            // test code or exit handlers.
            _exit(127);
        }
        // The test waits up to 1000 x 10 ms (10 seconds) for the mark file that shows the child
        // has reached the stall.
        for (int i = 0; i < 1000 && !std::filesystem::exists(dir / "started"); ++i) {
            usleep(10000);
        }
        ASSERT_TRUE(std::filesystem::exists(dir / "started"));
        kill(pid, stop);
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        // The status must show the child ended by the signal itself, not by a normal exit.
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == stop) << status;
        // The image's temporary file beside it and those in the new folder are gone.
        EXPECT_EQ(Listing(dir.path()), (std::vector<std::string>{"menu.txt", "out", "started"}));
        // The new folder remains but must be empty.
        EXPECT_EQ(Listing(dir / "out"), std::vector<std::string>{});
    }
}

} // namespace
