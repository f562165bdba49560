// Every way the program stops early: the report, the exit code, the screen and the script.
#include "tests/fixtures.h"

#include <functional>

namespace {

// The script an earlier run would have left. Each case writes it before arranging its fault, so a
// case that still expects OldScript afterwards shows that the failure left zvfile05.bat as it was.
const char OldScript[] = "@echo off\r\nold script\r\n";

// The assertion makes a case fail at once if the file it means to remove was never there.
void Remove(const std::string& path) {
    ASSERT_EQ(0, unlink(path.c_str()));
}

// The unlink's result is ignored because the path may not exist yet, but mkdir must succeed so a
// directory really stands where the program expects a file.
void ReplaceWithDirectory(const std::string& path) {
    unlink(path.c_str());
    ASSERT_EQ(0, mkdir(path.c_str(), 0755));
}

// Each case takes a fresh MenuPc, arranges one fault, presses its keys and expects that case's
// code both as the exit code and in the report. For example, code 2 gives "Runtime error 002 at
// 0000:0000.\r\n" on the console and on the top screen row. Text mode 3 must be back and the
// speaker silent.
TEST(Failures, EachFaultStopsWithItsReportInTextModeAndTheScriptAsExpected) {
    const char* const Directory = "(a directory)";
    const struct {
        const char* name;
        // Runs after the old script is written and before the program starts. It changes files in
        // the scratch directory or fields of the simulated machine's config.
        std::function<void(MenuPc&)> arrange;
        const char* keys;
        uint8_t code;
        const char* scriptAfter;
    } cases[] = {
        {"picture missing", [](MenuPc& pc) { Remove(pc.dir / "screen_1.zv0"); }, "enter", 2,
         OldScript},
        {"picture is a directory",
         [](MenuPc& pc) { ReplaceWithDirectory(pc.dir / "screen_1.zv0"); }, "enter", 5, OldScript},
        {"current directory gone", [](MenuPc& pc) { pc.config.directory += "/gone"; }, "enter", 3,
         OldScript},
        {"no file handle left", [](MenuPc& pc) { pc.config.maxOpenFiles = 0; }, "enter", 4,
         OldScript},
        {"header cut short", [](MenuPc& pc) { WriteFile(pc.dir / "screen_1.zv0", Bytes(100)); },
         "enter", 100, OldScript},
        {"pixel data run out",
         [](MenuPc& pc) { WriteFile(pc.dir / "screen_1.zv0", PcxFile(Bytes(9000, 1))); }, "enter",
         100, OldScript},
        {"heap too small", [](MenuPc& pc) { pc.config.heapLimit = 8191; }, "enter", 203, OldScript},
        // The second pass of the menu, after the order program and its sweep, loads again.
        {"picture gone when the menu comes back",
         [](MenuPc& pc) {
             // Only the two header letters are written, enough for order.exe to exist so that key
             // 4 and Enter start it.
             WriteFile(pc.dir / "order.exe", "MZ");
             const std::string picture = pc.dir / "screen_1.zv0";
             // The callback runs when the child starts. The picture therefore loads on the menu's
             // first pass and is missing only when the menu comes back.
             pc.config.onChild = [picture](const std::string&, const std::string&) {
                 unlink(picture.c_str());
             };
         },
         "4,enter", 2, OldScript},
        {"script read-only", [](MenuPc& pc) { chmod((pc.dir / "zvfile05.bat").c_str(), 0444); },
         "down,down,enter", 5, OldScript},
        {"script name taken by a directory",
         [](MenuPc& pc) { ReplaceWithDirectory(pc.dir / "zvfile05.bat"); }, "enter", 5, Directory},
        {"disk write-protected", [](MenuPc& pc) { pc.config.writeProtected = true; }, "esc", 150,
         OldScript},
        // A script created before a write failed stays behind, truncated.
        {"disk full at once", [](MenuPc& pc) { pc.config.diskFullAfter = 0; }, "enter", 101, ""},
        {"disk full after 20 bytes", [](MenuPc& pc) { pc.config.diskFullAfter = 20; }, "enter", 101,
         "@echo off\r\nzvfile01 "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MenuPc pc;
        WriteFile(pc.dir / "zvfile05.bat", OldScript);
        c.arrange(pc);
        const sim::Result result = pc.Run(c.keys);
        EXPECT_EQ(c.code, result.exitCode);
        char report[64];
        // %03u pads the code to three digits, so 2 becomes 002 and 203 stays 203.
        snprintf(report, sizeof report, "Runtime error %03u at 0000:0000.\r\n", c.code);
        EXPECT_EQ(report, result.console);
        // TextScreen separates rows with '\n'. The report's first 31 characters are taken from the
        // top row, and "\r\n" is put back so the same expected string serves both checks.
        EXPECT_EQ(report, sim::TextScreen().substr(0, strlen(report) - 2) + "\r\n");
        EXPECT_EQ(3, sim::Current().videoMode);
        EXPECT_EQ(0, sim::Current().speakerHz);
        // This is a pointer comparison against the Directory marker. Because of it, the empty
        // script expected by the disk-full case is still checked.
        if (c.scriptAfter != Directory) {
            EXPECT_EQ(c.scriptAfter, pc.Script());
        }
    }
}

// Loading the picture needs only read access. The run ends normally with item 1's script.
TEST(Failures, AReadOnlyPictureLoads) {
    MenuPc pc;
    chmod((pc.dir / "screen_1.zv0").c_str(), 0444);
    const sim::Result result = pc.Run("enter");
    EXPECT_EQ(0, result.exitCode);
    EXPECT_EQ("@echo off\r\nzvfile01 %1 %2 %3\r\nzvfile00 %1 %2 %3\r\n", pc.Script());
}

// After Ctrl-Break the run must exit with 255, show "^C" on the console and screen, and leave the
// old script in place. keysRead lists the Key event values read before the break, in order.
TEST(Failures, CtrlBreakInTheMenuEndsWith255AndWritesNoScript) {
    const struct {
        const char* keys;
        std::vector<int32_t> keysRead;
    } cases[] = {
        {"ctrl-break", {}},
        {"40:ctrl-break", {}},
        {"down,50:ctrl-break,60:enter", {0, 80}}, // Down: the extended-key prefix and its code
        // Enter would confirm item 1 on the first frame, but Ctrl-Break empties the buffer
        // first.
        {"enter,ctrl-break", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.keys);
        MenuPc pc;
        WriteFile(pc.dir / "zvfile05.bat", OldScript);
        const sim::Result result = pc.Run(c.keys);
        EXPECT_EQ(255, result.exitCode);
        EXPECT_EQ("^C\r\n", result.console);
        EXPECT_EQ("^C", sim::TextScreen().substr(0, 2));
        EXPECT_EQ(3, sim::Current().videoMode);
        EXPECT_EQ(0, sim::Current().speakerHz);
        EXPECT_EQ(OldScript, pc.Script());
        // A list that stops at 0, 80 in the third case shows that the Enter queued after the break
        // is never read.
        EXPECT_EQ(c.keysRead, ValuesOf(result, sim::EventKind::Key));
    }
}

// The Run event for order.exe has started false, so no child ran. The menu returns, and the keys
// timed at 40 and 41 pick item 2, whose script is then written.
TEST(Failures, AMissingOrderProgramOnlyBringsTheMenuBack) {
    MenuPc pc;
    WriteFile(pc.dir / "zvfile05.bat", OldScript);
    const sim::Result result = pc.Run("4,enter,40:2,41:enter");
    EXPECT_EQ(0, result.exitCode);
    const auto runs = EventsOf(result, sim::EventKind::Run);
    ASSERT_EQ(1u, runs.size());
    EXPECT_EQ("order.exe", runs[0]->text);
    EXPECT_FALSE(runs[0]->started);
    EXPECT_EQ(0, sim::Current().speakerHz);
    EXPECT_EQ("@echo off\r\nzvfile02 %1 %2 %3\r\nzvfile00 %1 %2 %3\r\n", pc.Script());
}

} // namespace
