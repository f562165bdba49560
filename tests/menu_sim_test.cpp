// The menu-sim command: keys, options, trace, screenshots and window dumps.
#include "tests/fixtures.h"

#include <sys/wait.h>

#include <sstream>

namespace {

// Names of extended keys give two entries, a 0 followed by the scan code, while characters give
// their own code. Hex codes accept 0x or 0X, and an n: prefix stamps every entry it produces with
// upload n.
TEST(ParseKeys, NamesCharactersCodesAndStamps) {
    const struct {
        const char* list;
        std::vector<std::pair<uint32_t, int16_t>> keys;
    } cases[] = {
        {"", {}},
        {"down,enter", {{0, 0}, {0, 0x50}, {0, 0x0D}}},
        {"up,left,right,pgup,pgdn,f1",
         {{0, 0},
          {0, 0x48},
          {0, 0},
          {0, 0x4B},
          {0, 0},
          {0, 0x4D},
          {0, 0},
          {0, 0x49},
          {0, 0},
          {0, 0x51},
          {0, 0},
          {0, 0x3B}}},
        {"space,esc,1,H,:", {{0, 0x20}, {0, 0x1B}, {0, '1'}, {0, 'H'}, {0, ':'}}},
        {"0x00,0x48,0X1b", {{0, 0}, {0, 0x48}, {0, 0x1B}}},
        {"12:up,3:5,7:ctrl-break", {{12, 0}, {12, 0x48}, {3, '5'}, {7, sim::CtrlBreak}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.list);
        std::vector<sim::Key> keys;
        std::string error;
        ASSERT_TRUE(sim::ParseKeys(c.list, keys, error)) << error;
        std::vector<std::pair<uint32_t, int16_t>> got;
        for (const sim::Key& k : keys) {
            got.emplace_back(k.afterUpload, k.code);
        }
        EXPECT_EQ(c.keys, got);
    }
    // Refused: an unknown name, 0x with no digits, a code past one byte, a stamp with no key, and
    // an empty entry.
    for (const char* bad : {"dwn", "0x", "0x123", "5:", "enter,,esc"}) {
        std::vector<sim::Key> keys;
        std::string error;
        EXPECT_FALSE(sim::ParseKeys(bad, keys, error)) << bad;
    }
}

struct Command {
    int exitCode;
    std::string output;
};

// Runs the menu-sim binary through the shell from dir with stderr merged into stdout, and collects
// all of its output.
Command RunMenuSim(const std::string& dir, const std::string& arguments) {
    const std::string command = "cd '" + dir + "' && '" MENU_SIM_PATH "' " + arguments + " 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    std::string output;
    char chunk[4096];
    size_t got;
    while ((got = fread(chunk, 1, sizeof chunk, pipe)) > 0) {
        output.append(chunk, got);
    }
    const int status = pclose(pipe);
    // A process that did not exit normally, for example one ended by a signal, is reported as -1.
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, output};
}

TEST(MenuSim, RunsATypicalSessionAndTracesIt) {
    MenuPc pc;
    const Command run = RunMenuSim(pc.dir.path(), "--keys down,down,enter --trace t.jsonl "
                                                  "--screenshot 3:a.png --dump-window 3:w.bin "
                                                  "-- tamrok");
    EXPECT_EQ(0, run.exitCode) << run.output;
    EXPECT_EQ("@echo off\r\nzvfile03 %1 %2 %3\r\nzvfile00 %1 %2 %3\r\n", pc.Script());
    std::istringstream trace(ReadText(pc.dir / "t.jsonl"));
    std::string line;
    std::vector<std::string> kinds;
    while (std::getline(trace, line)) {
        // Keeps each trace line up to its first comma, which is the event kind, for example
        // {"ev":"mode".
        kinds.push_back(line.substr(0, line.find(',')));
        if (line.find("\"ev\":\"upload\"") != std::string::npos) {
            EXPECT_NE(std::string::npos, line.find("\"dac\":\"")) << line;
            // The dac field holds 768 colour bytes as 1,536 hex digits. The 7 skips the opening
            // "dac":" itself.
            EXPECT_EQ(1536u, line.find("\"}") - line.find("\"dac\":\"") - 7);
        }
    }
    ASSERT_FALSE(kinds.empty());
    EXPECT_EQ("{\"ev\":\"mode\"", kinds.front());
    EXPECT_EQ("{\"ev\":\"exit\"", kinds.back());
    // One black upload, three frames that each read one key, and the 17 fade steps.
    EXPECT_EQ(3 + 17 + 1, std::count(kinds.begin(), kinds.end(), "{\"ev\":\"upload\""));
    EXPECT_NE(std::string::npos, ReadText(pc.dir / "t.jsonl").find("{\"ev\":\"tone\",\"t\":"));
    const std::string png = ReadText(pc.dir / "a.png");
    EXPECT_EQ("\x89PNG", png.substr(0, 4));
    const std::string window = ReadText(pc.dir / "w.bin");
    // The window dump is a full 65,536 bytes; only its first 64,000 hold the menu picture.
    ASSERT_EQ(65536u, window.size());
    const Bytes pixels = MenuPixels();
    EXPECT_EQ(std::string(pixels.begin(), pixels.end()), window.substr(0, 64000));
}

TEST(MenuSim, PassesTheProgramsExitCodeAndConsoleThrough) {
    MenuPc pc;
    // Without arguments the program only prints its usage line and exits with 0.
    const Command usage = RunMenuSim(pc.dir.path(), "");
    EXPECT_EQ(0, usage.exitCode);
    EXPECT_EQ("\nPlease type TAMROK to begin.\n\n", usage.output);
    // With the heap limited to 100 the run stops with runtime error 203, which is passed through
    // as the exit code together with the console text.
    const Command missing = RunMenuSim(pc.dir.path(), "--heap-limit 100 --keys enter tamrok");
    EXPECT_EQ(203, missing.exitCode);
    EXPECT_EQ("Runtime error 203 at 0000:0000.\n", missing.output);
}

TEST(MenuSim, StopsWhenTheMenuWaitsForKeysThatNeverCome) {
    MenuPc pc;
    // When no keys are left to read after 50 idle uploads, menu-sim stops with exit code 124 and
    // says it is waiting for keys.
    const Command run = RunMenuSim(pc.dir.path(), "--idle-uploads 50 --keys down tamrok");
    EXPECT_EQ(124, run.exitCode);
    EXPECT_NE(std::string::npos, run.output.find("waiting for keys")) << run.output;
    // 17 keys typed ahead: the keyboard buffer holds 15, so the Enter at the end is lost.
    const Command full = RunMenuSim(pc.dir.path(), "--idle-uploads 50 --keys "
                                                   "2,2,2,2,2,2,2,2,2,2,2,2,2,2,2,2,enter tamrok");
    EXPECT_EQ(124, full.exitCode);
}

TEST(MenuSim, RejectsBadOptions) {
    ScratchDir dir;
    for (const char* bad : {"--keys nope tamrok", "--cursor-row 0 tamrok", "--screenshot x.png",
                            "--heap-limit lots tamrok", "--trace"}) {
        // Every malformed option, a missing value or a missing program argument ends with exit
        // code 64.
        EXPECT_EQ(64, RunMenuSim(dir.path(), bad).exitCode) << bad;
    }
}

} // namespace
