#include "machine/report.h"

__attribute__((noinline)) static char* AppendText(char* out, const char* text) {
    while (*text != '\0') {
        *out++ = *text++;
    }
    return out;
}

__attribute__((noinline)) static char* AppendHex4(char* out, uint16_t value) {
    for (uint16_t i = 0; i < 4; ++i) {
        *out++ = "0123456789ABCDEF"[value >> 12];
        value = static_cast<uint16_t>(value << 4);
    }
    return out;
}

uint16_t FormatRunTimeError(char (&out)[RunTimeErrorReportSize], uint8_t code, uint16_t segment,
                            uint16_t offset) {
    char* p = AppendText(out, "Runtime error ");
    *p++ = static_cast<char>('0' + code / 100);
    *p++ = static_cast<char>('0' + code / 10 % 10);
    *p++ = static_cast<char>('0' + code % 10);
    p = AppendText(p, " at ");
    p = AppendHex4(p, segment);
    *p++ = ':';
    p = AppendHex4(p, offset);
    p = AppendText(p, ".\r\n");
    *p = '\0';
    return static_cast<uint16_t>(p - out);
}
