// The menu's frame loop: the colours of every frame and what each key does.
#include "tests/fixtures.h"

#include "display/palette.h"
#include "menu/menu.h"

namespace {

// Every byte of the picture's colours 63, except colour n's red, which is n % 64.
void SetTestColours() {
    for (uint16_t i = 0; i < 768; ++i) {
        picturePalette.bytes[i] = static_cast<uint8_t>(i % 3 == 0 ? i / 3 % 64 : 63);
    }
}

Bytes Composed(int16_t start, int16_t frameCounter) {
    Bytes composed;
    sim::Call(sim::Config(), [&] {
        SetTestColours();
        selection = start;
        ComposeFrame(frameCounter);
        composed.assign(workPalette.bytes, workPalette.bytes + 768);
    });
    return composed;
}

// Green of colour n (always 63 in the picture).
uint8_t Green(const Bytes& palette, int colour) {
    return palette[static_cast<size_t>(3 * colour + 1)];
}

TEST(ComposeFrame, DimsOtherItemsAndPulsesTheSelectedOneWithAWhiteMarker) {
    const struct {
        int16_t frame;
        uint8_t selected;  // a 63 of the selected item's band
        uint8_t other;     // a 63 of another item's band
        uint8_t marker;    // the selected item's marker colour
        uint8_t untouched; // a 63 outside the bands
    } cases[] = {
        {0, 0, 0, 0, 0},          // the fade-in starts black
        {16, 31, 19, 31, 31},     // half way: 63*32/32*16/32, 39*16/32
        {31, 59, 37, 61, 61},     // factor 31, then 31/32
        {32, 63, 39, 63, 63},     // full brightness, pulse at 32/32
        {36, 55, 39, 63, 63},     // factor 28
        {40, 47, 39, 63, 63},     // the pulse's dim point, factor 24
        {47, 61, 39, 63, 63},     // factor 31
        {48, 63, 39, 63, 63},     // the next period
        {-32768, 63, 39, 63, 63}, // wrapped: no fade, the pulse goes on
        {-1, 61, 39, 63, 63},     // 0xFFFF & 15 = 15: factor 31
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.frame);
        const Bytes p = Composed(3, c.frame);
        EXPECT_EQ(c.selected, Green(p, 100));
        EXPECT_EQ(c.other, Green(p, 40));
        EXPECT_EQ(c.other, Green(p, 159));
        EXPECT_EQ(c.marker, Green(p, 97));
        EXPECT_EQ(c.marker, p[3 * 97]); // the marker is white in all three components
        EXPECT_EQ(c.untouched, Green(p, 31));
        EXPECT_EQ(c.untouched, Green(p, 160));
    }
}

TEST(ComposeFrame, ScalesEachByteWithTruncatingArithmetic) {
    const Bytes p = Composed(1, 36); // factor 28 for item 1
    for (int colour = 32; colour < 64; ++colour) {
        if (colour != 33) {
            ASSERT_EQ(colour % 64 * 28 / 32, p[static_cast<size_t>(3 * colour)]) << colour;
        }
    }
    for (int colour = 64; colour < 160; ++colour) {
        ASSERT_EQ(colour % 64 * 5 / 8, p[static_cast<size_t>(3 * colour)]) << colour;
    }
    EXPECT_EQ(39, Green(p, 65)) << "an unselected item's marker is dimmed like its band";
}

struct LoopRun {
    int16_t selection;
    sim::Result result;
    size_t clicks() const {
        const auto tones = ValuesOf(result, sim::EventKind::Tone);
        return static_cast<size_t>(std::count(tones.begin(), tones.end(), 5000));
    }
};

LoopRun RunLoop(int16_t start, const std::string& keys, sim::Config config = sim::Config()) {
    config.keys = Keys(keys);
    LoopRun run{};
    run.result = sim::Call(config, [&] {
        SetTestColours();
        selection = start;
        RunSelectionLoop();
    });
    run.selection = selection;
    return run;
}

TEST(RunSelectionLoop, ActsOnEveryKeyAsTheMenuDefines) {
    const struct {
        int16_t start;
        const char* keys;
        int16_t selection;
        size_t clicks;
    } cases[] = {
        {1, "enter", 1, 0},
        {2, "space", 2, 0},
        {1, "esc", 0, 1},
        {4, "esc", 0, 1},
        {1, "up,enter", 1, 0},
        {4, "down,enter", 4, 0},
        {4, "right,pgdn,enter", 4, 0},
        {1, "down,down,enter", 3, 2},
        {1, "right,pgdn,enter", 3, 2},
        {4, "up,left,pgup,enter", 1, 3},
        {1, "P,M,Q,enter", 4, 3},
        {4, "H,K,I,enter", 1, 3},
        {1, "4,4,enter", 4, 1},
        {3, "3,enter", 3, 0},
        {1, "2,1,3,enter", 3, 3},
        {1, "f1,h,p,0,5,a,enter", 1, 0},
        {4, "0x00,0x31,enter", 1, 1}, // Alt+N gives scan code 31h, like the digit 1
        {2, "0x00,0x20", 2, 0},       // Alt+D gives 20h and confirms like Space
        {2, "0x00,0x1c,space", 2, 0}, // an extended code that means nothing
        {3, "0x03,enter", 3, 0},      // plain Ctrl-C is only the code 3
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.keys);
        const LoopRun run = RunLoop(c.start, c.keys);
        EXPECT_FALSE(run.result.stalled);
        EXPECT_EQ(c.selection, run.selection);
        EXPECT_EQ(c.clicks, run.clicks());
    }
}

