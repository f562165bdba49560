// The project's bitmap font: printable ASCII and the accented letters of code page 437, each
// glyph 5 pixels wide, 7 high above the baseline and 2 below it (descenders, cedillas).
#pragma once

#include <stdint.h>

#include <string>

const int GlyphWidth = 5;
const int GlyphHeight = 7;  // cap height: rows 0 to 6
const int GlyphDescent = 2; // rows 7 and 8
const int GlyphRows = GlyphHeight + GlyphDescent;
const int SpaceWidth = 4;

// In text given to the drawing routines, this byte switches between the first and the second
// colour and takes no room.
const char FontColourSwitch = '\1';

struct Glyph {
    uint8_t code;            // code page 437
    uint8_t rows[GlyphRows]; // bit 4 is the left column
    uint8_t above = 0;       // an accent over a capital of full height, in the row above row 0
};

// The glyph of a code page 437 byte, or nullptr when the font cannot draw it (the space has
// no glyph but can be drawn).
const Glyph* FindGlyph(uint8_t code);
bool FontCanDraw(uint8_t code);

// Pixels a character moves the pen at scale 1: the space 4, every other glyph 5 plus 1 between
// glyphs.
inline int Advance(char c) {
    return c == ' ' ? SpaceWidth : GlyphWidth + 1;
}

// Width of text at scale, without the gap after the last glyph.
int TextWidth(const std::string& text, int scale);
bool HasDescender(const std::string& text);

// Text with the code page 437 equivalent of each character of UTF-8 text. Returns false with
// the offending character's description ("U+20AC" or "byte 0xFF") when a character has none
// the font can draw, or the text is not UTF-8.
bool Utf8ToFontText(const std::string& utf8, std::string& cp437, std::string& bad);

// Draws text with its top-left corner at (left, top): put(x, y, row, second) for every pixel
// of every glyph, where row counts glyph rows at scale (0 to GlyphRows * scale - 1) and second
// tells whether FontColourSwitch has switched to the second colour. The accent of a capital
// of full height (Ä Ö Ü) takes the scale rows above top, given as row 0.
template <typename Put>
void DrawText(int left, int top, const std::string& text, int scale, Put put) {
    int x = left;
    bool second = false;
    for (char c : text) {
        if (c == FontColourSwitch) {
            second = !second;
            continue;
        }
        if (const Glyph* g = FindGlyph(static_cast<uint8_t>(c))) {
            for (int row = g->above != 0 ? -scale : 0; row < GlyphRows * scale; ++row) {
                const int bits = row < 0 ? g->above : g->rows[row / scale];
                for (int col = 0; col < GlyphWidth * scale; ++col) {
                    if (bits & (0x10 >> (col / scale))) {
                        put(x + col, top + row, row < 0 ? 0 : row, second);
                    }
                }
            }
        }
        x += Advance(c) * scale;
    }
}
