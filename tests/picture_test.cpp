// Decoding PCX pictures into the display window.
#include "tests/fixtures.h"

#include "display/palette.h"
#include "display/picture.h"

namespace {

const uint32_t Window = 0xA0000;

// Loads a picture file into the display window on a fresh simulated PC.
sim::Result Load(const ScratchDir& dir, const Bytes& file) {
    WriteFile(dir / "screen_1.zv0", file);
    sim::Config config;
    config.directory = dir.path();
    return sim::Call(config, [] {
        pictureTarget = displayWindow;
        LoadPicture("screen_1.zv0");
    });
}

// Pixel data from a fixed pseudo-random sequence: literals, and runs of 0 to maxCount pixels.
Bytes RandomPixelData(size_t size, uint8_t maxCount, uint32_t seed) {
    Bytes data(size);
    for (uint8_t& b : data) {
        seed = seed * 1103515245u + 12345u;
        b = static_cast<uint8_t>(seed >> 16);
        if (b >= 0xC0) {
            b = static_cast<uint8_t>(0xC0 | (b & 0x3F) % (maxCount + 1));
        }
    }
    return data;
}

Bytes WindowBytes(size_t from, size_t count) {
    return Bytes(sim::memory + Window + from, sim::memory + Window + from + count);
}

TEST(LoadPicture, LiteralPixelsLandInOrder) {
    ScratchDir dir;
    Bytes pixels(64000);
    for (size_t i = 0; i < pixels.size(); ++i) {
        pixels[i] = static_cast<uint8_t>(i % 0xC0);
    }
    const sim::Result result = Load(dir, PcxFile(pixels));
    EXPECT_EQ(-1, result.exitCode);
    EXPECT_EQ(pixels, WindowBytes(0, 64000));
    EXPECT_EQ(Bytes(1536, 0), WindowBytes(64000, 1536));
}

TEST(LoadPicture, RunsDecodeAsTheyAreCoded) {
    const auto bytes = [](std::initializer_list<std::pair<size_t, uint8_t>> stretches) {
        Bytes b;
        for (const auto& s : stretches) {
            b.insert(b.end(), s.first, s.second);
        }
        return b;
    };
    const struct {
        const char* name;
        Bytes data;     // pixel data, followed by 64,000 filler literals to finish
        uint8_t filler; // below C0h
        size_t at;      // the first pixel checked
        Bytes expected;
    } cases[] = {
        {"run of three", {0xC3, 0x07, 0x05}, 0, 0, {7, 7, 7, 5}},
        {"run of one of a high byte", {0xC1, 0xFE, 0x01}, 0, 0, {0xFE, 1}},
        {"run of 63", {0xFF, 0x09, 0x02}, 0, 0, bytes({{63, 9}, {1, 2}})},
        {"a run of 0 writes nothing and eats its value", {0xC0, 0x33, 0x04, 0x05}, 0, 0, {4, 5}},
        // The first block holds 8,192 bytes of pixel data: 8,191 literal 1s and a run marker;
        // the marker's value byte opens the second block.
        {"a run split across the block edge decodes as one run",
         bytes({{8191, 1}, {1, 0xC5}, {1, 0x2A}}), 3, 8190, bytes({{1, 1}, {5, 0x2A}, {1, 3}})},
        // 63 times 11h from pixel 63,990 on; the 77h after it is never taken.
        {"a run past the last pixel is written whole into the hidden tail",
         bytes({{63990, 4}, {1, 0xFF}, {1, 0x11}, {1, 0x77}}), 0x33, 63989,
         bytes({{1, 4}, {63, 0x11}, {1, 0}})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchDir dir;
        Bytes data = c.data;
        data.resize(data.size() + 64000, c.filler);
        Load(dir, PcxFile(data));
        EXPECT_EQ(c.expected, WindowBytes(c.at, c.expected.size()));
    }
}

TEST(LoadPicture, TakesThePaletteFromTheLast768BytesInColourTableUnits) {
    ScratchDir dir;
    Bytes palette(768);
    for (size_t i = 0; i < 768; ++i) {
        palette[i] = static_cast<uint8_t>(255 - i % 256);
    }
    palette[0] = 10;
    palette[1] = 20;
    palette[2] = 30;
    palette[3] = 255;
    palette[4] = 128;
    palette[5] = 3;
    Bytes file = PcxFile(Bytes(64000, 0), palette);
    file[file.size() - 769] = 0x99; // the marker byte before the palette is never looked at
    const sim::Result result = Load(dir, file);
    EXPECT_EQ(-1, result.exitCode);
    const uint8_t* colours = picturePalette.bytes;
    EXPECT_EQ((Bytes{0, 0, 0, 63, 32, 0}), Bytes(colours, colours + 6));
    for (size_t i = 6; i < 768; ++i) {
        ASSERT_EQ(palette[i] >> 2, colours[i]) << i;
    }
    EXPECT_EQ(Bytes(colours, colours + 768), Bytes(workPalette.bytes, workPalette.bytes + 768));
    EXPECT_EQ(0u, result.uploads); // the colour table is left alone
}

// 128 + 8,192 bytes: after the first block nothing remains, the refill reads nothing and
// decoding takes the buffer's bytes once more. 4,000 runs of 8 make 32,000 pixels; the rest of
// the block is runs of 0.
Bytes OneBlockOfPixelData() {
    Bytes file(128, 0);
    for (int i = 0; i < 4000; ++i) {
        file.push_back(0xC8);
        file.push_back(static_cast<uint8_t>(i % 200));
    }
    while (file.size() < 128 + 8192) {
        file.push_back(0xC0);
        file.push_back(0xEE);
    }
    return file;
}

TEST(LoadPicture, PixelDataEndingExactlyAtABlockGoOnOverTheSameBlock) {
    ScratchDir dir;
    const sim::Result result = Load(dir, OneBlockOfPixelData());
    EXPECT_EQ(-1, result.exitCode) << result.console;
    EXPECT_EQ(WindowBytes(0, 32000), WindowBytes(32000, 32000));
    EXPECT_EQ(199, sim::memory[Window + 31999]);
}

TEST(LoadPicture, ReadsTheFileInBlocksOf8192Bytes) {
    // 64,000 literal pixels, the marker and the palette: 64,769 bytes after the header. The
    // last pixel is the 8th block's 6,656th byte, so that block is the last one read.
    ScratchDir dir;
    const Bytes file = PcxFile(Bytes(64000, 5));
    Load(dir, file);
    const sim::Machine& pc = sim::Current();
    EXPECT_EQ(1u + 8u + 1u, pc.blockReads); // header, 7 full blocks and the rest, palette
    EXPECT_EQ(128u + (file.size() - 128) + 768u, pc.blockBytesRead);
}

TEST(LoadPicture, ATargetWhoseSegmentWrapsGetsTheSameBytes) {
    // A target whose 64 KiB segment wraps within the picture: the pixels past the segment's end
    // go on at its start, as real-mode addressing does, and every byte is the one the display
    // window gets, also when the file runs out halfway.
    const FarPointer wrapping = {0x8000, 0x9800}; // the window's address, at offset 8000h
    const struct {
        const char* name;
        Bytes file;
        int exitCode;
    } cases[] = {
        {"short runs over eight blocks", PcxFile(RandomPixelData(80000, 3, 1)), -1},
        {"long runs, the last past the end", PcxFile(RandomPixelData(80000, 63, 2)), -1},
        {"pixel data ending exactly at a block", OneBlockOfPixelData(), -1},
        {"pixel data run out", PcxFile(RandomPixelData(9000, 3, 3)), 100},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchDir dir;
        const sim::Result direct = Load(dir, c.file);
        const Bytes window = WindowBytes(0, 0x10000);
        sim::Config config;
        config.directory = dir.path();
        const sim::Result far = sim::Call(config, [&] {
            pictureTarget = wrapping;
            LoadPicture("screen_1.zv0");
        });
        EXPECT_EQ(c.exitCode, direct.exitCode);
        EXPECT_EQ(c.exitCode, far.exitCode);
        Bytes segment(0x10000);
        for (size_t i = 0; i < segment.size(); ++i) {
            segment[i] = sim::memory[0x98000 + ((0x8000 + i) & 0xFFFF)];
        }
        EXPECT_EQ(window, segment);
        if (c.exitCode == 100) {
            // The loader stopped well inside the picture and left the rest alone.
            EXPECT_EQ(Bytes(0x10000 - 20000, 0), Bytes(segment.begin() + 20000, segment.end()));
        }
    }
}

TEST(LoadPicture, TheBuffersLastByteIsWrittenOnlyOnceTheRefillHasWorked) {
    // Block 1 is all 2s; block 2 is 100 bytes of 3s over what block 1 left. Taking block 2's
    // last byte asks for a third block the file does not have, before that byte is written.
    ScratchDir dir;
    Bytes file(128, 0);
    file.resize(128 + 8192, 2);
    file.resize(128 + 8192 + 100, 3);
    const sim::Result result = Load(dir, file);
    EXPECT_EQ(100, result.exitCode);
    EXPECT_EQ(Bytes(8192, 2), WindowBytes(0, 8192));
    EXPECT_EQ(Bytes(100, 3), WindowBytes(8192, 100));
    EXPECT_EQ(Bytes(8091, 2), WindowBytes(8292, 8091));
    EXPECT_EQ(0, sim::memory[Window + 16383]);
}

TEST(LoadPicture, AnExhaustedFileStopsWithReport100) {
    const size_t sizes[] = {128, 129, 128 + 8191, 128 + 8193, 20000};
    for (size_t size : sizes) {
        SCOPED_TRACE(size);
        ScratchDir dir;
        // Runs of 0 produce nothing, so the pixels can never be completed.
        Bytes file(size, 0xC0);
        const sim::Result result = Load(dir, file);
        EXPECT_EQ(100, result.exitCode);
        EXPECT_EQ("Runtime error 100 at 0000:0000.\r\n", result.console);
    }
}

} // namespace
