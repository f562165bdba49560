// The two decoders the benchmarks compare: our LoadPicture over the simulated PC, reading a
// real file, and SDL2_image's PCX reader, reading the same bytes from memory.
#pragma once

#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>

#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "display/picture.h"
#include "machine/host/sim.h"

// Runs body on a fresh simulated PC whose current directory is dir, with the loader pointed
// at the display window; the decodes body makes are counted in the machine
// (sim::Current().blockReads and blockBytesRead) for inspection afterwards.
inline sim::Result OnSimulatedPc(const std::string& dir, const std::function<void()>& body) {
    sim::Config config;
    config.directory = dir;
    return sim::Call(config, [&] {
        pictureTarget = displayWindow;
        body();
    });
}

// Decodes with SDL2_image from the start of bytes; the caller frees the surface. Aborts on
// failure.
inline SDL_Surface* DecodeWithSdl(SDL_RWops* bytes) {
    SDL_RWseek(bytes, 0, RW_SEEK_SET);
    SDL_Surface* surface = IMG_LoadPCX_RW(bytes);
    if (surface == nullptr) {
        fprintf(stderr, "IMG_LoadPCX_RW: %s\n", SDL_GetError());
        abort();
    }
    return surface;
}

// An SDL_RWops over bytes in memory that counts its read calls and the bytes they deliver.
class CountingReader {
  public:
    explicit CountingReader(const std::vector<uint8_t>& bytes) : bytes_(bytes) {
        ops_ = SDL_AllocRW();
        ops_->type = SDL_RWOPS_UNKNOWN;
        ops_->hidden.unknown.data1 = this;
        ops_->size = [](SDL_RWops* ops) { return static_cast<Sint64>(Of(ops).bytes_.size()); };
        ops_->seek = [](SDL_RWops* ops, Sint64 offset, int whence) -> Sint64 {
            CountingReader& r = Of(ops);
            const Sint64 base = whence == RW_SEEK_SET   ? 0
                                : whence == RW_SEEK_CUR ? static_cast<Sint64>(r.position_)
                                                        : static_cast<Sint64>(r.bytes_.size());
            const Sint64 to = base + offset;
            if (to < 0) {
                return SDL_SetError("seek before the start");
            }
            r.position_ = static_cast<size_t>(to);
            return to;
        };
        ops_->read = [](SDL_RWops* ops, void* out, size_t size, size_t count) -> size_t {
            CountingReader& r = Of(ops);
            ++r.reads;
            if (size == 0 || r.position_ >= r.bytes_.size()) {
                return 0;
            }
            const size_t whole = std::min(count, (r.bytes_.size() - r.position_) / size);
            memcpy(out, r.bytes_.data() + r.position_, whole * size);
            r.position_ += whole * size;
            r.bytesRead += whole * size;
            return whole;
        };
        ops_->write = [](SDL_RWops*, const void*, size_t, size_t) -> size_t { return 0; };
        ops_->close = [](SDL_RWops*) { return 0; };
    }
    ~CountingReader() { SDL_FreeRW(ops_); }
    CountingReader(const CountingReader&) = delete;
    CountingReader& operator=(const CountingReader&) = delete;

    // Decodes the bytes from their start; the caller frees the surface. Aborts on failure.
    SDL_Surface* Decode() {
        position_ = 0;
        SDL_Surface* surface = IMG_LoadPCX_RW(ops_);
        if (surface == nullptr) {
            fprintf(stderr, "IMG_LoadPCX_RW: %s\n", SDL_GetError());
            abort();
        }
        return surface;
    }

    uint64_t reads = 0;
    uint64_t bytesRead = 0;

  private:
    static CountingReader& Of(SDL_RWops* ops) {
        return *static_cast<CountingReader*>(ops->hidden.unknown.data1);
    }
    const std::vector<uint8_t>& bytes_;
    size_t position_ = 0;
    SDL_RWops* ops_;
};
