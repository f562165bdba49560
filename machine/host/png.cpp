// A small PNG writer: 8-bit RGB, filter 0 on every row, stored (uncompressed) deflate blocks.
#include <stdio.h>

#include <algorithm>

#include "machine/host/sim.h"

namespace sim {
namespace {

// Bitwise CRC-32 with the reflected polynomial and no table; the inversions at both ends let a
// caller pass a previous result as crc to continue over more bytes.
uint32_t Crc32(const uint8_t* data, size_t size, uint32_t crc = 0) {
    crc = ~crc;
    for (size_t i = 0; i < size; ++i) {
        crc ^= data[i];
        for (int bit = 0; bit < 8; ++bit) {
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
        }
    }
    return ~crc;
}

void PutBig32(std::vector<uint8_t>& out, uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) {
        out.push_back(static_cast<uint8_t>(value >> shift));
    }
}

// The length counts only the data, but the CRC covers type and data, so both go into body first.
void PutChunk(std::vector<uint8_t>& out, const char* type, const std::vector<uint8_t>& data) {
    PutBig32(out, static_cast<uint32_t>(data.size()));
    std::vector<uint8_t> body(type, type + 4);
    body.insert(body.end(), data.begin(), data.end());
    out.insert(out.end(), body.begin(), body.end());
    PutBig32(out, Crc32(body.data(), body.size()));
}

} // namespace

bool WritePng(const std::string& path, const std::vector<uint8_t>& rgb, int width, int height) {
    std::vector<uint8_t> raw;
    // Each row gets filter byte 0 before its pixels; rgb must hold at least 3 × width × height
    // bytes.
    for (int y = 0; y < height; ++y) {
        raw.push_back(0);
        raw.insert(raw.end(), rgb.begin() + 3 * width * y, rgb.begin() + 3 * width * (y + 1));
    }
    // 0x7801 is 31 × 991, which zlib's header check requires.
    std::vector<uint8_t> zlib = {0x78, 0x01};
    // Adler-32 of the uncompressed bytes, written big-endian after the last block.
    uint32_t a = 1;
    uint32_t b = 0;
    for (uint8_t byte : raw) {
        a = (a + byte) % 65521;
        b = (b + a) % 65521;
    }
    // A stored block holds at most 65535 bytes: 100000 bytes become blocks of 65535 and 34465. The
    // at == 0 test still emits one empty final block when raw is empty.
    for (size_t at = 0; at < raw.size() || at == 0; at += 65535) {
        const size_t size = std::min<size_t>(65535, raw.size() - at);
        // Bit 0 marks the final block; type bits 00 mean stored. LEN and its complement follow,
        // low byte first.
        zlib.push_back(at + size >= raw.size() ? 1 : 0);
        zlib.push_back(static_cast<uint8_t>(size));
        zlib.push_back(static_cast<uint8_t>(size >> 8));
        zlib.push_back(static_cast<uint8_t>(~size));
        zlib.push_back(static_cast<uint8_t>(~size >> 8));
        zlib.insert(zlib.end(), raw.begin() + at, raw.begin() + at + size);
    }
    PutBig32(zlib, (b << 16) | a);

    std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<uint8_t> header;
    PutBig32(header, static_cast<uint32_t>(width));
    PutBig32(header, static_cast<uint32_t>(height));
    // Bit depth 8, colour type 2 (RGB), then compression, filter and interlace all 0.
    header.insert(header.end(), {8, 2, 0, 0, 0});
    PutChunk(png, "IHDR", header);
    PutChunk(png, "IDAT", zlib);
    PutChunk(png, "IEND", {});

    FILE* file = fopen(path.c_str(), "wb");
    if (file == nullptr) {
        return false;
    }
    const bool written = fwrite(png.data(), 1, png.size(), file) == png.size();
    // Buffered bytes may only fail at fclose, so its result counts as well.
    return fclose(file) == 0 && written;
}

} // namespace sim
