// Fuzz target: the selection loop on arbitrary key streams.
//
// The first byte picks the highlighted item on entry (1 to 4) and how many frames pass
// between keys (0 to 2: typed ahead, one a frame, or a frame without a key between two);
// every further byte is a key code. Every frame costs a colour-table upload, so the frames
// between keys stay few and run-fuzz.sh keeps the streams short; the frame counter's wrap
// after 32,768 and 65,536 frames is reached by a seed of its own
// (fuzz/replay/selection/counter-wrap), run once before fuzzing. Asserted: the selection stays
// within 1 to 4 while the loop runs and ends within 0 to 4; a click (5,000 Hz then 10,000 Hz,
// then silence) plays exactly when the highlight changes; the loop ends only on Enter, Space
// or Esc, as the last code read, and always on the first of them.
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>

#include <vector>

#include "menu/menu.h"
#include "machine/host/sim.h"

namespace {

void Fail(const char* what) {
    fprintf(stderr, "selection fuzz: %s\n", what);
    abort();
}

bool Ends(int32_t code) {
    return code == 0x0D || code == 0x20 || code == 0x1B;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) {
        return 0;
    }
    const int16_t first = static_cast<int16_t>(1 + data[0] % 4);
    const uint32_t spacing = (data[0] >> 2) % 3;
    sim::Config config;
    for (size_t i = 1; i < size; ++i) {
        config.keys.push_back({static_cast<uint32_t>(i * spacing), data[i]});
    }
    config.idleUploads = 2;
    config.clearMemory = false; // the loop works on the colour table only
    // The selection at every upload: the frame composed from it has just been sent.
    std::vector<int16_t> shown;
    config.onUpload = [&shown](uint32_t) {
        if (selection < 1 || selection > 4) {
            Fail("selection outside 1 to 4 while the loop runs");
        }
        shown.push_back(selection);
    };
    bool returned = false;
    const sim::Result result = sim::Call(config, [&] {
        selection = first;
        RunSelectionLoop();
        returned = true;
    });
    if (selection < 0 || selection > 4) {
        Fail("selection outside 0 to 4");
    }

    // Walk the run: keys read and sounds, frame by frame.
    std::vector<int32_t> codes;
    int16_t before = first; // the selection as of the last upload
    size_t uploads = 0;
    int clicksSinceUpload = 0;
    const auto endFrame = [&](int16_t now) {
        if (clicksSinceUpload != (now != before ? 1 : 0)) {
            Fail("a click without a change of highlight, or a change without one");
        }
        clicksSinceUpload = 0;
        before = now;
    };
    const std::vector<sim::Event>& events = result.events;
    for (size_t i = 0; i < events.size(); ++i) {
        const sim::Event& e = events[i];
        switch (e.kind) {
        case sim::EventKind::Upload:
            endFrame(shown.at(uploads++));
            break;
        case sim::EventKind::Key:
            codes.push_back(e.value);
            break;
        case sim::EventKind::Tone:
            if (e.value != 5000 || i + 2 >= events.size() ||
                events[i + 1].kind != sim::EventKind::Tone || events[i + 1].value != 10000 ||
                events[i + 2].kind != sim::EventKind::Silence) {
                Fail("a sound that is not a click");
            }
            ++clicksSinceUpload;
            i += 2;
            break;
        default:
            Fail("an event the loop never causes");
        }
    }
    if (returned) {
        endFrame(selection);
    }

    // The codes the loop acted on: every code but a 0 read as the first of a pair.
    bool prefix = false;
    for (size_t i = 0; i < codes.size(); ++i) {
        if (!prefix && codes[i] == 0) {
            prefix = true;
            continue;
        }
        prefix = false;
        if (Ends(codes[i]) && i + 1 != codes.size()) {
            Fail("the loop went on after Enter, Space or Esc");
        }
    }
    if (returned != (!codes.empty() && Ends(codes.back()) && !prefix)) {
        Fail("the loop ended without Enter, Space or Esc, or did not end on one");
    }
    if (returned && (selection == 0) != (codes.back() == 0x1B)) {
        Fail("selection 0 without Esc, or Esc without selection 0");
    }
    return 0;
}
