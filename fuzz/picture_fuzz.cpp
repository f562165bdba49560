// Fuzz target: LoadPicture on arbitrary file bytes.
//
// Every input must end either with the picture decoded or with run-time error 100, and leave
// exactly the bytes a plain model of the decoding rules leaves: in the display window (also
// where the file runs out), in both palettes, and nowhere else in memory. Reads outside the read
// buffer are caught by AddressSanitizer, as the buffer is a heap block of its own; so are reads
// and writes anywhere in the simulated PC's memory outside the display window's 64 KiB, which
// stays poisoned.
//
// Only what a load can change is reset between inputs: the display window and the simulated
// PC's small state. The picture file lives in a scratch directory in memory (/dev/shm) where the
// machine has one. The model and the simulated PC are compiled without coverage feedback
// (fuzz/not-explored.txt): the fuzzer explores the loader only.
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <sanitizer/asan_interface.h>

#include <string>

#include "display/palette.h"
#include "fuzz/scratch.h"
#include "display/picture.h"
#include "machine/host/sim.h"

#if !__has_feature(address_sanitizer)
#error "the picture fuzz target relies on AddressSanitizer to guard memory outside the window"
#endif

namespace {

const uint32_t Window = 0xA0000;
const uint32_t WindowSize = 0x10000;

// What loading the file must leave behind.
struct Expected {
    int exitCode = -1;
    uint8_t window[WindowSize] = {};
    uint8_t palette[768] = {};
};

// The file as the model reads it.
struct ModelFile {
    const uint8_t* data;
    int64_t size;
    int64_t position;
    int64_t remaining; // size - 128 - 8,192 x the blocks read so far
    uint8_t buffer[8192];

    // Reads count bytes into to; false (error 100) when the file has fewer left.
    bool Read(uint8_t* to, int64_t count) {
        if (position + count > size) {
            return false;
        }
        memcpy(to, data + position, static_cast<size_t>(count));
        position += count;
        return true;
    }

    bool Refill() {
        const int64_t count = remaining < 0 ? 8192 : remaining < 8192 ? remaining : 8192;
        remaining -= 8192;
        return Read(buffer, count);
    }
};

// The decoding rules, written as plainly as possible over the file's bytes. AddressSanitizer
// stays off this loop over every byte, which costs as much as the far-memory loop under test
// with it: its indices are plainly bounded (next below 8,192, pixel plus a run's count below
// 64,063) and the file's bytes are only read through Read, which checks the size.
__attribute__((no_sanitize("address"))) void Model(const uint8_t* data, size_t size, Expected& e) {
    memset(e.window, 0, sizeof e.window);
    memset(e.palette, 0, sizeof e.palette);
    e.exitCode = 100;
    static ModelFile file;
    file.data = data;
    file.size = static_cast<int64_t>(size);
    file.position = 0;
    file.remaining = file.size - 128;
    memset(file.buffer, 0, sizeof file.buffer); // the heap hands out cleared blocks
    if (!file.Read(file.buffer, 128) || !file.Refill()) {
        return;
    }
    // Taking a byte refills the buffer at once when it was the buffer's last; a byte is
    // written only once that has worked.
    size_t next = 0;
    size_t pixel = 0;
    while (pixel < 64000) {
        const uint8_t b = file.buffer[next];
        if (++next == 8192) {
            next = 0;
            if (!file.Refill()) {
                return;
            }
        }
        if (b < 0xC0) {
            e.window[pixel++] = b;
            continue;
        }
        const uint8_t value = file.buffer[next];
        if (++next == 8192) {
            next = 0;
            if (!file.Refill()) {
                return;
            }
        }
        memset(e.window + pixel, value, b & 0x3F);
        pixel += b & 0x3F;
    }
    if (size < 768) {
        return; // the seek lands far past the end, where the palette read fails
    }
    for (size_t i = 0; i < 768; ++i) {
        e.palette[i] = static_cast<uint8_t>(data[size - 768 + i] >> 2);
    }
    e.palette[0] = e.palette[1] = e.palette[2] = 0;
    e.exitCode = -1;
}

void Fail(const char* what) {
    fprintf(stderr, "picture fuzz: %s\n", what);
    RemoveScratchDirectory();
    abort();
}

// Loads the file into the display window on a fresh simulated PC. The window holds zeros
// beforehand; every other byte of the simulated memory stays poisoned, so that
// AddressSanitizer stops the first access to it.
sim::Result Load() {
    memset(sim::memory + Window, 0, WindowSize);
    sim::Config config;
    config.directory = ScratchDirectory();
    config.clearMemory = false;
    return sim::Call(config, [] {
        pictureTarget = displayWindow;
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
    MakeScratchDirectory("picture");
    ASAN_POISON_MEMORY_REGION(sim::memory, sizeof sim::memory);
    ASAN_UNPOISON_MEMORY_REGION(sim::memory + Window, WindowSize);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    WriteScratchFile("screen_1.zv0", data, size);
    static Expected e;
    Model(data, size, e);

    const sim::Result result = Load();
    CheckEnd(result, e);
    if (memcmp(sim::memory + Window, e.window, WindowSize) != 0) {
        Fail("wrong bytes in the display window");
    }
    if (result.exitCode == -1 && sim::Current().heapUsed != 0) {
        Fail("the read buffer was not returned");
    }
    return 0;
}