TEST(RunSelectionLoop, TakesTypedAheadKeysOnePerFrameFromTheFirstFrameOn) {
    sim::Config config;
    config.recordDac = true;
    const LoopRun run = RunLoop(1, "down,down,enter", config);
    // Frame 0 (all black) reads Down, frame 1 Down, frame 2 Enter.
    ASSERT_EQ(3u, run.result.uploads);
    EXPECT_EQ(Bytes(768, 0), EventsOf(run.result, sim::EventKind::Upload)[0]->dac);
    EXPECT_EQ(3, run.selection);
}

TEST(RunSelectionLoop, TheBiosBufferHoldsFifteenTypedAheadKeysAndLosesTheRest) {
    // 17 keystrokes typed ahead, an extended key counting as one: the last two are lost, so
    // the loop reads 15 and then waits for the Enter that comes later.
    const std::string fifteenTwos = "2,2,2,2,2,2,2,2,2,2,2,2,2,2,2";
    const struct {
        const char* name;
        std::string keys;
        int16_t selection;
        size_t codesRead; // Enter included
    } cases[] = {
        {"plain keys", fifteenTwos + ",3,4,100:enter", 2, 16},
        {"extended keys",
         "down,down,down,down,down,down,down,down,down,down,down,down,down,down,"
         "up,3,4,100:enter",
         3, 31},
        {"a key read makes room for one more", fifteenTwos + ",2:3,2:4,100:enter", 3, 17},
        {"Ctrl-Break is not stored and comes through", fifteenTwos + ",3,ctrl-break", -1, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const LoopRun run = RunLoop(1, c.keys);
        if (c.selection < 0) {
            EXPECT_EQ(255, run.result.exitCode);
            continue;
        }
        EXPECT_EQ(c.selection, run.selection);
        EXPECT_EQ(c.codesRead, EventsOf(run.result, sim::EventKind::Key).size());
    }
}

TEST(RunSelectionLoop, KeysDuringTheFadeInActAtOnceWhileTheFadeGoesOn) {
    sim::Config config;
    config.recordDac = true;
    const LoopRun run = RunLoop(1, "10:down,40:enter", config);
    const auto uploads = EventsOf(run.result, sim::EventKind::Upload);
    ASSERT_EQ(40u, uploads.size());
    // Upload 11 is frame 10: item 2's marker is lit at 10/32 of white, item 1's is dimmed.
    EXPECT_EQ(63 * 10 / 32, uploads[10]->dac[3 * 65]);
    EXPECT_EQ(63 * 5 / 8 * 10 / 32, uploads[10]->dac[3 * 33 + 1]);
    EXPECT_EQ(63 * 32 / 32 * 9 / 32, uploads[9]->dac[3 * 33 + 1]);
    // After the fade-in, upload 33 (frame 32) is at full strength.
    EXPECT_EQ(63, uploads[32]->dac[3 * 65]);
}

TEST(RunSelectionLoop, ClicksRightAfterTheUploadOfTheFrameThatReadTheKey) {
    const LoopRun run = RunLoop(1, "5:down,6:enter");
    const auto uploads = EventsOf(run.result, sim::EventKind::Upload);
    const auto tones = EventsOf(run.result, sim::EventKind::Tone);
    ASSERT_EQ(6u, uploads.size());
    ASSERT_EQ(2u, tones.size());
    EXPECT_EQ(uploads[4]->t, tones[0]->t);
}

TEST(RunSelectionLoop, TheFadeInPlaysAgainAfterTheFrameCounterWraps) {
    // 65,536 frames later the counter is back at 0.
    sim::Config config;
    std::vector<Bytes> seen;
    config.onUpload = [&](uint32_t n) {
        if (n == 32769 || n == 65536 || n == 65537 || n == 65538) {
            seen.emplace_back(sim::Current().dac, sim::Current().dac + 768);
        }
    };
    config.idleUploads = 70000;
    const LoopRun run = RunLoop(2, "65538:esc", config);
    ASSERT_EQ(4u, seen.size());
    EXPECT_EQ(63, seen[0][3 * 65]);      // frame 32768 = -32768: full, no fade
    EXPECT_EQ(63, seen[1][3 * 65]);      // frame 65535 = -1
    EXPECT_EQ(Bytes(768, 0), seen[2]);   // frame 65536 = 0: black again
    EXPECT_EQ(63 / 32, seen[3][3 * 65]); // frame 1
    EXPECT_EQ(0, run.selection);
}

} // namespace
