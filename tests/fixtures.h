// Shared helpers for the tests: a scratch directory, files, PCX pictures and trace queries.
#pragma once

#include <gtest/gtest.h>

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "machine/host/sim.h"

using Bytes = std::vector<uint8_t>;

// A fresh directory for one test, removed with everything in it afterwards.
class ScratchDir {
  public:
    ScratchDir() {
        char pattern[] = "/tmp/menu-test-XXXXXX";
        path_ = mkdtemp(pattern);
    }
    ~ScratchDir() {
        const std::string command = "chmod -R u+w '" + path_ + "' && rm -rf '" + path_ + "'";
        if (system(command.c_str()) != 0) {
            ADD_FAILURE() << "cannot remove " << path_;
        }
    }
    const std::string& path() const { return path_; }
    std::string operator/(const std::string& name) const { return path_ + "/" + name; }

  private:
    std::string path_;
};

inline void WriteFile(const std::string& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

inline void WriteFile(const std::string& path, const std::string& text) {
    WriteFile(path, Bytes(text.begin(), text.end()));
}

inline bool FileExists(const std::string& path) {
    struct stat info;
    return stat(path.c_str(), &info) == 0;
}

inline std::string ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A palette of 256 colours, 0-255 per component as a PCX file holds it, with every band of
// the menu's items distinct and no component zero.
inline Bytes TestPalette() {
    Bytes palette(768);
    for (size_t i = 0; i < 768; ++i) {
        palette[i] = static_cast<uint8_t>(4 + (i * 37) % 252);
    }
    return palette;
}

// A PCX file: a 128-byte header, the given pixel data bytes as they stand, the 0Ch marker and
// the palette.
inline Bytes PcxFile(const Bytes& pixelData, const Bytes& palette = TestPalette()) {
    Bytes file(128, 0);
    file[0] = 0x0A;
    file[1] = 5;
    file[2] = 1;
    file[3] = 8;
    file.insert(file.end(), pixelData.begin(), pixelData.end());
    file.push_back(0x0C);
    file.insert(file.end(), palette.begin(), palette.end());
    return file;
}

// Run-length codes 64,000 pixel indices: runs of up to 63, bytes of C0h and above as runs.
inline Bytes EncodePixels(const Bytes& pixels) {
    Bytes data;
    for (size_t i = 0; i < pixels.size();) {
        size_t run = 1;
        while (i + run < pixels.size() && run < 63 && pixels[i + run] == pixels[i]) {
            ++run;
        }
        if (run > 1 || pixels[i] >= 0xC0) {
            data.push_back(static_cast<uint8_t>(0xC0 | run));
        }
        data.push_back(pixels[i]);
        i += run;
    }
    return data;
}

// A menu picture: background in colours 160 and up, item j as a band of rows in its own
// colours 32j+2 upward with its marker colour 32j+1 at the left.
inline Bytes MenuPixels() {
    Bytes pixels(64000);
    for (int y = 0; y < 200; ++y) {
        for (int x = 0; x < 320; ++x) {
            const int item = y / 40 + 1;
            uint8_t colour = static_cast<uint8_t>(160 + (x + y) % 96);
            if (item <= 4 && y % 40 >= 8 && x >= 16 && x < 304) {
                colour = static_cast<uint8_t>(x < 32 ? 32 * item + 1 : 32 * item + 2 + x % 30);
            }
            pixels[static_cast<size_t>(y * 320 + x)] = colour;
        }
    }
    return pixels;
}

inline std::vector<const sim::Event*> EventsOf(const sim::Result& result, sim::EventKind kind) {
    std::vector<const sim::Event*> found;
    for (const sim::Event& e : result.events) {
        if (e.kind == kind) {
            found.push_back(&e);
        }
    }
    return found;
}

inline std::vector<int32_t> ValuesOf(const sim::Result& result, sim::EventKind kind) {
    std::vector<int32_t> values;
    for (const sim::Event* e : EventsOf(result, kind)) {
        values.push_back(e->value);
    }
    return values;
}

inline std::vector<sim::Key> Keys(const std::string& list) {
    std::vector<sim::Key> keys;
    std::string error;
    EXPECT_TRUE(sim::ParseKeys(list, keys, error)) << error;
    return keys;
}

// A simulated PC whose current directory is a scratch directory holding the menu picture.
struct MenuPc {
    ScratchDir dir;
    sim::Config config;
    MenuPc() {
        config.directory = dir.path();
        config.arguments = {"tamrok"};
        WriteFile(dir / "screen_1.zv0", PcxFile(EncodePixels(MenuPixels())));
    }
    sim::Result Run(const std::string& keys) {
        config.keys = Keys(keys);
        return sim::Run(config);
    }
    std::string Script() const { return ReadText(dir / "zvfile05.bat"); }
};
