// The menu driver: passes, the order program, the closing sound and fade, the return to text.
#include "tests/fixtures.h"

namespace {

// The kinds of event in order, with runs of uploads and tones folded into one letter:
// M mode, U uploads, K keys, T tones, S silence, R run.
std::string Outline(const sim::Result& result) {
    std::string outline;
    for (const sim::Event& e : result.events) {
        char c = '?';
        switch (e.kind) {
        case sim::EventKind::Upload:
            c = 'U';
            break;
        case sim::EventKind::Tone:
            c = 'T';
            break;
        case sim::EventKind::Silence:
            c = 'S';
            break;
        case sim::EventKind::Mode:
            c = 'M';
            break;
        case sim::EventKind::Key:
            c = 'K';
            break;
        case sim::EventKind::Run:
            c = 'R';
            break;
        case sim::EventKind::Console:
            c = 'C';
            break;
        case sim::EventKind::Exit:
            c = 'X';
            break;
        }
        if (outline.empty() || outline.back() != c || (c != 'U' && c != 'T' && c != 'K')) {
            outline += c;
        }
    }
    return outline;
}

TEST(RunMenu, EscAtTheFirstMenuSweepsDownFadesOutAndReturnsToText) {
    MenuPc pc;
    pc.config.recordDac = true;
    const sim::Result result = pc.Run("esc");
    // Mode 13h, black upload, frame 0 reads Esc, click, sweep, 17 fade uploads, mode 3.
    EXPECT_EQ("MUKTSTSUMX", Outline(result));
    EXPECT_EQ(1u + 1u + 17u, result.uploads);
    const auto uploads = EventsOf(result, sim::EventKind::Upload);
    EXPECT_EQ(Bytes(768, 0), uploads[0]->dac);
    EXPECT_EQ(Bytes(768, 63), uploads[10]->dac); // the top of the fade: white
    EXPECT_EQ(Bytes(768, 0), uploads.back()->dac);
    EXPECT_TRUE(EventsOf(result, sim::EventKind::Run).empty());
    EXPECT_EQ(0, sim::Current().speakerHz);
}

TEST(RunMenu, TheMenuPictureIsInDisplayMemoryWhileTheColoursAreStillBlack) {
    MenuPc pc;
    Bytes atFirstUpload;
    Bytes atSecondUpload;
    pc.config.onUpload = [&](uint32_t n) {
        Bytes window(sim::memory + 0xA0000, sim::memory + 0xA0000 + 64000);
        (n == 1 ? atFirstUpload : atSecondUpload) = window;
    };
    pc.Run("2:enter");
    EXPECT_EQ(Bytes(64000, 0), atFirstUpload); // the mode set cleared it; black colours
    EXPECT_EQ(MenuPixels(), atSecondUpload);
}

TEST(RunMenu, TheOrderItemRunsTheOrderProgramAndRebuildsTheMenuEachTime) {
    MenuPc pc;
    WriteFile(pc.dir / "ORDER.EXE", "MZ");
    std::vector<std::string> children;
    pc.config.onChild = [&](const std::string& path, const std::string& tail) {
        children.push_back(path + "|" + tail);
    };
    pc.config.recordDac = true;
    // Pass 1 reads 4 and Enter on its first two frames and ends with the fade at upload 20;
    // pass 2 starts with upload 21 and takes Enter after upload 60; pass 3 chooses item 2.
    const sim::Result result = pc.Run("4,enter,60:enter,100:2,101:enter");
    EXPECT_EQ(0, result.exitCode);
    EXPECT_EQ((std::vector<std::string>{"order.exe|", "order.exe|"}), children);
    const auto runs = EventsOf(result, sim::EventKind::Run);
    ASSERT_EQ(2u, runs.size());
    EXPECT_TRUE(runs[0]->started);
    EXPECT_EQ((std::vector<int32_t>{0x13, 0x13, 0x13, 3}), ValuesOf(result, sim::EventKind::Mode));
    // Each pass: mode, black, frames, sweep, fade; the order program; the rising sweep.
    EXPECT_EQ("MUKTSUKTSURTS"
              "MUKTSURTS"
              "MUKTSUKTSUMX",
              Outline(result));
    // The rebuilt menu starts from black with item 4 lit once faded in.
    const auto uploads = EventsOf(result, sim::EventKind::Upload);
    EXPECT_EQ(Bytes(768, 0), uploads[19]->dac);
    EXPECT_EQ(Bytes(768, 0), uploads[20]->dac);
    EXPECT_EQ(63, uploads[20 + 33]->dac[3 * 129]);
    EXPECT_EQ((TestPalette()[3 * 33 + 1] >> 2) * 5 / 8, uploads[20 + 33]->dac[3 * 33 + 1]);
    EXPECT_EQ("@echo off\r\nzvfile02 %1 %2 %3\r\nzvfile00 %1 %2 %3\r\n", pc.Script());
}

TEST(RunMenu, ThePictureIsClearedWhileTheColoursAreBlackBeforeTextModeAndTheOrderProgram) {
    // What a mode switch would find: the picture's bytes and the colour table.
    struct Seen {
        Bytes picture;
        Bytes colours;
    };
    const auto now = [] {
        return Seen{Bytes(sim::memory + 0xA0000, sim::memory + 0xA0000 + 64000),
                    Bytes(sim::Current().dac, sim::Current().dac + 768)};
    };
    MenuPc pc;
    WriteFile(pc.dir / "ORDER.EXE", "MZ");
    std::vector<Seen> atChild;
    std::vector<Seen> atTextMode;
    pc.config.onChild = [&](const std::string&, const std::string&) { atChild.push_back(now()); };
    pc.config.onMode = [&](uint8_t mode) {
        if (mode == 3) {
            atTextMode.push_back(now());
        }
    };
    pc.Run("4,enter,60:esc");
    ASSERT_EQ(1u, atChild.size());
    ASSERT_EQ(1u, atTextMode.size());
    for (const Seen& seen : {atChild[0], atTextMode[0]}) {
        EXPECT_EQ(Bytes(64000, 0), seen.picture);
        EXPECT_EQ(Bytes(768, 0), seen.colours);
    }
}

TEST(RunMenu, ReturnsInColourTextModeWhateverTextModeItStartedIn) {
    const uint8_t modes[] = {0, 1, 2, 3, 7};
    for (uint8_t mode : modes) {
        SCOPED_TRACE(mode);
        MenuPc pc;
        pc.config.videoMode = mode;
        const sim::Result result = pc.Run("3,enter");
        EXPECT_EQ((std::vector<int32_t>{0x13, 3}), ValuesOf(result, sim::EventKind::Mode));
        EXPECT_EQ("@echo off\r\nzvfile03 %1 %2 %3\r\nzvfile00 %1 %2 %3\r\n", pc.Script());
    }
}

} // namespace
