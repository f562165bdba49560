/*
 * Checks FormatRunTimeError's text: a zero-padded three-digit code, segment and offset as four
 * upper-case hex digits, a CRLF ending, and a returned length equal to strlen.
 */
#include <gtest/gtest.h>

#include "machine/report.h"

TEST(RunTimeErrorReport, ThreeDigitCodeAndUpperCaseHexAddress) {
    char report[RunTimeErrorReportSize];
    const struct {
        uint8_t code;
        uint16_t segment, offset;
        const char* text;
    } cases[] = {
        {2, 0x0000, 0x0000, "Runtime error 002 at 0000:0000.\r\n"},
        {100, 0x1A2B, 0xC3D4, "Runtime error 100 at 1A2B:C3D4.\r\n"},
        {255, 0xFFFF, 0x00EF, "Runtime error 255 at FFFF:00EF.\r\n"},
    };
    for (const auto& c : cases) {
        const uint16_t length = FormatRunTimeError(report, c.code, c.segment, c.offset);
        EXPECT_STREQ(c.text, report);
        EXPECT_EQ(strlen(c.text), length);
    }
}
