// The font: every accented letter of code page 437 where the C library's own code page 437
// table puts it, drawn as its base letter with its accent, capitals at capital height.
#include <gtest/gtest.h>

#include <iconv.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "tools/font.h"

namespace {

std::string Utf8(uint32_t point) {
    std::string text;
    if (point < 0x80) {
        text += static_cast<char>(point);
    } else {
        text += static_cast<char>(0xC0 | point >> 6);
        text += static_cast<char>(0x80 | (point & 0x3F));
    }
    return text;
}

// The code page 437 byte of a character by the C library's converter (glibc's IBM437 table),
// or -1 when it has none.
int Cp437ByIconv(uint32_t point) {
    iconv_t convert = iconv_open("CP437", "UTF-8");
    EXPECT_NE(convert, reinterpret_cast<iconv_t>(-1));
    std::string in = Utf8(point);
    char out[8];
    char* inAt = in.data();
    char* outAt = out;
    size_t inLeft = in.size(), outLeft = sizeof out;
    const size_t done = iconv(convert, &inAt, &inLeft, &outAt, &outLeft);
    iconv_close(convert);
    return done == static_cast<size_t>(-1) || outAt - out != 1 ? -1 : static_cast<uint8_t>(out[0]);
}

} // namespace

TEST(Font, AccentedLettersComeWhereCodePage437HasThem) {
    // Every letter of Latin-1 that code page 437 holds, the font draws, at the same byte;
    // those it does not hold are refused.
    std::set<int> letters;
    for (uint32_t point = 0xC0; point <= 0xFF; ++point) {
        if (point == 0xD7 || point == 0xF7) {
            continue; // the signs for times and division, not letters
        }
        SCOPED_TRACE(point);
        const int expected = Cp437ByIconv(point);
        std::string cp437, bad;
        const bool drawn = Utf8ToFontText(Utf8(point), cp437, bad);
        EXPECT_EQ(drawn, expected >= 0) << bad;
        if (drawn && expected >= 0) {
            EXPECT_EQ(static_cast<uint8_t>(cp437[0]), expected);
            letters.insert(expected);
        }
    }
    // Ç to Ü, á to Ñ, and ß: all of code page 437's accented Latin letters.
    EXPECT_EQ(letters.size(), 34u);
}

namespace {

const uint8_t Diaeresis[2] = {0x0A, 0x00}, Acute[2] = {0x02, 0x04}, Grave[2] = {0x08, 0x04},
              Circumflex[2] = {0x04, 0x0A}, Ring[2] = {0x0E, 0x0A}, Tilde[2] = {0x0D, 0x16};

const Glyph& GlyphOf(uint8_t code) {
    static const Glyph none{};
    const Glyph* g = FindGlyph(code);
    EXPECT_NE(g, nullptr) << int(code);
    return g != nullptr ? *g : none;
}

} // namespace

TEST(Font, AccentedLettersAreTheirBaseLetterUnderTheirAccent) {
    // Lower case: the base letter's body (rows 2 to 8) under the accent in rows 0 and 1.
    // Capitals: 5 rows under the accent, except those with a diaeresis, which keep the
    // capital's 7 rows with the dots above. Cedillas hang below the full letter.
    const struct {
        uint32_t point;
        char base;
        const uint8_t* accent; // nullptr: a cedilla
    } cases[] = {
        {0xE4, 'a', Diaeresis},  {0xEB, 'e', Diaeresis},  {0xEF, 'i', Diaeresis},
        {0xF6, 'o', Diaeresis},  {0xFC, 'u', Diaeresis},  {0xFF, 'y', Diaeresis},
        {0xE1, 'a', Acute},      {0xE9, 'e', Acute},      {0xED, 'i', Acute},
        {0xF3, 'o', Acute},      {0xFA, 'u', Acute},      {0xE0, 'a', Grave},
        {0xE8, 'e', Grave},      {0xEC, 'i', Grave},      {0xF2, 'o', Grave},
        {0xF9, 'u', Grave},      {0xE2, 'a', Circumflex}, {0xEA, 'e', Circumflex},
        {0xEE, 'i', Circumflex}, {0xF4, 'o', Circumflex}, {0xFB, 'u', Circumflex},
        {0xE5, 'a', Ring},       {0xF1, 'n', Tilde},      {0xE7, 'c', nullptr},
        {0xC7, 'C', nullptr},    {0xC4, 'A', Diaeresis},  {0xD6, 'O', Diaeresis},
        {0xDC, 'U', Diaeresis},  {0xC5, 'A', Ring},       {0xC9, 'E', Acute},
        {0xD1, 'N', Tilde},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(Utf8(c.point));
        std::string cp437, bad;
        ASSERT_TRUE(Utf8ToFontText(Utf8(c.point), cp437, bad)) << bad;
        const Glyph& letter = GlyphOf(static_cast<uint8_t>(cp437[0]));
        const Glyph& base = GlyphOf(static_cast<uint8_t>(c.base));
        const bool capital = c.base >= 'A' && c.base <= 'Z';
        if (c.accent == nullptr) {
            for (int row = 0; row < GlyphHeight; ++row) {
                EXPECT_EQ(letter.rows[row], base.rows[row]) << "row " << row;
            }
            EXPECT_EQ(letter.rows[GlyphHeight], 0x04);
            EXPECT_EQ(letter.rows[GlyphHeight + 1], 0x08);
        } else if (capital && c.accent == Diaeresis) {
            EXPECT_EQ(letter.above, Diaeresis[0]);
            for (int row = 0; row < GlyphRows; ++row) {
                EXPECT_EQ(letter.rows[row], base.rows[row]) << "row " << row;
            }
        } else {
            EXPECT_EQ(letter.above, 0);
            EXPECT_EQ(letter.rows[0], c.accent[0]);
            EXPECT_EQ(letter.rows[1], c.accent[1]);
            for (int row = 2; row < GlyphRows && !capital; ++row) {
                EXPECT_EQ(letter.rows[row], base.rows[row]) << "row " << row;
            }
            // A capital's 5 rows are not the lower-case letter's (Ñ is not ñ).
            const Glyph& lower = GlyphOf(static_cast<uint8_t>(c.base - 'A' + 'a'));
            EXPECT_TRUE(!capital ||
                        !std::equal(letter.rows + 2, letter.rows + GlyphHeight, lower.rows + 2));
        }
    }
}

TEST(Font, CapitalsWithADiaeresisStandAsHighAsTheirLetter) {
    // Drawn at scale 2 from row 10: "A" and "Ä" cover the same rows from 10 to 23, and Ä's
    // dots take rows 8 and 9, above the text's top.
    for (const char* pair : {"A\x8E", "O\x99", "U\x9A"}) {
        SCOPED_TRACE(pair);
        std::set<std::pair<int, int>> plain, accented;
        DrawText(0, 10, std::string(1, pair[0]), 2, [&](int x, int y, int, bool) {
            plain.insert({x, y});
        });
        DrawText(0, 10, std::string(1, pair[1]), 2, [&](int x, int y, int row, bool) {
            accented.insert({x, y});
            EXPECT_EQ(row, std::max(y - 10, 0));
        });
        std::set<std::pair<int, int>> dots;
        for (const auto& p : accented) {
            if (plain.count(p) == 0) {
                dots.insert(p);
                EXPECT_TRUE(p.second == 8 || p.second == 9) << p.first << "," << p.second;
            }
        }
        EXPECT_EQ(dots.size(), 8u); // two dots of 2x2 pixels
        EXPECT_EQ(accented.size(), plain.size() + dots.size());
    }
}
