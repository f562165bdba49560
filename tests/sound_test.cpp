// The speaker sounds and the generator behind their noise.
#include "tests/fixtures.h"

#include <algorithm>

#include "machine/machine.h"
#include "sound/effects.h"

namespace {

struct Sound {
    std::vector<int32_t> tones;
    std::vector<uint64_t> times; // of every tone and of the closing silence
    bool endsSilent = false;
};

Sound Play(void (*effect)()) {
    const sim::Result result = sim::Call(sim::Config(), effect);
    Sound sound;
    for (const sim::Event& e : result.events) {
        if (e.kind == sim::EventKind::Tone) {
            sound.tones.push_back(e.value);
        }
        if (e.kind == sim::EventKind::Tone || e.kind == sim::EventKind::Silence) {
            sound.times.push_back(e.t);
        }
    }
    sound.endsSilent = !result.events.empty() &&
                       result.events.back().kind == sim::EventKind::Silence &&
                       sim::Current().speakerHz == 0;
    return sound;
}

TEST(RandomBelow, FollowsTheUnseededLinearCongruentialSequence) {
    sim::Call(sim::Config(), [] {
        EXPECT_EQ(0, RandomBelow(2000));     // state 1
        EXPECT_EQ(56, RandomBelow(2000));    // state 134775814
        EXPECT_EQ(0, RandomBelow(0));        // still steps the state
        EXPECT_EQ(0xDC6DAC1Fu, randomState); // three steps from 0
        EXPECT_EQ(0, RandomBelow(1));
    });
}

TEST(RandomBelow, GivesEveryValueAlikeAndNoShortPattern) {
    // Over 100,000 draws from the start, each value from 0 to n - 1 comes within 3 % of its
    // share, and a draw repeats the one before about once in n times: the value comes from
    // the state's high bits (its lowest bit alone would alternate 1, 0, 1, 0).
    for (const uint16_t n : {2, 7, 10, 2000}) {
        SCOPED_TRACE(n);
        sim::Call(sim::Config(), [n] {
            const int draws = 100000;
            std::vector<int> counts(n, 0);
            int repeats = 0;
            int last = -1;
            for (int i = 0; i < draws; ++i) {
                const int value = RandomBelow(n);
                ASSERT_LT(value, n);
                ++counts[static_cast<size_t>(value)];
                repeats += value == last;
                last = value;
            }
            const double share = static_cast<double>(draws) / n;
            for (int v = 0; v < n && n <= 10; ++v) {
                EXPECT_NEAR(counts[static_cast<size_t>(v)], share, 0.03 * share) << v;
            }
            EXPECT_EQ(std::count(counts.begin(), counts.end(), 0), 0);
            EXPECT_NEAR(repeats, share, 0.1 * share);
        });
    }
}

TEST(SweepDown, IsTheSameFallingNoiseOnEveryRun) {
    const Sound first = Play(SweepDown);
    const Sound again = Play(SweepDown);
    EXPECT_EQ(first.tones, again.tones);
    ASSERT_GE(first.tones.size(), 99u);
    EXPECT_EQ((std::vector<int32_t>{1980, 2016, 2369, 3196, 3786}),
              std::vector<int32_t>(first.tones.begin(), first.tones.begin() + 5));
    for (size_t i = 0; i < first.tones.size(); ++i) {
        // Base 2000 - 20i, plus 0 to 1,999.
        EXPECT_GE(first.tones[i], 2000 - 20 * static_cast<int32_t>(i + 1));
        EXPECT_LT(first.tones[i], 4000 - 20 * static_cast<int32_t>(i + 1));
    }
    EXPECT_TRUE(first.endsSilent);
    EXPECT_EQ(100000u, first.times.back() - first.times.front()); // 100 steps of 1 ms
}

TEST(SweepUp, RisesFromAThousandHertzInFiftySteps) {
    const Sound sound = Play(SweepUp);
    ASSERT_EQ(50u, sound.tones.size());
    for (size_t i = 0; i < 50; ++i) {
        const int32_t base = 1000 + 20 * static_cast<int32_t>(i);
        EXPECT_GE(sound.tones[i], base);
        EXPECT_LT(sound.tones[i], base + 2000);
    }
    EXPECT_EQ(1000 + 0, sound.tones[0]); // the generator's first value is 0
    EXPECT_TRUE(sound.endsSilent);
    EXPECT_EQ(50000u, sound.times.back() - sound.times.front());
}

TEST(PlayClick, IsTwoOneMillisecondTones) {
    const Sound sound = Play(PlayClick);
    EXPECT_EQ((std::vector<int32_t>{5000, 10000}), sound.tones);
    EXPECT_EQ((std::vector<uint64_t>{0, 1000, 2000}),
              (std::vector<uint64_t>{0, sound.times[1] - sound.times[0],
                                     sound.times[2] - sound.times[0]}));
    EXPECT_TRUE(sound.endsSilent);
}

TEST(Tone, EighteenHertzOrLessLeavesTheSpeakerAsItWas) {
    const sim::Result result = sim::Call(sim::Config(), [] {
        Tone(440);
        Tone(18);
        Tone(0);
        EXPECT_EQ(440, sim::Current().speakerHz);
        Tone(19);
    });
    EXPECT_EQ((std::vector<int32_t>{440, 19}), ValuesOf(result, sim::EventKind::Tone));
}

} // namespace
