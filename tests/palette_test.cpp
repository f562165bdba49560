// Sending the colours to the colour table, and the closing fade through white.
#include "tests/fixtures.h"

#include "display/palette.h"

namespace {

std::vector<Bytes> UploadedTables(const sim::Result& result) {
    std::vector<Bytes> tables;
    for (const sim::Event* e : EventsOf(result, sim::EventKind::Upload)) {
        tables.push_back(e->dac);
    }
    return tables;
}

sim::Config Recording() {
    sim::Config config;
    config.recordDac = true;
    return config;
}

TEST(UploadPalette, SendsEveryColourAndOnlyItsSixBits) {
    const sim::Result result = sim::Call(Recording(), [] {
        for (uint16_t i = 0; i < 768; ++i) {
            workPalette.bytes[i] = static_cast<uint8_t>(i * 7);
        }
        UploadPalette();
    });
    ASSERT_EQ(1u, result.uploads);
    const Bytes dac = UploadedTables(result)[0];
    for (size_t i = 0; i < 768; ++i) {
        ASSERT_EQ((i * 7) & 0xFF & 0x3F, dac[i]) << "byte " << i;
    }
}

TEST(UploadPalette, EachUploadSpansThreeRefreshes) {
    // Each of the three runs waits for a retrace of its own, as none fits into the retrace the
    // run before it started in.
    const sim::Result result = sim::Call(Recording(), [] {
        UploadPalette();
        UploadPalette();
        UploadPalette();
    });
    const auto uploads = EventsOf(result, sim::EventKind::Upload);
    ASSERT_EQ(3u, uploads.size());
    EXPECT_EQ(3 * sim::RefreshPeriodUs, uploads[1]->t - uploads[0]->t);
    EXPECT_EQ(3 * sim::RefreshPeriodUs, uploads[2]->t - uploads[1]->t);
    // The last run starts in a retrace and takes one port access per byte.
    EXPECT_LT(uploads[0]->t % sim::RefreshPeriodUs - 297, sim::RetraceUs);
}

TEST(FadeOutThroughWhite, GoesUpToWhiteInNineStepsAndDownToBlackInEight) {
    const sim::Result result = sim::Call(Recording(), [] {
        for (uint16_t i = 0; i < 768; ++i) {
            workPalette.bytes[i] = static_cast<uint8_t>(i % 3 == 0 ? 0 : i % 3 == 1 ? 40 : 63);
        }
        FadeOutThroughWhite();
        for (uint8_t b : workPalette.bytes) {
            EXPECT_EQ(0, b);
        }
    });
    const std::vector<Bytes> tables = UploadedTables(result);
    ASSERT_EQ(17u, tables.size());
    const uint8_t fromZero[17] = {0, 8, 16, 24, 32, 40, 48, 56, 63, 56, 48, 40, 32, 24, 16, 8, 0};
    const uint8_t fromForty[17] = {40, 43, 46, 49, 52, 55, 58, 61, 63,
                                   56, 48, 40, 32, 24, 16, 8,  0};
    const uint8_t fromWhite[17] = {63, 63, 63, 63, 63, 63, 63, 63, 63,
                                   56, 48, 40, 32, 24, 16, 8,  0};
    for (size_t step = 0; step < 17; ++step) {
        for (size_t i = 0; i < 768; i += 3) {
            ASSERT_EQ(fromZero[step], tables[step][i]) << "step " << step << " byte " << i;
            ASSERT_EQ(fromForty[step], tables[step][i + 1]) << "step " << step;
            ASSERT_EQ(fromWhite[step], tables[step][i + 2]) << "step " << step;
        }
    }
}

} // namespace
