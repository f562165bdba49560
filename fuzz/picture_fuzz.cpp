// Fuzz target: LoadPicture on arbitrary file bytes.
//
// Every input must end either with the picture decoded or with run-time error 100, and leave
// exactly the bytes a plain model of the decoding rules leaves: in the display window, in both
// palettes, and nowhere else in memory. (Where the file runs out, the directly written window
// may also hold pixel data in the 71 bytes after the last decoded pixel.) Reads outside the read
// buffer are caught by AddressSanitizer, as the buffer is a heap block of its own.
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "display/palette.h"
#include "display/picture.h"
#include "machine/host/sim.h"

namespace {

const uint32_t Window = 0xA0000;
const uint32_t WindowSize = 0x10000;

// What loading the file must leave behind.
struct Expected {
    int exitCode = -1;
    size_t decoded = 0; // pixels decoded when the file ran out, WindowSize once all are
    uint8_t window[WindowSize] = {};
    uint8_t palette[768] = {};
};

// The decoding rules, written as plainly as possible over the file's bytes.
void Model(const uint8_t* data, size_t size, Expected& e) {
    const int64_t fileSize = static_cast<int64_t>(size);
    int64_t position = 0;
    uint8_t buffer[8192] = {};
    // Reads count bytes into to; false (error 100) when the file has fewer left.
    const auto read = [&](uint8_t* to, int64_t count) {
        if (position + count > fileSize) {
            return false;
        }
        memcpy(to, data + position, static_cast<size_t>(count));
        position += count;
        return true;
    };
    int64_t remaining = fileSize - 128;
    const auto refill = [&]() {
        const int64_t count = remaining < 0 ? 8192 : remaining < 8192 ? remaining : 8192;
        remaining -= 8192;
        return read(buffer, count);
    };
    e.exitCode = 100;
    if (!read(buffer, 128) || !refill()) {
        return;
    }
    size_t next = 0;
    uint8_t b = 0;
    const auto take = [&]() {
        b = buffer[next];
        if (++next == 8192) {
            next = 0;
            return refill();
        }
        return true;
    };
    size_t pixel = 0;
    while (pixel < 64000) {
        e.decoded = pixel;
        if (!take()) {
            return;
        }
        if (b >= 0xC0) {
            const size_t count = b & 0x3F;
            if (!take()) {
                return;
            }
            memset(e.window + pixel, b, count);
            pixel += count;
        } else {
            e.window[pixel++] = b;
        }
    }
    e.decoded = WindowSize; // every byte as decoded, also if the palette cannot be read
    if (fileSize < 768) {
        return; // the seek lands far past the end, where the palette read fails
    }
    for (size_t i = 0; i < 768; ++i) {
        e.palette[i] = static_cast<uint8_t>(data[size - 768 + i] >> 2);
    }
    e.palette[0] = e.palette[1] = e.palette[2] = 0;
    e.exitCode = -1;
}

std::string directory;
std::vector<uint8_t> canary;

void RemoveDirectory() {
    unlink((directory + "/screen_1.zv0").c_str());
    rmdir(directory.c_str());
}

void Fail(const char* what) {
    fprintf(stderr, "picture fuzz: %s\n", what);
    abort();
}

// Loads the file into target on a fresh simulated PC; everything outside the target's 64 KiB
// segment holds the canary pattern beforehand, the segment itself zeros.
sim::Result Load(FarPointer target) {
    sim::Config config;
    config.directory = directory;
    return sim::Call(config, [target] {
        memcpy(sim::memory, canary.data(), canary.size());
        memset(sim::memory + (static_cast<uint32_t>(target.segment) << 4), 0, WindowSize);
        pictureTarget = target;
        LoadPicture("screen_1.zv0");
    });
}

void CheckEnd(const sim::Result& result, const Expected& e) {
    if (result.exitCode != e.exitCode) {
        Fail("wrong way of ending");
    }
    const char* const report = e.exitCode == 100 ? "Runtime error 100 at 0000:0000.\r\n" : "";
    if (result.console != report) {
        Fail("wrong console output");
    }
    if (e.exitCode == -1 && (memcmp(picturePalette.bytes, e.palette, 768) != 0 ||
                             memcmp(workPalette.bytes, e.palette, 768) != 0)) {
        Fail("wrong palette");
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    char pattern[] = "/tmp/picture-fuzz-XXXXXX";
    if (mkdtemp(pattern) == nullptr) {
        Fail("no scratch directory");
    }
    directory = pattern;
    atexit(RemoveDirectory);
    canary.resize(sizeof sim::memory);
    for (size_t i = 0; i < canary.size(); ++i) {
        canary[i] = static_cast<uint8_t>((i * 131) ^ (i >> 8) ^ 0x5A);
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FILE* file = fopen((directory + "/screen_1.zv0").c_str(), "wb");
    if (file == nullptr || fwrite(data, 1, size, file) != size || fclose(file) != 0) {
        Fail("cannot write the picture file");
    }
    static Expected e;
    e = Expected();
    Model(data, size, e);

    // Into the display window: nothing outside it may change.
    const sim::Result direct = Load(displayWindow);
    CheckEnd(direct, e);
    const size_t after = e.decoded + 71 < WindowSize ? e.decoded + 71 : WindowSize;
    if (memcmp(sim::memory + Window, e.window, e.decoded) != 0 ||
        memcmp(sim::memory + Window + after, e.window + after, WindowSize - after) != 0) {
        Fail("wrong bytes in the display window");
    }
    if (memcmp(sim::memory, canary.data(), Window) != 0 ||
        memcmp(sim::memory + Window + WindowSize, canary.data() + Window + WindowSize,
               canary.size() - Window - WindowSize) != 0) {
        Fail("a write outside the display window");
    }
    if (direct.exitCode == -1 && sim::Current().heapUsed != 0) {
        Fail("the read buffer was not returned");
    }
    return 0;
}
