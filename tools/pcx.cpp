/*
 * Writes and reads 256-colour PCX files. EncodePcx fills a 128-byte header, run-length codes each
 * scan line padded to an even length, then appends the marker byte and the 768-byte colour table.
 * DecodePcx checks the header fields it relies on, finds the colour table at the file's end, and
 * expands runs until every scan line is filled, dropping the padding. Header words are
 * little-endian.
 */
#include "tools/pcx.h"

#include <cstddef>

static void PutWord(std::vector<uint8_t>& out, std::size_t at, int value) {
    out[at] = static_cast<uint8_t>(value & 0xFF);
    out[at + 1] = static_cast<uint8_t>((value >> 8) & 0xFF);
}

static int GetWord(const std::vector<uint8_t>& in, std::size_t at) {
    return in[at] | (in[at + 1] << 8);
}

// The longest run one count byte can hold: the two top bits mark it as a count.
static const int LongestRun = 63;

std::vector<uint8_t> EncodePcx(const uint8_t* pixels, const uint8_t* palette, int width,
                               int height) {
    // Rounds the width up to even: 321 gives 322, while 320 stays 320.
    const int bytesPerLine = (width + 1) & ~1;

    std::vector<uint8_t> out(PcxFileHeaderBytes, 0);
    out[0] = 0x0A; // manufacturer
    out[1] = 5;    // version: 256-colour table follows the picture
    out[2] = 1;    // run-length coding
    out[3] = 8;    // bits per pixel
    // A window from 0,0 to width - 1, height - 1, so decoding gives back width and height.
    PutWord(out, 4, 0);
    PutWord(out, 6, 0);
    PutWord(out, 8, width - 1);
    PutWord(out, 10, height - 1);
    PutWord(out, 12, 320); // horizontal resolution
    PutWord(out, 14, 200); // vertical resolution
    out[65] = 1;           // planes
    PutWord(out, 66, bytesPerLine);
    PutWord(out, 68, 1); // colour table holds colours, not grey levels

    std::vector<uint8_t> line(bytesPerLine, 0);
    for (int y = 0; y < height; ++y) {
        const uint8_t* row = pixels + static_cast<std::size_t>(y) * width;
        line.assign(row, row + width);
        // Padding bytes are zero, and line keeps bytesPerLine bytes for the run search below.
        line.resize(bytesPerLine, 0);
        int x = 0;
        while (x < bytesPerLine) {
            const uint8_t value = line[x];
            int run = 1;
            // Runs stop at the end of the line and at 63 bytes.
            while (x + run < bytesPerLine && run < LongestRun && line[x + run] == value) {
                ++run;
            }
            // A lone byte below 0xC0 is written as itself; a byte of 0xC0 or above needs a count
            // byte even alone, or it would be read as a count: 0xC5 alone becomes C1 C5.
            if (run > 1 || value >= 0xC0) {
                out.push_back(static_cast<uint8_t>(0xC0 | run));
            }
            out.push_back(value);
            x += run;
        }
    }

    out.push_back(PcxPaletteMarker);
    out.insert(out.end(), palette, palette + PcxPaletteBytes);
    return out;
}

bool DecodePcx(const std::vector<uint8_t>& file, PcxImage& image) {
    // The colour table is located by position, as the last 769 bytes, not by searching the data
    // for the marker.
    const std::size_t tail = 1 + PcxPaletteBytes;
    if (file.size() < PcxFileHeaderBytes + tail) {
        return false;
    }
    if (file[0] != 0x0A || file[2] != 1 || file[3] != 8 || file[65] != 1) {
        return false;
    }
    // Size comes from the window, so xmin 10 and xmax 329 give a width of 320.
    const int width = GetWord(file, 8) - GetWord(file, 4) + 1;
    const int height = GetWord(file, 10) - GetWord(file, 6) + 1;
    const int bytesPerLine = GetWord(file, 66);
    // bytesPerLine must cover the width; any extra bytes per line are padding, dropped below.
    if (width <= 0 || height <= 0 || bytesPerLine < width) {
        return false;
    }
    const std::size_t paletteAt = file.size() - tail;
    if (file[paletteAt] != PcxPaletteMarker) {
        return false;
    }

    // The picture data is read as one stream of scan lines; it must end before the colour
    // table does.
    const std::size_t total = static_cast<std::size_t>(bytesPerLine) * height;
    std::vector<uint8_t> lines;
    lines.reserve(total);
    std::size_t at = PcxFileHeaderBytes;
    while (lines.size() < total) {
        // Data reaching the colour table's position fails, so table bytes are never read as
        // pixels.
        if (at >= paletteAt) {
            return false;
        }
        const uint8_t b = file[at++];
        // A count byte's low six bits are the run length; a count of 0 adds nothing.
        if ((b & 0xC0) == 0xC0) {
            if (at >= paletteAt) {
                return false;
            }
            const std::size_t count = b & 0x3F;
            // Runs may cross scan lines inside the picture, but one that spills past the last line
            // fails.
            if (lines.size() + count > total) {
                return false;
            }
            lines.insert(lines.end(), count, file[at++]);
        } else {
            lines.push_back(b);
        }
    }

    image.width = width;
    image.height = height;
    image.pixels.clear();
    image.pixels.reserve(static_cast<std::size_t>(width) * height);
    for (int y = 0; y < height; ++y) {
        // Only the first width bytes of each scan line are kept.
        const auto row = lines.begin() + static_cast<std::ptrdiff_t>(y) * bytesPerLine;
        image.pixels.insert(image.pixels.end(), row, row + width);
    }
    for (int i = 0; i < PcxPaletteBytes; ++i) {
        image.palette[i] = file[paletteAt + 1 + i];
    }
    return true;
}
