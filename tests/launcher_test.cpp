// The program as its caller sees it: argument, cursor row, launch script, screen, exit code.
#include "tests/fixtures.h"

namespace {

// These are the usage lines: a blank line, the request, then another blank line, each ending in
// "\r\n".
const char UsageConsole[] = "\r\nPlease type TAMROK to begin.\r\n\r\n";

// Enter and Space both confirm, Down moves the choice one item, and a digit picks an item
// outright. Esc writes only "@echo off" even after a digit. Every chosen item's script runs
// zvfile0N and then zvfile00 with the same three parameters.
TEST(Launcher, WritesTheLaunchScriptForEveryWayOutOfTheMenu) {
    const struct {
        const char* keys;
        const char* script;
    } cases[] = {
        {"enter", "@echo off\r\nzvfile01 %1 %2 %3\r\nzvfile00 %1 %2 %3\r\n"},
        {"down,space", "@echo off\r\nzvfile02 %1 %2 %3\r\nzvfile00 %1 %2 %3\r\n"},
        {"down,down,enter", "@echo off\r\nzvfile03 %1 %2 %3\r\nzvfile00 %1 %2 %3\r\n"},
        {"3,enter", "@echo off\r\nzvfile03 %1 %2 %3\r\nzvfile00 %1 %2 %3\r\n"},
        {"esc", "@echo off\r\n"},
        {"2,esc", "@echo off\r\n"},
    };
    for (const auto& c : cases) {
        MenuPc pc;
        const sim::Result result = pc.Run(c.keys);
        EXPECT_EQ(0, result.exitCode) << c.keys;
        EXPECT_EQ(c.script, pc.Script()) << c.keys;
        EXPECT_EQ("", result.console) << c.keys;
    }
}

// Mode events are the switch to 13h and the switch back to 3. Afterwards the screen holds 25 rows
// of 80 spaces, and the cursor rests at column 0 of the last row.
TEST(Launcher, TypicalRunLeavesAClearTextScreenWithTheCursorOnTheLastRow) {
    MenuPc pc;
    const sim::Result result = pc.Run("down,down,enter");
    EXPECT_EQ(0, result.exitCode);
    EXPECT_EQ((std::vector<int32_t>{0x13, 3}), ValuesOf(result, sim::EventKind::Mode));
    const sim::Machine& m = sim::Current();
    EXPECT_EQ(3, m.videoMode);
    // The lambda removes the '\n' that TextScreen puts between rows, so the whole screen compares
    // as 2000 characters.
    EXPECT_EQ(std::string(25 * 80, ' '), [] {
        std::string text = sim::TextScreen();
        text.erase(std::remove(text.begin(), text.end(), '\n'), text.end());
        return text;
    }());
    EXPECT_EQ(0, m.cursorColumn);
    EXPECT_EQ(24, m.cursorLine);
}

TEST(Launcher, AnythingButTamrokGivesTheUsageLinesAndTouchesNothing) {
    // These are refused: no argument, upper or mixed case, one letter more or fewer, tamrok as the
    // second argument, and a control byte inside the word.
    const std::vector<std::vector<std::string>> arguments = {
        {}, {"TAMROK"}, {"Tamrok"}, {"tamrokx"}, {"tamro"}, {"x", "tamrok"}, {"tam\x01rok"}};
    for (const auto& args : arguments) {
        MenuPc pc;
        pc.config.arguments = args;
        pc.config.cursorRow = 5;
        const sim::Result result = pc.Run("enter");
        EXPECT_EQ(0, result.exitCode);
        EXPECT_EQ(UsageConsole, result.console);
        EXPECT_FALSE(FileExists(pc.dir / "zvfile05.bat"));
        EXPECT_TRUE(ValuesOf(result, sim::EventKind::Mode).empty());
        // The lines appear on the screen at the cursor; the screen is not cleared.
        const std::string screen = sim::TextScreen();
        EXPECT_EQ("Please type TAMROK to begin.", screen.substr(5 * 81, 28));
        EXPECT_EQ(7, sim::Current().cursorLine);
    }
}

TEST(Launcher, ExtraArgumentsAndSeparatorsAreIgnored) {
    const std::vector<std::vector<std::string>> arguments = {
        {"tamrok", "more", "args"}, {"\ttamrok\t"}, {"tamrok\x01", "x"}};
    for (const auto& args : arguments) {
        MenuPc pc;
        pc.config.arguments = args;
        const sim::Result result = pc.Run("esc");
        EXPECT_EQ(0, result.exitCode);
        EXPECT_EQ("@echo off\r\n", pc.Script());
    }
}

TEST(Launcher, CursorBelowTheTopRowSkipsTheMenuAndLeavesTheScreenAsItWas) {
    for (const int row : {2, 3, 25}) {
        SCOPED_TRACE(row);
        MenuPc pc;
        pc.config.screen = "C:\\>dir\nC:\\>menu tamrok";
        pc.config.cursorRow = row;
        const sim::Result result = pc.Run("");
        EXPECT_EQ(0, result.exitCode);
        EXPECT_EQ("@echo off\r\n", pc.Script());
        EXPECT_TRUE(ValuesOf(result, sim::EventKind::Mode).empty());
        EXPECT_EQ(0u, result.uploads);
        EXPECT_EQ(0, sim::Current().cursorColumn);
        EXPECT_EQ(24, sim::Current().cursorLine);
        const std::string screen = sim::TextScreen();
        EXPECT_EQ("C:\\>dir", screen.substr(0, 7));
        EXPECT_EQ("C:\\>menu tamrok", screen.substr(81, 15));
    }
}

TEST(Launcher, ClearsTheScreenInTheAttributeFoundUnderTheCursor) {
    MenuPc pc;
    pc.config.screen = "C:\\>menu tamrok";
    pc.config.screenAttribute = 0x9E; // blinking yellow on blue
    pc.Run("esc");
    const sim::Machine& m = sim::Current();
    EXPECT_EQ(std::string(80, ' '), sim::TextScreen().substr(0, 80));
    // The cleared screen uses 9Eh without its blink bit: 9Eh & 7Fh = 1Eh, yellow on blue, from the
    // first cell to the last.
    EXPECT_EQ(0x1E, m.textAttrs[0][0]);
    EXPECT_EQ(0x1E, m.textAttrs[24][79]);
}

TEST(Launcher, StartedInAGraphicsModeSwitchesToTextAndShowsTheMenu) {
    MenuPc pc;
    pc.config.videoMode = 0x13;
    pc.config.cursorRow = 10;
    pc.config.screenAttribute = 0x00; // what the text buffer held is gone with the mode switch
    const sim::Result result = pc.Run("enter");
    EXPECT_EQ(0, result.exitCode);
    // The first switch goes to text mode 3 and only then to 13h for the menu. The BIOS mode switch
    // is what sets the light grey attribute checked below.
    EXPECT_EQ((std::vector<int32_t>{3, 0x13, 3}), ValuesOf(result, sim::EventKind::Mode));
    EXPECT_EQ("@echo off\r\nzvfile01 %1 %2 %3\r\nzvfile00 %1 %2 %3\r\n", pc.Script());
    // The BIOS cleared the screen in light grey on black, and the text is written in that.
    const sim::Machine& m = sim::Current();
    EXPECT_EQ(0x07, m.startAttribute);
    EXPECT_EQ(0x07, m.textAttrs[0][0]);
    EXPECT_EQ(0x07, m.textAttrs[24][79]);
}

TEST(Launcher, AnOldScriptIsReplacedWholeUnderItsOwnName) {
    // Longer than the new one, and named in upper case as DOS may have left it.
    for (const char* name : {"zvfile05.bat", "ZVFILE05.BAT"}) {
        SCOPED_TRACE(name);
        MenuPc pc;
        // 500 bytes of 'x' must leave no tail behind the shorter new script.
        WriteFile(pc.dir / name, std::string(500, 'x'));
        pc.Run("esc");
        EXPECT_EQ("@echo off\r\n", ReadText(pc.dir / name));
        // When the old script is named in upper case, it is rewritten under that name and no
        // lower-case zvfile05.bat is created beside it.
        EXPECT_EQ(FileExists(pc.dir / "zvfile05.bat"), name[0] == 'z');
    }
}

} // namespace
